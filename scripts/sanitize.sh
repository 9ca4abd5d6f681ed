#!/usr/bin/env bash
# Builds a Debug tree with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and
# runs the whole test suite there. Any sanitizer report fails: in a test, in the program a test
# starts, or in a helper tool, each process writes its report to build-asan/sanitizer-reports/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTICKWELL_WERROR=ON \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_C_FLAGS="$sanitizers -fno-omit-frame-pointer" \
  -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers"
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
cmake --build build-asan -j"$jobs"

reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
common="halt_on_error=1:abort_on_error=0:exitcode=86:log_path=$reports/report"
export ASAN_OPTIONS="$common:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="$common:print_stacktrace=1"
# Leaks inside the system's Qt, X and font libraries are theirs; the file names each and why.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"

status=0
ctest --test-dir build-asan --output-on-failure -j"$jobs" || status=$?

if compgen -G "$reports/report*" > /dev/null; then
  echo "sanitize: sanitizer reports were written:"
  for report in "$reports"/report*; do
    echo "== $report"
    cat "$report"
  done
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "sanitize: FAILED"
  exit "$status"
fi
echo "sanitize: the whole suite ran clean under AddressSanitizer and UndefinedBehaviorSanitizer"

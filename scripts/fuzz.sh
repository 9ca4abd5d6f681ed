#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ with Clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, and runs each for FUZZ_SECONDS (30) from its seed
# corpus tests/fuzz/corpus/<target>/. A crash, a hang, a leak or an escaped exception fails,
# and the input that caused it is printed. New inputs go to build-fuzz/corpus/, never into the
# repository.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

seconds="${FUZZ_SECONDS:-30}"
instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DTICKWELL_WERROR=ON -DTICKWELL_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$instrument" -DCMAKE_CXX_FLAGS="$instrument" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))
cmake --build build-fuzz -j"$jobs" --target fuzz_targets

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

run_target() {
  local target="$1" corpus="build-fuzz/corpus/$1" artifacts="build-fuzz/artifacts/$1"
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  # -timeout: an input that runs longer is a hang; -error_exitcode: any finding fails.
  "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -error_exitcode=77 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "tests/fuzz/corpus/$target" \
    > "build-fuzz/$target.log" 2>&1
}

targets=()
for source in tests/fuzz/fuzz_*.cpp; do
  name="${source##*/}"
  targets+=("${name%.cpp}")
done

# The targets run side by side, one process each.
declare -A pids
for target in "${targets[@]}"; do
  run_target "$target" &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    echo "fuzz: $target: clean, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/$target.log" | grep -o '[0-9]*$') runs in ${seconds} s"
  else
    failed=1
    echo "fuzz: $target: FAILED"
    cat "build-fuzz/$target.log"
    for input in "build-fuzz/artifacts/$target"/*; do
      [ -f "$input" ] || continue
      echo "== input $input:"
      od -A d -c "$input" | head -40
    done
  fi
done
exit "$failed"

#!/usr/bin/env bash
# Installs what is missing, then configures and builds Tickwell into build/. With arguments,
# builds only those targets (scripts/run.sh builds just the program); without, everything.
# Warnings are errors here, so our own build stays at zero of them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTICKWELL_WERROR=ON
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build -j"$(nproc)" "${targets[@]}"

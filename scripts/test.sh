#!/usr/bin/env bash
# Sets up, builds and runs every test. Window tests use Qt's offscreen platform; the tests
# that need a real X server start their own Xvfb (and openbox where a window manager is needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(( $(nproc) > 8 ? 8 : $(nproc) ))" "$@"

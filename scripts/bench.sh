#!/usr/bin/env bash
# Builds Tickwell and runs every benchmark; each prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
for bench in build/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== ${bench##*/}"
  "$bench"
done

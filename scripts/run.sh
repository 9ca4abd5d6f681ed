#!/usr/bin/env bash
# Sets up, builds and starts Tickwell. Its files live in the folder named by TICKWELL_HOME,
# or beside the executable (build/) when that is not set.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/tickwell "$@"

#!/usr/bin/env bash
# Sets up, builds and starts Tickwell (only the program is built, not the tests). Its files live
# in the folder given by --home or TICKWELL_HOME, or beside the executable (build/) otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh tickwell
exec ./build/tickwell "$@"

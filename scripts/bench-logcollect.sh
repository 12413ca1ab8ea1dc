#!/usr/bin/env bash
# Times the log collection (all four names, one walk) against GNU find's
# single walk of the same generated tree, and prints the medians and ratios.
# Arguments are passed on: [entries (default 200000)] [repetitions (default 7)].
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native >/dev/null
cmake --build --preset native -j 2 --target bench-logcollect >/dev/null
exec build/native/bin/bench-logcollect "$@"

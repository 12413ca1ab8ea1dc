#!/usr/bin/env bash
# Builds the libFuzzer targets (preset native-fuzz: clang, ASan and UBSan)
# and runs each for a bounded time, starting from its saved inputs.
#   scripts/fuzz.sh                 every target, 60 s each
#   FUZZ_SECONDS=300 scripts/fuzz.sh fuzz_sysdesc_browser
# New inputs go to build/<dir>/fuzz-corpus/<target>; a crash leaves its input
# in the build folder: save it under tests/<area>/fuzz_corpus/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-build/native-fuzz}
jobs=${FUZZ_JOBS:-2}

cmake --preset native-fuzz -B "$build" >/dev/null
# Every target named fuzz_*, unless some are named on the command line.
if [ $# -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p')
fi
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no fuzz targets" >&2; exit 1; }
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
    # The saved inputs live in tests/<area>/fuzz_corpus/<name>, where the
    # target is fuzz_<area>_<name>.
    seeds=$(find "$PWD/tests" -path "*/fuzz_corpus/${target#fuzz_*_}" -type d | head -n 1)
    corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    echo "=== $target for ${seconds}s (seeds: ${seeds:-none})"
    (cd "$build" && "bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
        "fuzz-corpus/$target" ${seeds:+"$seeds"}) || status=1
done
exit $status

#!/usr/bin/env bash
# Builds the kit natively, with sanitizers and for 32-bit Windows, and runs
# every test: native tests against a private pcscd with a virtual reader and
# card (each test starts and stops its own), and Windows tests under Wine
# (MinGW build, and Kvarsel.dll with the Visual C++ ABI).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

presets=(${KIT_PRESETS:-native native-asan native-tsan mingw-i686 msvc-i686})
jobs=$(nproc)
status=0
for preset in "${presets[@]}"; do
    echo "=== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status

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
    # The real mail clients (label mail_clients, native build only) run
    # first and one at a time: each is a desktop program of its own.
    if ctest --preset "$preset" -L mail_clients -N | grep -q '^Total Tests: [1-9]'; then
        ctest --preset "$preset" -L mail_clients || status=1
    fi
    ctest --preset "$preset" -j "$jobs" -LE mail_clients || status=1
done
# The release, built twice and compared; its contents, packages and archive
# checked (the hosts run on the native build's private PC/SC stack).
if [[ " ${presets[*]} " == *" native "* ]]; then
    echo "=== release"
    bash tests/release/release_test.sh . build/native/bin/kit-pcsc-stack || status=1
fi
exit $status

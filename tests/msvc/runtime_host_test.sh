#!/usr/bin/env bash
# Runs a runtime host (runtime_host.cpp) under Wine with the heap's checks
# on: it must pass, import nothing from msvcrt.dll (its C runtime is
# ucrtbase.dll), and leave no heap warning.
#   runtime_host_test.sh HOST.exe
set -euo pipefail
if i686-w64-mingw32-objdump -p "$1" | grep -qi 'DLL Name: msvcrt.dll'; then
    echo "the host imports msvcrt.dll"
    exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
WINEDEBUG=warn+heap "$KIT_SOURCE_DIR/tools/wine-run.sh" "$1" 2>"$log" || status=$?
if grep -i 'heap' "$log"; then
    echo "heap warnings (above)"
    status=1
fi
exit $status

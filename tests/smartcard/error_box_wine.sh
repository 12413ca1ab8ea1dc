#!/usr/bin/env bash
# Shows error boxes from a Windows host under Wine with the relay trace on
# (headless Wine's MessageBoxA returns at once) and checks each traced
# MessageBoxA call: no owner, the exact text and caption, style 0x10.
#   error_box_wine.sh HOST_EXE
set -euo pipefail
host=$1
: "${KIT_SOURCE_DIR:?}"

# The host's MessageBoxA calls, one a line, without thread id, addresses
# and return address.
boxes() {
    WINEDEBUG=-all,+relay "$KIT_SOURCE_DIR/tools/wine-run.sh" "$host" "$@" 2>&1 |
        grep -a 'Call user32.MessageBoxA(' |
        sed -E 's/^[0-9a-f]+://; s/(,|\()[0-9a-f]{8} "/\1"/g; s/ ret=[0-9a-f]+$//' || true
}

failures=0
check() {
    local what=$1 expected=$2 got=$3
    if [ "$got" == "$expected" ]; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        echo "  expected: $expected"
        echo "  got:      $got"
        failures=$((failures + 1))
    fi
}

header='Smart card operation failed with the following error: '
check "timeout" \
    "Call user32.MessageBoxA(00000000,\"$header (0x8010000AL):\\n\\nThe user specified timeout value has expired\",\"Smart card error\",00000010)" \
    "$(boxes 1 8010000A)"
check "removed card" \
    "Call user32.MessageBoxA(00000000,\"$header (0x80100069L):\\n\\nThe smart card has been removed, so that further communication is not possible\",\"Smart card error\",00000010)" \
    "$(boxes 1 80100069)"
check "Windows error code" \
    "Call user32.MessageBoxA(00000000,\"$header (0x6L):\\n\\nUndefined error code.\",\"Smart card error\",00000010)" \
    "$(boxes 1 6)"
check "showErrors 0 shows nothing" "" "$(boxes 0 8010000A)"
exit $((failures > 0))

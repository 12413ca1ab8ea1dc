#!/usr/bin/env bash
# Shows error boxes from a Windows host under Wine with the relay trace on
# (headless Wine's MessageBoxA returns at once) and checks each traced
# MessageBoxA call: no owner, the text that TEXT_TOOL error --no-box CODE
# prints (the library's own table), the caption that TEXT_TOOL error
# --caption prints, style 0x10.
#   error_box_wine.sh HOST_EXE TEXT_TOOL_EXE
set -euo pipefail
host=$1 text_tool=$2
: "${KIT_SOURCE_DIR:?}"
caption=$("$KIT_SOURCE_DIR/tools/wine-run.sh" "$text_tool" error --caption 2>/dev/null | tr -d '\r')
[ -n "$caption" ] || { echo "no caption from $text_tool" >&2; exit 1; }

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

# The traced call that shows the message of CODE (hexadecimal): its lines
# joined with "\n".
expected() {
    local text
    text=$("$KIT_SOURCE_DIR/tools/wine-run.sh" "$text_tool" error --no-box "0x$1" 2>/dev/null |
        tr -d '\r' | awk 'NR > 1 { printf "\\n" } { printf "%s", $0 }')
    [ -n "$text" ] || { echo "no text from $text_tool for $1" >&2; return 1; }
    echo "Call user32.MessageBoxA(00000000,\"$text\",\"$caption\",00000010)"
}

check "timeout" "$(expected 8010000A)" "$(boxes 1 8010000A)"
check "removed card" "$(expected 80100069)" "$(boxes 1 80100069)"
check "Windows error code" "$(expected 6)" "$(boxes 1 6)"
check "showErrors 0 shows nothing" "" "$(boxes 0 8010000A)"
exit $((failures > 0))

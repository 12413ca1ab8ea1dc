#!/usr/bin/env bash
# cardtool's card-event subcommands as a user runs them: notify (the notice
# window of each platform), wait, time and error.
#   cardtool_events_test.sh native CARDTOOL KIT_PCSC_STACK
#       against private pcscd stacks with our own virtual card
#   cardtool_events_test.sh wine CARDTOOL_EXE KVARSEL_DLL WINSCARD_DOUBLE_DLL
#       under Wine, beside the winscard.dll double and its timelines
set -uo pipefail
mode=$1
shift
failures=0
out=

fail() {
    echo "FAILED: $1"
    printf '%s\n' "$out" | sed 's/^/  | /'
    failures=$((failures + 1))
}
# expect WHAT STATUS PATTERN...: the last run ended with STATUS and its
# output has a line matching each extended regular expression.
expect() {
    local what=$1 want=$2 got=$3
    shift 3
    [ "$got" -eq "$want" ] || { fail "$what: exit status $got, not $want"; return; }
    for pattern in "$@"; do
        grep -Eq -- "$pattern" <<<"$out" || { fail "$what: no line like /$pattern/"; return; }
    done
    echo "ok: $what"
}
# The summary of `time`: COUNT status lines, and min <= median <= max.
expect_timing() {
    local what=$1 count=$2
    local lines
    lines=$(grep -Ec '^ +[0-9]+: SW 9000 +-?[0-9]+ ms$' <<<"$out")
    [ "$lines" -eq "$count" ] || { fail "$what: $lines status lines, not $count"; return; }
    read -r min median max < <(sed -nE \
        's/^transmit time over [0-9]+: min (-?[0-9]+) ms, median (-?[0-9.]+) ms, max (-?[0-9]+) ms$/\1 \2 \3/p' <<<"$out")
    [ -n "${max:-}" ] || { fail "$what: no summary line"; return; }
    awk -v a="$min" -v b="$median" -v c="$max" 'BEGIN { exit !(a <= b && b <= c) }' ||
        { fail "$what: min $min, median $median, max $max out of order"; return; }
    echo "ok: $what"
}

present='^notice: message 0x8001, wParam 0, state 0x[0-9A-F]{8} \(.*present'
# The composed message's shape (its texts: error_text_test): a line ending
# in the code, an empty line, the sentence.
message_shape=('^.+ \(0x8010000AL\):$' '^$' '^[A-Z].+[a-z]$')

if [ "$mode" = native ]; then
    cardtool=$1 stack=$2
    # The card goes in a second after the commands start.
    out=$("$stack" --insert-after 1000 --answer-delay 5 -- bash -c \
        '"$1" notify insert --timeout 15000 && "$1" wait --timeout 1000 &&
         "$1" time --count 5 00 84 00 00 08 && "$1" notify remove --timeout 300' x "$cardtool" 2>&1)
    status=$?
    expect "insertion notice, then wait and time with the card in" 1 "$status" "$present" \
        '^card present$' '^no notice: the wait ended without a change$'
    expect_timing "five timed commands" 5

    out=$("$stack" --card none -- bash -c \
        '"$1" wait --timeout 300; echo "wait: $?"; "$1" notify insert --timeout 300' x "$cardtool" 2>&1)
    status=$?
    expect "no card: wait times out, no notice" 1 "$status" '^no card in time: 0x8010000A$' \
        '^wait: 1$' '^no notice'

    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$cardtool" error --no-box 0x8010000A 2>&1)
    expect "error text, no box" 0 $? "${message_shape[@]}"
    grep -q '^\[' <<<"$out" && fail "--no-box showed the notice"
    text=$out
    # Without a display the notice goes to standard error: the caption in
    # brackets, then the same message.
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$cardtool" error 0x8010000A 2>&1 >/dev/null)
    expect "error notice on standard error" 0 $? '^\[[^]]+\] '
    [ "$(sed '1s/^\[[^]]*\] //' <<<"$out")" == "$text" ] ||
        fail "the notice is not the message of error --no-box"
else
    # A folder of its own with the tool, the library and the double.
    dir=$(mktemp -d "${KIT_BINARY_DIR:-/tmp}/cardtool-wine.XXXXXX")
    trap 'rm -rf "$dir"' EXIT
    cp "$1" "$2" "$3" "$dir/"
    tool() {
        KIT_WINSCARD_SCENARIO=$1 "$KIT_SOURCE_DIR/tools/wine-run.sh" "$dir/cardtool.exe" "${@:2}" 2>&1 |
            tr -d '\r'
        return "${PIPESTATUS[0]}"
    }
    out=$(tool "readers=Reader A|Reader B;card=-1;events=600:20" notify insert --timeout 5000)
    expect "insertion notice to a message-only window" 0 $? "$present"
    # In use at 300 ms is no removal; empty at 900 ms is.
    out=$(tool "readers=Reader A;card=0;events=300:120,900:10" notify remove --timeout 5000)
    expect "removal notice" 0 $? '^notice: message 0x8001, wParam 0, state 0x[0-9A-F]{8} \(empty'
    grep -q 'inuse' <<<"$out" && fail "removal notice on the in-use change"
    out=$(tool "readers=Reader A;card=-1" notify insert --timeout 300)
    expect "no card, no notice" 1 $? '^no notice'
    out=$(tool "readers=Reader A;card=-1" wait --timeout 300)
    expect "wait times out" 1 $? '^no card in time: 0x8010000A$'
    out=$(tool "readers=Reader A;card=0;delay=5" time --count 5 0084000008)
    expect "timed commands" 0 $? '^> 00 84 00 00 08, 5 times$'
    expect_timing "five timed commands" 5
    out=$(tool "" error --no-box 0x8010000A)
    expect "error text" 0 $? "${message_shape[@]}"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"

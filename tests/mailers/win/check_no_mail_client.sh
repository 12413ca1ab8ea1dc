#!/usr/bin/env bash
# Without a mail library both mailers show the box with the notice and
# caption of their table (printed by mailers_text), style 0x10, owned by
# no window (headless Wine returns from MessageBoxA at once; the relay
# trace shows the call), fail with -1, and the program makes no log search
# (no FindFirstFileA in the trace; with the recording library the same run
# does search).
# Usage: check_no_mail_client.sh WINE_RUN BIN_DIR TEST_DIR
set -euo pipefail
wine_run=$1 bin=$2 tests=$3
work=$tests/work/no-mail-client
rm -rf "$work"
mkdir -p "$work/prog" "$work/host"
trap 'rm -rf "$work"' EXIT
fail=0
check() {
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fail=1; fi
}
# A text of the table, as a literal part of an extended regular expression.
text() { "$wine_run" "$tests/mailers_text.exe" "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g'; }
notice=$(text notice) caption=$(text caption)
check "the table's notice and caption were read" test -n "$notice" -a -n "$caption"
box="Call user32\\.MessageBoxA\\(00000000,[0-9a-f]+ \"$notice\",[0-9a-f]+ \"$caption\",00000010\\)"

cp "$bin/Orvendel.exe" "$work/prog/"
echo logg >"$work/prog/Java.log"
cd "$work/prog"
status=0
WINEDEBUG=+relay "$wine_run" Orvendel.exe 2>"$work/orvendel.trace" || status=$?
check "Orvendel ends with -1" test "$status" = 255
check "Orvendel shows the box" grep -qE "$box" "$work/orvendel.trace"
check "Orvendel makes no log search" bash -c '! grep -q "FindFirstFileA" "$1"' _ "$work/orvendel.trace"

cp "$tests/doubles/record/MAPI32.DLL" "$work/prog/"
status=0
WINEDEBUG=+relay KIT_MAPI_RECORD="$work/record.txt" "$wine_run" Orvendel.exe \
    2>"$work/control.trace" || status=$?
check "with a mail library Orvendel ends with 0" test "$status" = 0
check "with a mail library Orvendel searches" grep -q "FindFirstFileA" "$work/control.trace"
check "with a mail library no box" bash -c '! grep -q "MessageBoxA" "$1"' _ "$work/control.trace"

cp "$bin/Tessmar.dll" "$tests/tessmar_host.exe" "$work/host/"
cd "$work/host"
WINEDEBUG=+relay "$wine_run" tessmar_host.exe 'C:\a.log' >"$work/host.out" 2>"$work/tessmar.trace"
check "Tessmar returns -1" grep -qx 'Tessmar=-1 stack=0' "$work/host.out"
check "Tessmar shows the box" grep -qE "$box" "$work/tessmar.trace"
exit $fail

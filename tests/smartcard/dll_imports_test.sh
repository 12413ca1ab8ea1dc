#!/usr/bin/env bash
# Kvarsel.dll as a host meets it: every public method of CSCAdm exported,
# and imports from the system's own DLLs only (no winscard.dll, which is
# loaded at run time, and no MinGW runtime DLL).
#   dll_imports_test.sh Kvarsel.dll
set -euo pipefail
dll=$1
dump=$(i686-w64-mingw32-objdump -p "$dll")
status=0

for method in open resourceManagerConnect resourceManagerDisconnect listReaders cardConnect \
    cardDisconnect cardState getCardConnected setCardDisconnected startTransaction \
    endTransaction transmit getTransmitTime waitForCard waitForCardInsert waitForCardRemove \
    error; do
    if ! grep -Eq "\] _ZN6CSCAdm[0-9]+${method}E" <<<"$dump"; then
        echo "not exported: CSCAdm::$method"
        status=1
    fi
done
for special in C1Ei C1ERKS_ aSERKS_ D1Ev D0Ev; do # constructors, assignment, destructors
    grep -q "\] _ZN6CSCAdm${special}\$" <<<"$dump" || { echo "not exported: _ZN6CSCAdm$special"; status=1; }
done

allowed='^(KERNEL32|USER32|msvcrt|ADVAPI32|ntdll)\.dll$'
while read -r name; do
    if ! grep -Eiq "$allowed" <<<"$name"; then
        echo "imports from $name"
        status=1
    fi
done < <(sed -n 's/^\s*DLL Name: //p' <<<"$dump")
grep -q 'DLL Name:' <<<"$dump" || { echo "no import table found"; status=1; }

[ $status -eq 0 ] && echo "exports and imports as expected"
exit $status

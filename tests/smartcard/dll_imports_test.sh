#!/usr/bin/env bash
# Kvarsel.dll as a host meets it: exactly the names of kvarsel_exports.txt
# exported (every member of CSCAdm under its GNU C++ name), and imports from
# the system's own DLLs only (no winscard.dll, which is loaded at run time,
# and no MinGW runtime DLL).
#   dll_imports_test.sh Kvarsel.dll
set -euo pipefail
dll=$1
dump=$(i686-w64-mingw32-objdump -p "$dll")
status=0

here=$(cd "$(dirname "$0")" && pwd)
bash "$here/exact_exports.sh" "$dll" "$here/kvarsel_exports.txt" || status=1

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

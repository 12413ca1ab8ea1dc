#!/usr/bin/env bash
# The PE facts of the Windows deliverables, read with objdump:
#   Orvendel.exe: a GUI program; Tessmar.dll: exactly one export, Tessmar,
#   undecorated, at ordinal 1; neither imports the mail library, a MinGW
#   runtime DLL or another deliverable.
# Usage: check_pe.sh OBJDUMP BIN_DIR
set -euo pipefail
objdump=$1 bin=$2
fail=0
check() { # description, command...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; fail=1; fi
}

exe=$("$objdump" -p "$bin/Orvendel.exe")
dll=$("$objdump" -p "$bin/Tessmar.dll")

check "Orvendel.exe is a GUI program" grep -q $'^Subsystem\t*00000002' <<<"$exe"
characteristics=$(sed -n 's/^Characteristics 0x//p' <<<"$dll" | head -n 1)
check "Tessmar.dll is a DLL (IMAGE_FILE_DLL)" test $((0x$characteristics & 0x2000)) -ne 0

# The export table: one address, one name, ordinal base 1.
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dll" | grep -E '^\s*\[\s*[0-9]+\]' || true)
check "Tessmar.dll exports one name" test "$(wc -l <<<"$exports")" = 1
check "the export is Tessmar, undecorated" grep -qE '^\s*\[\s*0\] Tessmar$' <<<"$exports"
check "ordinal base 1" grep -q "Ordinal Base 1" <<<"$dll"
check "one address in the export table" \
    grep -qE $'^\tExport Address Table \t\t00000001$' <<<"$dll"

for file in Orvendel.exe Tessmar.dll; do
    imports=$("$objdump" -p "$bin/$file" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
    echo "$file imports: $(tr '\n' ' ' <<<"$imports")"
    check "$file imports no mail library, runtime DLL or deliverable" \
        bash -c '! grep -qE "^(mapi32|libgcc|libstdc|libwinpthread|tessmar|kvarsel|orvendel)" <<<"$1"' _ "$imports"
done
exit $fail

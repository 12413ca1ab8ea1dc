#!/usr/bin/env bash
# The Visual C++ build's Kvarsel.dll exports every public member of CSCAdm
# under its Visual C++ decoration (__thiscall members: QAE/UAE; the class's
# operator new and delete: static __cdecl, SA), and no GNU C++ name.
#   exports_test.sh Kvarsel.dll
set -euo pipefail
exports=$(i686-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*\[ *[0-9]*\] \([^ ]*\)$/\1/p')
status=0
while read -r name; do
    [ -n "$name" ] || continue
    grep -qxF "$name" <<<"$exports" || { echo "not exported: $name"; status=1; }
done <<'NAMES'
??0CSCAdm@@QAE@H@Z
??0CSCAdm@@QAE@ABV0@@Z
??4CSCAdm@@QAEAAV0@ABV0@@Z
??1CSCAdm@@UAE@XZ
??2CSCAdm@@SAPAXI@Z
??3CSCAdm@@SAXPAX@Z
??_UCSCAdm@@SAPAXI@Z
??_VCSCAdm@@SAXPAX@Z
?open@CSCAdm@@QAEKXZ
?resourceManagerConnect@CSCAdm@@QAEKXZ
?resourceManagerDisconnect@CSCAdm@@QAEKXZ
?listReaders@CSCAdm@@QAEKPAPADPAK@Z
?cardConnect@CSCAdm@@QAEHPADKK@Z
?cardDisconnect@CSCAdm@@QAEHK@Z
?cardState@CSCAdm@@QAEHPAK0PAE0@Z
?getCardConnected@CSCAdm@@QAEHXZ
?setCardDisconnected@CSCAdm@@QAEXXZ
?startTransaction@CSCAdm@@QAEKXZ
?endTransaction@CSCAdm@@QAEKK@Z
?transmit@CSCAdm@@QAEKKPAEPAK01@Z
?getTransmitTime@CSCAdm@@QAEJXZ
?waitForCard@CSCAdm@@QAEHKPAUSCARD_READERSTATEA@@H@Z
?waitForCardInsert@CSCAdm@@QAEHKKK@Z
?waitForCardRemove@CSCAdm@@QAEHKKK@Z
?error@CSCAdm@@QAEXK@Z
NAMES
if grep -E '^_Z' <<<"$exports"; then
    echo "GNU C++ names exported (above)"
    status=1
fi
[ $status -eq 0 ] && echo "$(wc -l <<<"$exports") exports, every member under its Visual C++ name"
exit $status

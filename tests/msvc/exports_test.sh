#!/usr/bin/env bash
# The Visual C++ build's Kvarsel.dll exports exactly the names of
# kvarsel_exports.txt: every member of CSCAdm under its Visual C++
# decoration (__thiscall members: QAE/UAE/AAE; the class's operators new
# and delete in every form: static __cdecl, SA), the class table, and no
# GNU C++ name. A member added to the class must be added to the list.
#   exports_test.sh Kvarsel.dll
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../smartcard/exact_exports.sh" "$1" "$here/kvarsel_exports.txt"

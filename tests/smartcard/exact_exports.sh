#!/usr/bin/env bash
# The names a DLL exports, exactly: the checked-in list, one name a line,
# no name missing and none added.
#   exact_exports.sh DLL LIST
set -euo pipefail
exports=$(i686-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*\[ *[0-9]*\] \([^ ]*\)$/\1/p' |
    LC_ALL=C sort)
expected=$(grep -v '^#' "$2" | LC_ALL=C sort)
[ -n "$exports" ] || { echo "no export table found in $1"; exit 1; }
differences=$( (diff <(echo "$expected") <(echo "$exports") || true) | sed -n 's/^< /missing: /p; s/^> /added: /p')
if [ -n "$differences" ]; then
    echo "$differences"
    echo "exports of $1 differ from $2"
    exit 1
fi
echo "$(wc -l <<<"$exports") exports, as listed in $2"

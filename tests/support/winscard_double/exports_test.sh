#!/usr/bin/env bash
# The winscard.dll double exports every entry point of the one list
# (platform/pcsc_entry_points.h), by its Windows name, and nothing else
# besides its own kit* controls. The double's exports are made from the
# list; this checks that the making works (a name dropped or mangled fails
# here, not as an unbound slot in some Wine test).
#   exports_test.sh SOURCE_DIR winscard.dll
set -euo pipefail
list=$1/platform/include/platform/pcsc_entry_points.h
expected=$(sed -n 's/^ *X([A-Za-z]*, *\([A-Za-z]*\), *[A-Za-z]*).*/\1/p' "$list" | sort)
exported=$(i686-w64-mingw32-objdump -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^\s*\[ *[0-9]*\] //p' | grep -v '^kit' | sort)
if [ -z "$expected" ]; then
    echo "no entry points read from $list"
    exit 1
fi
if [ "$expected" != "$exported" ]; then
    diff <(echo "$expected") <(echo "$exported") | grep '^[<>]' |
        sed 's/^< /missing from the double: /; s/^> /not in the list: /'
    exit 1
fi
echo "$(wc -l <<<"$expected") entry points exported, as listed"

#!/usr/bin/env bash
# No static object with a dynamic initialiser in the Windows deliverables'
# code: none of their object files has a constructor-list section (.ctors
# from MinGW, .CRT$XC* from the Visual C++ mode, whose Kvarsel.dll runs no C
# runtime start-up that would call them).
#   static_init_test.sh OBJECT...
set -euo pipefail
found=0
for object in "$@"; do
    if llvm-objdump -h "$object" | grep -Eq '\.ctors|\.init_array|\.CRT\$XC'; then
        echo "static initialiser in $object"
        found=1
    fi
done
[ $found -eq 0 ] && echo "$# object files without static initialisers"
exit $found

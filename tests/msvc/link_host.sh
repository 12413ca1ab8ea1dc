#!/usr/bin/env bash
# Builds a Visual C++ mode host (clang, lld-link, no runtime library; its
# start-up is host_start.cpp) from the given sources against a Kvarsel
# installed under PREFIX (include/, lib/Kvarsel.lib) alone, and checks that
# it imports from Kvarsel.dll.
#   link_host.sh PREFIX OUT.exe SOURCE.cpp...
set -euo pipefail
prefix=$1
out=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
flags=(--target=i686-pc-windows-msvc -fms-compatibility-version=19.00 -fgnuc-version=4.2.1
    -D_X86_=1 -isystem /usr/i686-w64-mingw32/include -std=c++17 -fno-exceptions -fno-rtti -O2
    -I "$prefix/include" -I "$here" -I "$here/../support" -I "$here/../support/winscard_double")
objects=()
for source in "$@" "$here/host_start.cpp"; do
    object=$out.$(basename "$source" .cpp).obj
    clang++ "${flags[@]}" -c "$source" -o "$object"
    objects+=("$object")
done
mingw=/usr/i686-w64-mingw32/lib
lld-link /nologo /nodefaultlib /safeseh:no /subsystem:console,4.0 /out:"$out" "${objects[@]}" \
    "$prefix/lib/Kvarsel.lib" "$mingw/libkernel32.a" "$mingw/libuser32.a" "$mingw/libmsvcrt.a"
imports=$(i686-w64-mingw32-objdump -p "$out")
if ! grep -q 'DLL Name: Kvarsel.dll' <<<"$imports"; then
    echo "$out does not import from Kvarsel.dll"
    exit 1
fi

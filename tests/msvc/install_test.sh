#!/usr/bin/env bash
# cmake --install of the msvc-i686 build puts Kvarsel.dll, its import
# library and the header where a Visual C++ host's build looks for them
# (bin/, lib/, include/Kvarsel/), and a host built in Visual C++ mode from
# the installed header links against the installed Kvarsel.lib alone.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
for file in bin/Kvarsel.dll lib/Kvarsel.lib include/Kvarsel/CSCAdm.h; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file"; status=1; }
done
[ $status -eq 0 ] || exit 1

# A host of its own (the error box host and its start-up), compiled against
# the installed header only and linked with the installed import library.
flags=(--target=i686-pc-windows-msvc -fms-compatibility-version=19.00 -fgnuc-version=4.2.1
    -D_X86_=1 -isystem /usr/i686-w64-mingw32/include -fno-exceptions -fno-rtti -O2
    -I "$prefix/include" -I "$source/tests/msvc")
for unit in error_box_host host_start; do
    clang++ "${flags[@]}" -c "$source/tests/msvc/$unit.cpp" -o "$prefix/$unit.obj"
done
lld-link /nologo /nodefaultlib /safeseh:no /subsystem:console,4.0 /out:"$prefix/host.exe" \
    "$prefix/error_box_host.obj" "$prefix/host_start.obj" "$prefix/lib/Kvarsel.lib" \
    /usr/i686-w64-mingw32/lib/libkernel32.a /usr/i686-w64-mingw32/lib/libuser32.a \
    /usr/i686-w64-mingw32/lib/libmsvcrt.a
if ! i686-w64-mingw32-objdump -p "$prefix/host.exe" | grep -q 'DLL Name: Kvarsel.dll'; then
    echo "the host does not import from Kvarsel.dll"
    exit 1
fi
echo "installed: bin/Kvarsel.dll, lib/Kvarsel.lib, include/Kvarsel/CSCAdm.h; a host links"

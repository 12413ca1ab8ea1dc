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

# A host of its own (the error box host), compiled against the installed
# header only and linked with the installed import library.
bash "$source/tests/msvc/link_host.sh" "$prefix" "$prefix/host.exe" \
    "$source/tests/msvc/error_box_host.cpp"
echo "installed: bin/Kvarsel.dll, lib/Kvarsel.lib, include/Kvarsel/CSCAdm.h; a host links"

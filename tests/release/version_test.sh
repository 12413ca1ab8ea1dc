#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that every piece
# states the kit's one version: cardtool --version, the pkg-config file, the
# CMake package's version file, the library's SONAME and the symbol version
# of its exports (MAJOR of the version), the library file's name.
#   version_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
major=${version%%.*}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
lib=$prefix/lib/libkvarsel.so.$version

soname=$(objdump -p "$lib" 2>/dev/null | awk '$1 == "SONAME" { print $2 }') || true
symbol_versions=$(objdump -T "$lib" 2>/dev/null | awk '/ DF / && !/\*UND\*/ { print $(NF-1) }' |
    sort -u | paste -sd' ') || true
cat >"$prefix/version.cmake" <<CMAKE
include("$prefix/lib/cmake/Kvarsel/KvarselConfigVersion.cmake")
message("\${PACKAGE_VERSION} \${PACKAGE_VERSION_COMPATIBLE}")
CMAKE
config_version=$(cmake -DPACKAGE_FIND_VERSION="$version" -DPACKAGE_FIND_VERSION_MAJOR="$major" -P "$prefix/version.cmake" 2>&1) || true

status=0
check() { # what, seen, wanted
    if [ "$2" != "$3" ]; then
        echo "$1: '$2', expected '$3'"
        status=1
    fi
}
check "cardtool --version" "$(LD_LIBRARY_PATH=$prefix/lib "$prefix/bin/cardtool" --version 2>&1 || true)" \
    "cardtool $version"
check "pkg-config" "$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --modversion kvarsel 2>&1 || true)" \
    "$version"
check "CMake package version" "$config_version" "$version TRUE"
check "SONAME" "$soname" "libkvarsel.so.$major"
check "symbol version of the exports" "$symbol_versions" "KVARSEL_$major"
[ $status -eq 0 ] && echo "version $version everywhere"
exit $status

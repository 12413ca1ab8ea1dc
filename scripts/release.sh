#!/usr/bin/env bash
# Builds the kit's release into one folder (default build/release):
#   kit-VERSION-win32.zip   Kvarsel.dll (Visual C++ ABI), Kvarsel.lib, CSCAdm.h,
#                           Tessmar.dll, Orvendel.exe, a guide, the licence
#   *.deb                   libkvarselN, libkvarsel-dev, cardtool, orvendel,
#                           libtessmar6 (dpkg-buildpackage)
#   SHA256SUMS              of each of the above
# VERSION is project(VERSION) of CMakeLists.txt. The files of the working
# tree (tracked, and new ones not ignored) are built in a fresh folder, with
# SOURCE_DATE_EPOCH the time of the commit checked out: the same tree gives
# the same bytes, wherever and whenever it is built.
#   scripts/release.sh [OUTDIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
out=$(realpath -m "${1:-$root/build/release}")
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
export TZ=UTC LC_ALL=C.UTF-8
umask 022
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "release: the working tree has changes that are not committed" >&2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kit-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/src
mkdir "$src"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | tar -xf - -C "$src"

# Windows: Kvarsel.dll with the Visual C++ ABI, the mailers by MinGW. The
# linkers write no time into the PE files (lld-link /Brepro: a hash of the
# contents); the compilers no build folder.
windows_build() { # name toolchain linker-flags targets...
    local name=$1 toolchain=$2 ldflags=$3
    shift 3
    CFLAGS="-ffile-prefix-map=$src=." CXXFLAGS="-ffile-prefix-map=$src=." LDFLAGS="$ldflags" \
        cmake -S "$src" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIT_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$src/cmake/$toolchain" >/dev/null
    cmake --build "$work/$name" -j "$(nproc)" --target "$@" >/dev/null
}
windows_build msvc toolchain-msvc-i686.cmake -Wl,/Brepro kvarsel
windows_build mingw toolchain-mingw-i686.cmake -Wl,--no-insert-timestamp tessmar orvendel
version=$(cat "$work/msvc/kit-version.txt")
major=${version%%.*}
win=$work/win
for part in msvc:kvarsel msvc:kvarsel-dev mingw:tessmar mingw:orvendel; do
    cmake --install "$work/${part%%:*}" --prefix "$work/win-install" --component "${part#*:}" \
        >/dev/null
done
mkdir -p "$win/bin" "$win/lib" "$win/include/Kvarsel"
cp "$work/win-install/bin/"{Kvarsel.dll,Tessmar.dll,Orvendel.exe} "$win/bin/"
cp "$work/win-install/lib/Kvarsel.lib" "$win/lib/"
cp "$work/win-install/include/Kvarsel/CSCAdm.h" "$win/include/Kvarsel/"
sed "s/@VERSION@/$version/" "$src/packaging/windows/README-Windows.txt" >"$win/README-Windows.txt"
cp "$src/LICENSE" "$win/LICENSE.txt"
# Only the release's own files are replaced in OUTDIR.
mkdir -p "$out"
rm -f "$out"/kit-*-win32.zip "$out"/*.deb "$out/SHA256SUMS"
python3 "$src/scripts/release-zip.py" "$out/kit-$version-win32.zip" "$win"

# Debian: the packaging's templates take the version, its major number (the
# runtime package's name) and the commit's date.
mkdir "$src/debian"
for f in $(cd "$src/packaging/debian" && find . -type f); do
    target=$src/debian/${f//@MAJOR@/$major}
    mkdir -p "$(dirname "$target")"
    sed -e "s/@VERSION@/$version/g" -e "s/@MAJOR@/$major/g" \
        -e "s/@DATE@/$(date -R -d "@$SOURCE_DATE_EPOCH")/g" "$src/packaging/debian/$f" >"$target"
    chmod --reference="$src/packaging/debian/$f" "$target"
done
(cd "$src" && DEB_BUILD_OPTIONS="noddebs nocheck parallel=$(nproc)" \
    dpkg-buildpackage -b --no-sign >"$work/dpkg-buildpackage.log" 2>&1) || {
    tail -40 "$work/dpkg-buildpackage.log" >&2
    exit 1
}
cp "$work"/*.deb "$out/"

(cd "$out" && sha256sum -- *.zip *.deb >SHA256SUMS)
echo "release $version in $out:"
(cd "$out" && ls -1)

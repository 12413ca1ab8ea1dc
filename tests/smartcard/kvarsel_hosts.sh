#!/usr/bin/env bash
# Builds a small host (install_host.cpp) against an installed Kvarsel, once
# through pkg-config and once through find_package(Kvarsel), and runs both
# against a private PC/SC stack.
#   kvarsel_hosts.sh PREFIX LIBDIR KIT_PCSC_STACK
# LIBDIR is the library folder under PREFIX (lib, lib/x86_64-linux-gnu).
set -euo pipefail
prefix=$1
libdir=$prefix/$2
stack=$3
host=$(cd "$(dirname "$0")" && pwd)/install_host.cpp
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
g++ -std=c++17 "$host" $(pkg-config --cflags --libs kvarsel) -Wl,-rpath,"$libdir" \
    -o "$work/host-pkgconfig"

mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(KvarselHost CXX)
find_package(Kvarsel REQUIRED)
add_executable(host $host)
target_link_libraries(host PRIVATE Kvarsel::kvarsel)
CMAKE
cmake -S "$work/project" -B "$work/project/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/project/build" >/dev/null

for built in "$work/host-pkgconfig" "$work/project/build/host"; do
    loaded=$(ldd "$built")
    if ! grep -qF "$libdir/libkvarsel.so" <<<"$loaded"; then
        echo "$built does not load the library of $libdir:"
        echo "$loaded"
        exit 1
    fi
    "$stack" --card none -- "$built"
done
echo "hosts built with pkg-config and with find_package ran"

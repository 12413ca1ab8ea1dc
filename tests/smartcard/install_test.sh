#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds a small host against it
# once through pkg-config and once through find_package(Kvarsel), and runs
# both against a private PC/SC stack.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
test -f "$prefix/include/Kvarsel/CSCAdm.h"
test -f "$prefix/lib/libkvarsel.so"

host=$source/tests/smartcard/install_host.cpp
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046
g++ -std=c++17 "$host" $(pkg-config --cflags --libs kvarsel) -Wl,-rpath,"$prefix/lib" \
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

for host in "$work/host-pkgconfig" "$work/project/build/host"; do
    "$build/bin/kit-pcsc-stack" --card none -- "$host"
done
echo "install: both hosts ran"

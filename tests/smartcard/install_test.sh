#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds a small host against it
# once through pkg-config and once through find_package(Kvarsel), and runs
# both against a private PC/SC stack.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -f "$prefix/include/Kvarsel/CSCAdm.h"
test -f "$prefix/lib/libkvarsel.so"
bash "$source/tests/smartcard/kvarsel_hosts.sh" "$prefix" lib "$build/bin/kit-pcsc-stack"
echo "install: both hosts ran"

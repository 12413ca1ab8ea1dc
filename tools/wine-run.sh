#!/usr/bin/env bash
# Runs a Windows program under 32-bit Wine for the tests: a quiet Wine, the
# prefix of the build tree (or $WINEPREFIX), and the PC/SC and mail
# libraries taken only as native DLLs, so that a program finds the test
# double beside it by the ordinary search order, and finds none where there
# is none (Wine's own copies are stubs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:=${KIT_BINARY_DIR:-$PWD}/wineprefix}"
export WINEPREFIX WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="winscard=n;mapi32=n;${WINEDLLOVERRIDES:-}"
[ -f "$WINEPREFIX/system.reg" ] || "$here/wine-prefix.sh" "$WINEPREFIX" >&2
exec wine "$@"

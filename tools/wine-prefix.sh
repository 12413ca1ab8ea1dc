#!/usr/bin/env bash
# Creates a 32-bit Wine prefix at $1 (once; an existing one is kept).
set -euo pipefail
prefix=${1:?usage: wine-prefix.sh DIR}
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
# No desktop integration, no Mono or Gecko prompts in a headless prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ -f "$prefix/system.reg" ]; then
    exit 0
fi
mkdir -p "$prefix"
wineboot -i >/dev/null 2>&1 || true
wineserver -w
[ -f "$prefix/system.reg" ] || { echo "wine-prefix: could not create $prefix" >&2; exit 1; }
echo "wine-prefix: created $prefix"

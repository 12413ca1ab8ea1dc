#!/usr/bin/env bash
# Links that form cycles, made on the host, searched by the Windows build:
# two links per level back to the top would give 2^depth paths, so the walk
# ends in time only if it refuses a directory already on its descent path.
set -euo pipefail
probe=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/a/b" "$tree/z"
ln -s "$tree" "$tree/a/up1"
ln -s "$tree" "$tree/a/up2"
ln -s ../.. "$tree/a/b/up3"
ln -s ../.. "$tree/a/b/up4"
printf 'log\n' > "$tree/z/Java.log"
winpath="Z:$(printf '%s' "$tree" | tr / '\\')"
run() { timeout 120 "$KIT_SOURCE_DIR/tools/wine-run.sh" "$probe" "$winpath" "$1" | tr -d '\r'; }
# The links lead back above the log: only the plain path may be taken.
found=$(run java.log)
echo "$found"
[ "$found" = "1 $winpath\\z\\Java.log" ]
# No such file: the whole tree is walked, and the walk must end.
absent=$(run absent.log)
echo "$absent"
[ "$absent" = "0 (untouched)" ]

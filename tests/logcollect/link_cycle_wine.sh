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
# Two links per level to the next level, 20 levels: 2^20 routes to the
# deepest directory. Listed once each by file identity, the walk ends at
# once; listed once per route, it would not end within the time-out.
lattice="$tree/lattice"
for i in $(seq 0 20); do mkdir -p "$lattice/d$i"; done
for i in $(seq 0 19); do
    ln -s "../d$((i + 1))" "$lattice/d$i/a"
    ln -s "../d$((i + 1))" "$lattice/d$i/b"
done
top="$winpath\\lattice\\d0"
absent=$(timeout 120 "$KIT_SOURCE_DIR/tools/wine-run.sh" "$probe" "$top" absent.log | tr -d '\r')
echo "$absent"
[ "$absent" = "0 (untouched)" ]
printf 'log\n' > "$lattice/d20/Java.log"
found=$(timeout 120 "$KIT_SOURCE_DIR/tools/wine-run.sh" "$probe" "$top" java.log | tr -d '\r')
echo "$found"
# Twenty links deep, whichever of each pair Wine lists first.
[[ "$found" =~ ^1\ "$top"(\\[ab]){20}\\Java\.log$ ]]

#!/usr/bin/env bash
# The main job: builds the kit, then runs a card session and the mailers
# against an embedded default (a virtual reader and card when no reader is
# present; a recording mail composer when no desktop mail client is).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)"
for part in tools/main-job.d/*.sh; do
    [ -e "$part" ] || continue
    bash "$part"
done

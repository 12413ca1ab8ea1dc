#!/usr/bin/env bash
# The main job's card events, always on a private pcscd with the virtual
# reader and our own virtual card (kit-pcsc-stack starts and stops them):
# cardtool starts an insertion wait whose notice comes by window message,
# the card goes in, the notice shows; then one command is timed ten times
# (the card takes 20 ms per answer) with min/median/max; last, one status's
# error text. Without a display the error notice goes to standard error;
# it is forced there so that no dialog can hold the job.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${KIT_BUILD_DIR:-build/native}
cardtool=$PWD/$build/bin/cardtool

echo "card events: a private pcscd with a virtual reader; the card goes in after 1.5 s"
stack_pid=
trap '[ -z "$stack_pid" ] || kill "$stack_pid" 2>/dev/null || true' EXIT INT TERM
timeout 120 "$build/bin/kit-pcsc-stack" --card own --insert-after 1500 --answer-delay 20 -- \
    bash -c '"$1" notify insert --timeout 15000 && "$1" time --count 10 00 84 00 00 08' \
    card-events "$cardtool" </dev/null &
stack_pid=$!
status=0
wait "$stack_pid" || status=$?
stack_pid=
[ "$status" -eq 0 ] || exit "$status"

echo "card events: the error text of a time-out"
env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$cardtool" error 0x8010000A </dev/null

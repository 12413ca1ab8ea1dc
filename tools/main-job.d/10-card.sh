#!/usr/bin/env bash
# The main job's card session: cardtool lists the readers, shows the card's
# ATR, state and protocol, and sends SELECT and GET CHALLENGE with their
# status words. With a reader on the system's pcscd it uses that; without
# one it runs against a private pcscd with the virtual reader and the
# packaged vicc card (our own virtual card if vicc cannot start), which
# kit-pcsc-stack starts and stops again.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${KIT_BUILD_DIR:-build/native}
cardtool=$build/bin/cardtool

if "$cardtool" readers >/dev/null 2>&1; then
    echo "card: a reader on the system's pcscd"
    exec "$cardtool" session
fi

echo "card: no reader on this machine; a private pcscd with a virtual reader and card"
stack_pid=
trap '[ -z "$stack_pid" ] || kill "$stack_pid" 2>/dev/null || true' EXIT INT TERM
for card in vicc own; do
    "$build/bin/kit-pcsc-stack" --card "$card" -- "$cardtool" session &
    stack_pid=$!
    status=0
    wait "$stack_pid" || status=$?
    stack_pid=
    # 3: the stack or this card did not come up; try the next card.
    [ "$status" -eq 3 ] || exit "$status"
done
exit 3

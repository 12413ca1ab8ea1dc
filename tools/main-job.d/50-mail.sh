#!/usr/bin/env bash
# The main job's mail hand-off: Orvendel mails the installation logs it
# finds in its own directory tree, and one log goes out through Tessmar.
# With a desktop mail client (a display and a mailto handler) the real
# composer opens through xdg-email; without one the project's recording
# composer prints each message instead.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${KIT_BUILD_DIR:-build/native}

handler=$(xdg-mime query default x-scheme-handler/mailto 2>/dev/null || true)
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -z "$handler" ]; then
    echo "mail: no desktop mail client here; the recording composer shows the messages"
    export PATH="$PWD/tools/recording-composer:$PATH"
else
    echo "mail: handing the messages to $handler"
fi

# Two demo logs in the program's directory tree, removed afterwards.
demo=$build/bin/mail-demo
mkdir -p "$demo/logs"
trap 'rm -rf "$demo"' EXIT
printf 'Installasjon fullf\xf8rt\n' >"$demo/TorvaneInstall.log"
printf 'Leser 0: klar\n' >"$demo/logs/CardReader.log"

echo "mail: Orvendel"
"$build/bin/orvendel"
echo "mail: Tessmar with one log"
tools/tessmar-send "$build/lib/libtessmar.so" "$PWD/$demo/logs/CardReader.log"

#!/usr/bin/env bash
# The main job's mail hand-off: Orvendel mails the installation logs it
# finds in its own directory tree, and one log goes out through Tessmar.
# With a desktop mail client (a display and a mailto handler) the real
# composer opens; without one the project's recording composer, made the
# mailto handler of a desktop of the job's own, prints each message instead.
# The demo logs are removed as soon as each hand-off returns: the client
# reads staged copies that stay (see docs/mailers.md).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${KIT_BUILD_DIR:-build/native}

work=$(mktemp -d)
demo=$build/bin/mail-demo
trap 'rm -rf "$demo" "$work"' EXIT

handler=$(xdg-mime query default x-scheme-handler/mailto 2>/dev/null || true)
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -z "$handler" ]; then
    echo "mail: no desktop mail client here; the recording composer shows the messages"
    mkdir -p "$work/config" "$work/data/applications"
    printf '[Desktop Entry]\nType=Application\nName=Recording composer\nExec=xdg-email %%u\n' \
        >"$work/data/applications/kit-recording-composer.desktop"
    printf '[Default Applications]\nx-scheme-handler/mailto=kit-recording-composer.desktop\n' \
        >"$work/config/mimeapps.list"
    unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
    export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_DATA_DIRS=$work/none
    export PATH="$PWD/tools/recording-composer:$PATH"
    export KIT_RECORDING_COMPOSER_LOG=$work/messages.txt
    : >"$KIT_RECORDING_COMPOSER_LOG"
else
    echo "mail: handing the messages to $handler"
fi

# Two demo logs in the program's directory tree.
mkdir -p "$demo/logs"
printf 'Installasjon fullf\xf8rt\n' >"$demo/TorvaneInstall.log"
printf 'Leser 0: klar\n' >"$demo/logs/CardReader.log"

echo "mail: Orvendel"
"$build/bin/orvendel"
echo "mail: Tessmar with one log"
tools/tessmar-send "$build/lib/libtessmar.so" "$PWD/$demo/logs/CardReader.log"
rm -rf "$demo"
if [ -n "${KIT_RECORDING_COMPOSER_LOG:-}" ]; then
    cat "$KIT_RECORDING_COMPOSER_LOG"
fi

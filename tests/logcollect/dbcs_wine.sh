#!/usr/bin/env bash
# Runs a Windows test program under a Japanese locale, so that Wine's code
# page is 932 (double-byte). Wine maps file names to the host's through the
# locale's character set, which glibc knows only for a generated locale
# (otherwise a name beyond ASCII cannot be made): the locale is generated
# here into a directory of the test's own (LOCPATH), from the sources of
# the locales package, and removed afterwards.
#   dbcs_wine.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
program=$1
shift
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8"
export LOCPATH=$locales LC_ALL=ja_JP.UTF-8 KIT_EXPECT_DBCS=1
"$KIT_SOURCE_DIR/tools/wine-run.sh" "$program" "$@"

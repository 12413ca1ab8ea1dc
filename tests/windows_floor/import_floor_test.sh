#!/usr/bin/env bash
# The import floor of the Windows binaries: every imported function listed
# for the binary in allowed_imports.txt, imports from kernel32, user32,
# advapi32, version and msvcrt only, none of the functions that Windows 98,
# NT 4.0 or XP's msvcrt.dll lack, and PE subsystem and operating-system
# version 4.0.
#   import_floor_test.sh CODE=BINARY ...   (CODE as in allowed_imports.txt)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=$here/allowed_imports.txt
# Late functions by name, checked besides the list so that a wrong line in
# the list cannot let one through.
late='^(GetTickCount64|(Add|Remove)Vectored(Exception|Continue)Handler|TryEnterCriticalSection|.*SRWLock.*|.*ConditionVariable.*|Fls[A-Za-z]+|(En|De)codePointer|InitOnce.*|_ftime32|_ftime64|_time32|_time64|_localtime32|_localtime64|_gmtime32|_gmtime64|_mktime32|_mktime64|_ctime32|_ctime64|_difftime32|_difftime64|.*_s|___lc_codepage_func|_vscprintf)$'

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

for argument in "$@"; do
    code=${argument%%=*}
    binary=${argument#*=}
    name=$(basename "$binary")
    dump=$(i686-w64-mingw32-objdump -p "$binary")

    # DLL and function of each import, one "DLL FUNCTION" a line.
    imports=$(awk '
        /^\tDLL Name: / { dll = toupper($3); sub(/\.DLL$/, "", dll); next }
        /^$/ { dll = "" }
        dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ { print dll, $NF }
        dll != "" && /<none>/ { print dll, "(by-ordinal)" }' <<<"$dump")
    [ -n "$imports" ] || fail "$name: no import table found"
    count=0
    while read -r dll function; do
        [ -n "$dll" ] || continue
        count=$((count + 1))
        case $dll in KERNEL32 | USER32 | ADVAPI32 | VERSION | MSVCRT) ;;
        *) fail "$name imports from $dll.dll ($function)" ;;
        esac
        if grep -Eq "$late" <<<"$function"; then
            fail "$name imports $function, which older Windows lacks"
        fi
        if ! awk -v dll="$dll" -v fn="$function" -v code="$code" '
                !/^#/ && NF >= 5 && toupper($1) == dll && $2 == fn && index($3, code) { found = 1 }
                END { exit !found }' "$list"; then
            fail "$name imports $dll!$function, not listed for it in allowed_imports.txt"
        fi
    done <<<"$imports"

    for field in MajorSubsystemVersion:4 MinorSubsystemVersion:0 MajorOSystemVersion:4 \
        MinorOSystemVersion:0; do
        key=${field%%:*}
        want=${field#*:}
        got=$(awk -v key="$key" '$1 == key { print $2 }' <<<"$dump")
        [ "$got" == "$want" ] || fail "$name: $key is ${got:-missing}, not $want"
    done
    echo "$name: $count imports checked"
done

[ $failures -eq 0 ] && echo "every import is on the floor"
exit $((failures > 0))

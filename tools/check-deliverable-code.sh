#!/usr/bin/env bash
# Fails when the deliverables' sources (shared code, the Windows platform
# pieces, the POSIX and Linux ones that Kvarsel and the system description
# use, and the public header) use the C++ library's threads, locks or
# containers, exceptions, run-time type information or thread_local. The
# Windows builds enforce part of this as well (-fno-exceptions -fno-rtti);
# this names the line. Not yet covered: the POSIX message box and the Linux
# mail hand-off (mailers/handoff/linux) with their helpers (cp1252,
# process), which use std::string.
set -euo pipefail
cd "$(dirname "$0")/.."
dirs=(smartcard/include smartcard/win smartcard/msvc sysdesc logcollect mailers/win
    mailers/handoff/win platform/win)
files=(smartcard/*.cpp smartcard/*.h smartcard/posix/*.cpp mailers/*.cpp mailers/*.h mailers/handoff/*.h
    platform/zone_once.cpp platform/zone_once.h
    platform/posix/{atomic,clock,dir_listing,dynlib,lock,notify,os_version,path_text}.cpp
    platform/posix/{registry,text_format,thread,version_info}.cpp
    platform/linux/{pcsc_library,program_file}.cpp)
for dir in "${dirs[@]}"; do
    while IFS= read -r f; do files+=("$f"); done < <(find "$dir" -name '*.cpp' -o -name '*.h')
done
# The public headers, but for the POSIX helpers' own.
while IFS= read -r f; do files+=("$f"); done < <(find platform/include -name '*.h' \
    ! -name process.h ! -name cp1252.h)
headers='mutex|shared_mutex|thread|condition_variable|future|atomic|set|map|unordered_set|unordered_map|vector|list|forward_list|deque|queue|stack|string|sstream|iostream|fstream|functional|memory|typeinfo|exception|stdexcept|algorithm'
# An empty throw() list means the function throws nothing: the header
# spells noexcept so for compilers before C++11.
pattern="^\s*#\s*include\s*<($headers)>|\b(try|catch|typeid|dynamic_cast|thread_local)\b|\bthrow\s*([^( ]|\(\s*[^) ]|$)|std::(string|vector|map|multiset|set|list|deque|mutex|thread|condition_variable|function|unique_ptr|shared_ptr|lock_guard|unique_lock)\b"
# Comment lines are left out.
if grep -nE "$pattern" "${files[@]}" | grep -vE '^[^:]+:[0-9]+:\s*//'; then
    echo "the deliverables' code uses the C++ library or language runtime (above)"
    exit 1
fi
echo "${#files[@]} deliverable sources without C++ library threads, containers, exceptions or RTTI"

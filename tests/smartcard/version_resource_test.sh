#!/usr/bin/env bash
# Kvarsel.dll's resources: a version resource with the kit's version
# (MAJOR.MINOR.PATCH.0) in Norwegian (Bokmal), language 1044, code page
# 1252; no manifest (RT_MANIFEST, which Windows XP's loader may refuse).
#   version_resource_test.sh Kvarsel.dll MAJOR.MINOR.PATCH
set -euo pipefail
resources=$(llvm-readobj --coff-resources "$1")
status=0
if grep -Eq 'Type: (MANIFEST|\(ID 24\))' <<<"$resources"; then
    echo "a manifest is embedded"
    status=1
fi
python3 - "$1" "$2" <<'PY' || status=1
import struct, sys
data = open(sys.argv[1], "rb").read()
want = [int(part) for part in sys.argv[2].split(".")] + [0]
at = data.find(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO
if at < 0:
    sys.exit("no version resource")
ms, ls, pms, pls = struct.unpack_from("<4I", data, at + 8)
got = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
product = [pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF]
text = ".".join(map(str, want)).encode("utf-16-le")
checks = {
    "file version %s" % got: got == want,
    "product version %s" % product: product == want,
    "string block 041404E4": "041404E4".encode("utf-16-le") in data,
    "FileVersion text": b"F\0i\0l\0e\0V\0e\0r\0s\0i\0o\0n\0\0\0" in data and text in data,
    "translation 0x0414, 1252": "Translation".encode("utf-16-le") in data
    and struct.pack("<HH", 0x0414, 1252) in data,
}
failed = [what for what, passed in checks.items() if not passed]
for what in failed:
    print("wrong:", what, "(want %s)" % ".".join(map(str, want)))
sys.exit(1 if failed else 0)
PY
grep -q 'Language: (ID 1044)' <<<"$resources" || { echo "no resource in language 1044"; status=1; }
[ $status -eq 0 ] && echo "version $2.0 in language 1044, no manifest"
exit $status

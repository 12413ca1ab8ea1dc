#!/usr/bin/env python3
"""Writes a folder into a zip archive the same way every time: entries in
sorted order, each with the time of SOURCE_DATE_EPOCH and the same
permissions, text files (.txt) with Windows line ends.
    release-zip.py ARCHIVE FOLDER"""
import os
import sys
import time
import zipfile


def main():
    archive, folder = sys.argv[1], sys.argv[2]
    stamp = time.gmtime(max(int(os.environ.get("SOURCE_DATE_EPOCH", "315532800")), 315532800))
    names = []
    for top, dirs, files in os.walk(folder):
        dirs.sort()
        names += [os.path.relpath(os.path.join(top, f), folder) for f in files]
    with zipfile.ZipFile(archive, "w") as z:
        for name in sorted(names):
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            if name.endswith(".txt"):
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            info = zipfile.ZipInfo(name.replace(os.sep, "/"), stamp[:6])
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            z.writestr(info, data, compresslevel=9)


if __name__ == "__main__":
    main()

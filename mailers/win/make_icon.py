#!/usr/bin/env python3
"""Writes the program's icon: a closed envelope, at 16x16 and 32x32 pixels
in 32-bit colour with alpha. Usage: make_icon.py OUTPUT.ico"""
import struct
import sys

PAPER = (0xF4, 0xF1, 0xEA, 0xFF)  # BGRA
INK = (0x6B, 0x3A, 0x1F, 0xFF)
CLEAR = (0, 0, 0, 0)


def pixel(x, y, size):
    top, bottom = size // 5, size - size // 5 - 1
    left, right = 1, size - 2
    if not (left <= x <= right and top <= y <= bottom):
        return CLEAR
    if x in (left, right) or y in (top, bottom):
        return INK
    # The flap: two lines from the upper corners meeting in the middle.
    width = right - left
    flap = top + (x - left if x - left <= width / 2 else right - x) * (bottom - top) * 0.6 / (width / 2)
    return INK if abs(y - flap) < 0.75 else PAPER


def image(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):  # bottom-up
        rows.append(b"".join(bytes(pixel(x, y, size)) for x in range(size)))
    mask_row = ((size + 31) // 32) * 4
    return header + b"".join(rows) + bytes(mask_row * size)


def icon(sizes):
    images = [image(s) for s in sizes]
    offset = 6 + 16 * len(sizes)
    out = struct.pack("<HHH", 0, 1, len(sizes))
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(icon([16, 32]))

#!/usr/bin/env python3
"""Writes resources/images/panels/swatchplus.png: the swatch panel's plus sign, an 8-bit grey
mask of 14 x 14 pixels (a cross two pixels thick, softened at its ends)."""
import os
import struct
import sys
import zlib


def grey_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def plus(size=14):
    rows = [[0] * size for _ in range(size)]
    for i in range(2, size - 2):
        for j in (6, 7):
            rows[i][j] = rows[j][i] = 255
    for j in (6, 7):
        for i in (2, size - 3):
            rows[i][j] = rows[j][i] = 160
    return rows


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")
    out = os.path.join(root, "panels", "swatchplus.png")
    grey_png(out, plus())
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the swatch panel's art into resources/images/panels/: swatchplus.png, the add item's
plus sign (an 8-bit grey mask of 14 x 14 pixels, a cross two pixels thick softened at its ends),
and the drop markers of a drag, swatchmarkgrid.png (3 x 22, between chips) and
swatchmarklist.png (216 x 3, between rows), in the accent blue."""
import os
import struct
import sys
import zlib


def grey_png(path, rows, colour_type=0, channels=1):
    height, width = len(rows), len(rows[0]) // channels
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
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


ACCENT = (70, 120, 190)


def marker(width, height):
    return [list(ACCENT + (255,)) * width for _ in range(height)]


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")
    out = os.path.join(root, "panels", "swatchplus.png")
    grey_png(out, plus())
    for name, (w, h) in (("swatchmarkgrid.png", (3, 22)), ("swatchmarklist.png", (216, 3))):
        grey_png(os.path.join(root, "panels", name), marker(w, h), 6, 4)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the toolbox panel's pin marks into resources/images/panels/: toolboxpinoff.png, a grey
outlined push pin shown while an object is not on the workbench, and toolboxpinon.png, the same
pin filled in the accent blue once it is pinned (16 x 16, straight alpha)."""
import os
import struct
import zlib

ACCENT = (70, 120, 190)
GREY = (130, 130, 130)


def rgba_png(path, rows):
    height, width = len(rows), len(rows[0]) // 4
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def pin(filled):
    size = 16
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    colour = ACCENT if filled else GREY
    # The head: a disc of radius 4 around (8, 5); the needle down to (8, 15).
    for y in range(size):
        for x in range(size):
            d = ((x + 0.5 - 8) ** 2 + (y + 0.5 - 5) ** 2) ** 0.5
            if d <= 4.5 and (filled or d >= 3.3):
                px[y][x] = colour + (255,)
    for y in range(9, 15):
        px[y][7] = colour + (255,)
        px[y][8] = colour + (200,)
    return [[c for p in row for c in p] for row in px]


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "resources", "images", "panels")
    rgba_png(os.path.join(out, "toolboxpinoff.png"), pin(False))
    rgba_png(os.path.join(out, "toolboxpinon.png"), pin(True))


if __name__ == "__main__":
    main()

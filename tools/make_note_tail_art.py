#!/usr/bin/env python3
"""Writes resources/images/notes/tail0.png .. tail7.png: the tails of note bubbles.

Each is 25 x 25, RGBA: a light wedge with a grey rim whose base lies on the bubble's
edge and whose point reaches out to where the tail points. Frames by edge and half: 0 and 1 the
left edge (lower, upper), 2 and 3 the top (left, right), 4 and 5 the right (lower, upper), 6 and 7
the bottom (left, right); the point of frames 3, 7, 0 and 4 lies at the far end of the picture.
"""
import os
import struct
import sys
import zlib

SIZE = 25
FILL, RIM = 250, 150

# (point, base start, base end) in picture coordinates, for the top edge's left-half frame;
# the others are mirrored and turned from it.
POINT = (0.5, 0.5)
BASE = ((6.0, 25.0), (20.0, 25.0))


def transform(frame, x, y):
    s = SIZE
    return {
        2: (x, y),
        3: (s - x, y),
        6: (x, s - y),
        7: (s - x, s - y),
        1: (y, x),
        0: (y, s - x),
        5: (s - y, x),
        4: (s - y, s - x),
    }[frame]


def inside(p, a, b, c):
    def side(p1, p2, p3):
        return (p1[0] - p3[0]) * (p2[1] - p3[1]) - (p2[0] - p3[0]) * (p1[1] - p3[1])
    d1, d2, d3 = side(p, a, b), side(p, b, c), side(p, c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def render(frame):
    tri = [transform(frame, *POINT), transform(frame, *BASE[0]), transform(frame, *BASE[1])]
    grey = [[FILL] * SIZE for _ in range(SIZE)]
    alpha = [[0] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            hits = 0
            for sy in range(4):
                for sx in range(4):
                    if inside((x + (sx + 0.5) / 4, y + (sy + 0.5) / 4), *tri):
                        hits += 1
            # Crisp: the widgets draw a picture's alpha as on or off.
            alpha[y][x] = 255 if hits >= 8 else 0
    # The rim: covered pixels beside uncovered ones, the diagonals too.
    for y in range(SIZE):
        for x in range(SIZE):
            if alpha[y][x] == 0:
                continue
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < SIZE and 0 <= ny < SIZE and alpha[ny][nx] == 0:
                        grey[y][x] = RIM
    return grey, alpha


def write_rgba(path, grey, alpha):
    raw = b"".join(
        b"\x00" + b"".join(bytes((g, g, g, a)) for g, a in zip(row, arow))
        for row, arow in zip(grey, alpha))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for frame in range(8):
        grey, alpha = render(frame)
        write_rgba(os.path.join(folder, "tail%d.png" % frame), grey, alpha)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/notes")

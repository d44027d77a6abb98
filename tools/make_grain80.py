#!/usr/bin/env python3
"""Writes resources/images/grain80.png: the paper grain a new painting starts with.

An 8-bit grey 256 x 256 image that tiles seamlessly: fibres of smoothed value noise over a fine
tooth, all from a fixed seed so the file is the same on every run.
"""
import struct
import sys
import zlib

SIDE = 256


def lcg(seed):
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield state / 0x7FFFFFFF


def value_noise(cells, rnd):
    grid = [[next(rnd) for _ in range(cells)] for _ in range(cells)]
    out = []
    for y in range(SIDE):
        gy = y * cells / SIDE
        y0 = int(gy) % cells
        y1 = (y0 + 1) % cells
        ty = gy - int(gy)
        ty = ty * ty * (3 - 2 * ty)
        row = []
        for x in range(SIDE):
            gx = x * cells / SIDE
            x0 = int(gx) % cells
            x1 = (x0 + 1) % cells
            tx = gx - int(gx)
            tx = tx * tx * (3 - 2 * tx)
            top = grid[y0][x0] + (grid[y0][x1] - grid[y0][x0]) * tx
            bottom = grid[y1][x0] + (grid[y1][x1] - grid[y1][x0]) * tx
            row.append(top + (bottom - top) * ty)
        out.append(row)
    return out


def main(path):
    rnd = lcg(80)
    layers = [(4, 0.35), (16, 0.3), (64, 0.2), (128, 0.15)]
    noise = [value_noise(cells, rnd) for cells, _ in layers]
    rows = []
    for y in range(SIDE):
        row = bytearray([0])  # filter: none
        for x in range(SIDE):
            v = sum(n[y][x] * w for n, (_, w) in zip(noise, layers))
            row.append(max(0, min(255, int(round(70 + v * 150)))))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIDE, SIDE, 8, 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/grain80.png")

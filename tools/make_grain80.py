#!/usr/bin/env python3
"""Writes resources/images/grain80.png: the paper grain a new painting starts with.

An 8-bit grey 256 x 256 image that tiles seamlessly: fibres of smoothed value noise over a fine
tooth, all from a fixed seed so the file is the same on every run.
"""
import sys

from grey_png import write_grey_png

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

    def grain(x, y):
        v = sum(n[y][x] * w for n, (_, w) in zip(noise, layers))
        return max(0, min(255, int(round(70 + v * 150))))

    write_grey_png(path, SIDE, [[grain(x, y) for x in range(SIDE)] for y in range(SIDE)])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/grain80.png")

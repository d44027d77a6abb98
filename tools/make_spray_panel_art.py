#!/usr/bin/env python3
"""Writes the spray variant panel's pip art into resources/images/floating/:

sprayshade.png, the 8-bit shading every pip's pie is multiplied by (a lit dome, brighter up and
to the left), and spraypie.png, the pie's own grey-and-alpha disc, whose alpha the pie keeps.
"""
import math
import os
import sys

from grey_png import write_grey_png

SIDE = 21


def coverage(x, y, radius):
    inside = 0
    for sy in range(4):
        for sx in range(4):
            px = x + (sx + 0.5) / 4 - SIDE / 2
            py = y + (sy + 0.5) / 4 - SIDE / 2
            inside += math.hypot(px, py) <= radius
    return round(inside * 255 / 16)


def shade(x, y):
    dx = (x + 0.5 - SIDE / 2) / (SIDE / 2)
    dy = (y + 0.5 - SIDE / 2) / (SIDE / 2)
    d = min(1.0, math.hypot(dx, dy))
    z = math.sqrt(1.0 - d * d)
    light = 0.55 + 0.45 * max(0.0, (-0.5 * dx - 0.5 * dy + 0.7 * z))
    return max(0, min(255, round(255 * light)))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write_grey_png(os.path.join(folder, "sprayshade.png"), SIDE,
                   [[shade(x, y) for x in range(SIDE)] for y in range(SIDE)])
    write_grey_png(os.path.join(folder, "spraypie.png"), SIDE,
                   [[0x9A] * SIDE for _ in range(SIDE)],
                   [[coverage(x, y, SIDE / 2 - 1) for x in range(SIDE)] for y in range(SIDE)])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/floating")

#!/usr/bin/env python3
"""Writes resources/images/rulercap.png: the cap at each end of a ruler.

A dark rounded tab, 24 pixels across the band and 8 along it, grey with anti-aliased alpha.
"""
import math
import sys

from grey_png import write_grey_png

WIDTH, HEIGHT, RADIUS = 24, 8, 3.5


def coverage(x, y):
    # Distance outside a rounded rectangle, sampled 4 x 4 times a pixel.
    inside = 0
    for sy in range(4):
        for sx in range(4):
            px = x + (sx + 0.5) / 4
            py = y + (sy + 0.5) / 4
            dx = max(RADIUS - px, px - (WIDTH - RADIUS), 0)
            dy = max(RADIUS - py, py - (HEIGHT - RADIUS), 0)
            inside += math.hypot(dx, dy) <= RADIUS
    return round(inside * 255 / 16)


def main(path):
    grey = [[0x48 + (16 if y < HEIGHT // 2 else 0) for _ in range(WIDTH)] for y in range(HEIGHT)]
    alpha = [[coverage(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    write_grey_png(path, WIDTH, grey, alpha)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/rulercap.png")

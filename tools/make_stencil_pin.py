#!/usr/bin/env python3
"""Writes resources/images/stencilpin.png: the pin a stencil turns about.

A round grey head with a lighter rim, and a needle slanting down to its tip at (4, 44), where
the pin point lies (the stencil places the picture so). Grey with anti-aliased alpha, 24 x 48.
"""
import math
import sys

from grey_png import write_grey_png

WIDTH, HEIGHT = 24, 48
HEAD_X, HEAD_Y, HEAD_R = 14.0, 10.0, 8.0
TIP_X, TIP_Y = 4.0, 44.0
NEEDLE_HALF = 1.1


def needle_distance(px, py):
    # Distance from the segment between the head's centre and the tip.
    vx, vy = TIP_X - HEAD_X, TIP_Y - HEAD_Y
    t = max(0.0, min(1.0, ((px - HEAD_X) * vx + (py - HEAD_Y) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - (HEAD_X + t * vx), py - (HEAD_Y + t * vy))


def sample(x, y):
    # 4 x 4 samples a pixel: coverage, and the head's share for its shade.
    head = needle = 0
    for sy in range(4):
        for sx in range(4):
            px = x + (sx + 0.5) / 4
            py = y + (sy + 0.5) / 4
            if math.hypot(px - HEAD_X, py - HEAD_Y) <= HEAD_R:
                head += 1
            elif needle_distance(px, py) <= NEEDLE_HALF:
                needle += 1
    return head, needle


def main(path):
    grey = [[0] * WIDTH for _ in range(HEIGHT)]
    alpha = [[0] * WIDTH for _ in range(HEIGHT)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            head, needle = sample(x, y)
            if head + needle == 0:
                continue
            rim = math.hypot(x + 0.5 - HEAD_X, y + 0.5 - HEAD_Y) > HEAD_R - 2.0
            shade = (0xB0 if rim else 0x58) if head >= needle else 0x30
            grey[y][x] = shade
            alpha[y][x] = round((head + needle) * 255 / 16)
    write_grey_png(path, WIDTH, grey, alpha)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/stencilpin.png")

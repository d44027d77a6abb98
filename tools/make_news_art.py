#!/usr/bin/env python3
"""Writes the news pane's badge into resources/images/news/newsbadge.png: a 20 x 20 RGBA
rosette (an orange disc with a white star) that marks a news line about the program's mascot,
drawn from distance functions, four samples a pixel on each axis."""
import math
import os

from make_control_skins import write_rgba_png

OUT = os.path.join(os.path.dirname(__file__), "..", "resources", "images", "news")
SIZE = 20


def star(px, py, cx, cy, outer, inner):
    # Inside a five-pointed star: the radius at the point's angle, between the tips and the
    # notches, compared with its distance from the centre.
    a = math.atan2(py - cy, px - cx) + math.pi / 2
    sector = (a % (2 * math.pi / 5)) / (2 * math.pi / 5)
    t = abs(sector - 0.5) * 2
    radius = inner + (outer - inner) * t
    return math.hypot(px - cx, py - cy) <= radius


def pixel(x, y):
    disc = 0
    white = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            if math.hypot(px - SIZE / 2, py - SIZE / 2) <= SIZE / 2 - 0.5:
                disc += 1
                if star(px, py, SIZE / 2, SIZE / 2 + 0.5, 7.0, 3.0):
                    white += 1
    if disc == 0:
        return (0, 0, 0, 0)
    a = disc / 16
    w = white / disc
    r = round(232 * (1 - w) + 255 * w)
    g = round(118 * (1 - w) + 255 * w)
    b = round(28 * (1 - w) + 255 * w)
    return (r, g, b, round(255 * a))


def main():
    os.makedirs(OUT, exist_ok=True)
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    write_rgba_png(os.path.join(OUT, "newsbadge.png"), SIZE, rows)


if __name__ == "__main__":
    main()

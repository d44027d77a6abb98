#!/usr/bin/env python3
"""Writes resources/images/script/*.png: the icons of the record and playback strips.

Each is a 16 x 16 8-bit grey mask that the strip tints: record (a disc), stop (a square), play
(a triangle pointing right), pause (two bars) and resume (a bar and a triangle). Edges are
anti-aliased by 4 x 4 sampling.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from grey_png import write_grey_png  # noqa: E402

SIZE = 16


def disc(x, y):
    return math.hypot(x - 8.0, y - 8.0) <= 5.5


def square(x, y):
    return 3.0 <= x <= 13.0 and 3.0 <= y <= 13.0


def triangle(x, y, left=4.0):
    # Points (left, 2.5), (left, 13.5), (13.5, 8).
    if x < left or x > 13.5:
        return False
    half = 5.5 * (13.5 - x) / (13.5 - left)
    return abs(y - 8.0) <= half


def pause(x, y):
    return 3.0 <= y <= 13.0 and (4.0 <= x <= 6.75 or 9.25 <= x <= 12.0)


def resume(x, y):
    return (3.0 <= y <= 13.0 and 2.5 <= x <= 4.5) or triangle(x, y, 6.0)


def render(shape):
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            hits = sum(
                1
                for sy in range(4)
                for sx in range(4)
                if shape(px + (sx + 0.5) / 4, py + (sy + 0.5) / 4))
            row.append(round(255 * hits / 16))
        rows.append(row)
    return rows


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images",
                       "script")
    os.makedirs(out, exist_ok=True)
    for name, shape in (("record", disc), ("stop", square), ("play", triangle), ("pause", pause),
                        ("resume", resume)):
        write_grey_png(os.path.join(out, name + ".png"), SIZE, render(shape))


if __name__ == "__main__":
    main()

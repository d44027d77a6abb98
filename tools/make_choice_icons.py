#!/usr/bin/env python3
"""Writes the icons of the tool settings' choice rows into resources/images/choices/.

The selection tool's kinds (image list 105005) and ways of combining (105016), and the fill
tool's gradient shapes (150111): rows of five or six choices whose names do not fit the panel's
width, so each entry shows a 16 x 16 pictogram and names itself in its tool tip. Everything comes
from fixed shapes, so the files are the same on every run.
Usage: make_choice_icons.py <output folder>
"""
import math
import os
import sys

from make_control_skins import write_rgba_png
from make_pod_art import bar, box, canvas, disc, plot
from make_tool_icons import polygon

SIZE = 16
INK = (40, 44, 56)
FILL = (84, 124, 186)
LIGHT = (236, 240, 246)


def dashed(points, closed=True, dash=2.2, gap=1.6, width=1.4):
    """A dashed outline through the points, as one shape."""
    pieces = []
    ends = points + [points[0]] if closed else points
    on, left = True, dash
    for (x0, y0), (x1, y1) in zip(ends, ends[1:]):
        length = math.hypot(x1 - x0, y1 - y0)
        t = 0.0
        while t < length:
            step = min(left, length - t)
            if on:
                a, b = t / length, (t + step) / length
                pieces.append(bar(x0 + (x1 - x0) * a, y0 + (y1 - y0) * a,
                                  x0 + (x1 - x0) * b, y0 + (y1 - y0) * b, width))
            t += step
            left -= step
            if left <= 1e-9:
                on = not on
                left = dash if on else gap
    return lambda x, y: any(p(x, y) for p in pieces)


def ellipse_points(cx, cy, rx, ry, n=28):
    return [(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n))
            for i in range(n)]


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def outline(x0, y0, x1, y1, width=1.2):
    return union(bar(x0, y0, x1, y0, width), bar(x1, y0, x1, y1, width),
                 bar(x1, y1, x0, y1, width), bar(x0, y1, x0, y0, width))


# The two squares the combine icons overlap: the selection there, the new shape here.
OLD = box(1.5, 1.5, 10.5, 10.5)
NEW = box(5.5, 5.5, 14.5, 14.5)
OLD_EDGE = outline(1.5, 1.5, 10.5, 10.5)
NEW_EDGE = outline(5.5, 5.5, 14.5, 14.5)


def star(cx, cy, outer, inner, spikes=4):
    pts = []
    for i in range(spikes * 2):
        r = outer if i % 2 == 0 else inner
        a = math.pi * i / spikes - math.pi / 2
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


SELECTION_MODES = [
    ("selectrect", [(dashed([(2, 3), (14, 3), (14, 13), (2, 13)]), INK)]),
    ("selectellipse", [(dashed(ellipse_points(8, 8, 6.5, 5)), INK)]),
    ("selectpolygon", [(dashed([(2, 12), (5, 2.5), (13.5, 4), (11, 13.5)]), INK)]),
    ("selectlasso", [(dashed([(4, 3), (9, 2), (13.5, 4), (13, 8), (9, 9.5), (5, 8.5), (2.5, 6)]),
                      INK), (bar(5, 8.5, 4, 12, 1.4), INK), (disc(3.6, 13.2, 1.6), INK)]),
    ("selectwand", [(bar(2.5, 14, 10, 6.5, 2.2), INK), (star(11.5, 4.5, 4.5, 1.3), (214, 160, 30))]),
    ("selectbrush", [(disc(5.5, 11, 4), (FILL[0], FILL[1], FILL[2])),
                     (bar(8, 8.5, 14, 2, 2.4), (170, 118, 64)), (bar(6.8, 9.7, 8.6, 7.9, 3.2), INK)]),
]

COMBINE_MODES = [
    ("combinereplace", [(NEW, FILL), (NEW_EDGE, INK)]),
    ("combineadd", [(union(OLD, NEW), FILL), (OLD_EDGE, INK), (NEW_EDGE, INK)]),
    ("combinesubtract", [(minus(OLD, NEW), FILL), (OLD_EDGE, INK), (NEW_EDGE, INK)]),
    ("combinedifference", [(minus(union(OLD, NEW), both(OLD, NEW)), FILL), (OLD_EDGE, INK),
                           (NEW_EDGE, INK)]),
    ("combineintersect", [(both(OLD, NEW), FILL), (OLD_EDGE, INK), (NEW_EDGE, INK)]),
]


def ramp(value):
    """Ink at 0, light at 1."""
    return tuple(round(INK[i] + (LIGHT[i] - INK[i]) * value) for i in range(3))


def gradient_icon(value_at):
    """A framed square whose pixels take the ramp's colour at `value_at(x, y)` (0 to 1)."""
    rows = canvas(SIZE, SIZE)
    for y in range(1, SIZE - 1):
        for x in range(1, SIZE - 1):
            v = max(0.0, min(1.0, value_at(x + 0.5, y + 0.5)))
            rows[y][x] = ramp(v) + (255,)
    plot(rows, outline(1, 1, 15, 15, 1.0), INK)
    return rows


GRADIENT_SHAPES = [
    ("gradientlinear", lambda x, y: (x - 1) / 14),
    ("gradientradial", lambda x, y: math.hypot(x - 8, y - 8) / 8),
    ("gradientangle", lambda x, y: (math.atan2(y - 8, x - 8) + math.pi) / (2 * math.pi)),
    ("gradientreflected", lambda x, y: abs(x - 8) / 7),
    ("gradientdiamond", lambda x, y: (abs(x - 8) + abs(y - 8)) / 8),
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/images/choices"
    os.makedirs(out, exist_ok=True)
    for name, shapes in SELECTION_MODES + COMBINE_MODES:
        rows = canvas(SIZE, SIZE)
        for shape, colour in shapes:
            plot(rows, shape, colour)
        write_rgba_png(os.path.join(out, name + ".png"), SIZE, rows)
    for name, value_at in GRADIENT_SHAPES:
        write_rgba_png(os.path.join(out, name + ".png"), SIZE, gradient_icon(value_at))


if __name__ == "__main__":
    main()

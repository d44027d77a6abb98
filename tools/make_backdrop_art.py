#!/usr/bin/env python3
"""Writes the main window's pictures into resources/images/backdrop/.

The footprint (white, its shape in the alpha, tinted by the program at each step), the five
colour images the footprints take their tint from, the transform overlay's two handles (a
corner square and an edge disc), the clone brush's marker and the five symbols of the notice pop-up. Everything comes from
fixed shapes, so the files are the same on every run.
Usage: make_backdrop_art.py <output folder>
"""
import math
import os
import sys

from make_control_skins import write_rgba_png
from make_pod_art import bar, box, canvas, disc, plot, ring


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def any_of(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def footprint():
    """A bare left-or-right foot, pointing up: sole, heel and five toes."""
    rows = canvas(24, 40)
    white = (255, 255, 255)
    plot(rows, any_of(ellipse(12, 22, 7.0, 10.5), ellipse(12.5, 33, 5.5, 5.5)), white)
    for cx, cy, r in ((7.0, 8.5, 2.6), (11.0, 6.8, 2.2), (14.6, 7.2, 1.9), (17.6, 8.8, 1.6),
                      (19.8, 11.2, 1.4)):
        plot(rows, disc(cx, cy, r), white)
    return rows


def colour_image(index):
    """64 x 48 pictures of soft colour fields: the feet change colour as they cross them."""
    w, h = 64, 48
    palettes = [
        ((214, 72, 54), (240, 190, 60), (70, 130, 200)),
        ((40, 150, 110), (120, 200, 90), (230, 230, 120)),
        ((120, 70, 170), (220, 90, 150), (250, 180, 120)),
        ((30, 90, 160), (60, 180, 210), (210, 240, 250)),
        ((150, 90, 40), (210, 160, 90), (90, 60, 40)),
    ]
    a, b, c = palettes[index]
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            u, v = x / (w - 1), y / (h - 1)
            wave = 0.5 + 0.5 * math.sin(6.0 * u + 4.0 * v + index)
            px = []
            for i in range(3):
                top = a[i] * (1 - u) + b[i] * u
                px.append(round(top * (1 - v * wave) + c[i] * v * wave))
            row.append(tuple(px) + (255,))
        rows.append(row)
    return rows


def corner_handle():
    """An 11 x 11 square handle: a dark rim around a light face."""
    rows = canvas(11, 11)
    plot(rows, box(0.5, 0.5, 10.5, 10.5), (40, 44, 52))
    plot(rows, box(2.0, 2.0, 9.0, 9.0), (250, 250, 250))
    return rows


def edge_handle():
    """A 9 x 9 round handle for the middle of an edge."""
    rows = canvas(9, 9)
    plot(rows, disc(4.5, 4.5, 4.3), (40, 44, 52))
    plot(rows, disc(4.5, 4.5, 2.9), (250, 250, 250))
    return rows


def clone_marker():
    """A 31 x 31 ring with a cross: where the clone brush takes its paint from."""
    rows = canvas(31, 31)
    dark, light = (30, 30, 30), (255, 255, 255)
    plot(rows, ring(15.5, 15.5, 11.0, 3.4), dark)
    plot(rows, ring(15.5, 15.5, 11.0, 1.4), light)
    for x0, y0, x1, y1 in ((15.5, 1, 15.5, 10), (15.5, 21, 15.5, 30), (1, 15.5, 10, 15.5),
                           (21, 15.5, 30, 15.5)):
        plot(rows, bar(x0, y0, x1, y1, 3.0), dark)
        plot(rows, bar(x0, y0, x1, y1, 1.2), light)
    return rows


def notice_symbol(kind):
    """24 x 24 symbols: hidden layer, painting paused, tool refused, a warning, a lock."""
    rows = canvas(24, 24)
    ink = (245, 245, 245)
    warn = (250, 196, 64)
    if kind == 0:
        plot(rows, any_of(ellipse(12, 12, 10, 5.5)), ink)
        plot(rows, ellipse(12, 12, 7.5, 3.8), (0, 0, 0))
        plot(rows, disc(12, 12, 2.6), ink)
        plot(rows, bar(4, 20, 20, 4, 2.4), warn)
    elif kind == 1:
        plot(rows, ring(12, 12, 9.5, 2.0), ink)
        plot(rows, box(8.5, 7, 10.5, 17), ink)
        plot(rows, box(13.5, 7, 15.5, 17), ink)
    elif kind == 2:
        plot(rows, ring(12, 12, 9.5, 2.4), warn)
        plot(rows, bar(5.5, 18.5, 18.5, 5.5, 2.4), warn)
    elif kind == 3:
        plot(rows, bar(12, 3, 3, 20, 2.2), warn)
        plot(rows, bar(12, 3, 21, 20, 2.2), warn)
        plot(rows, bar(3, 20, 21, 20, 2.2), warn)
        plot(rows, box(11, 8, 13, 15), ink)
        plot(rows, disc(12, 17.5, 1.2), ink)
    else:
        plot(rows, ring(12, 9, 5, 2.0), ink)
        plot(rows, box(5, 10, 19, 21), ink)
        plot(rows, disc(12, 15, 1.8), (0, 0, 0))
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/images/backdrop"
    os.makedirs(out, exist_ok=True)
    foot = footprint()
    write_rgba_png(os.path.join(out, "foot.png"), len(foot[0]), foot)
    for i in range(5):
        rows = colour_image(i)
        write_rgba_png(os.path.join(out, "footcolours%d.png" % (i + 1)), len(rows[0]), rows)
    for name, rows in (("handlecorner.png", corner_handle()), ("handleedge.png", edge_handle()),
                       ("clonemarker.png", clone_marker())):
        write_rgba_png(os.path.join(out, name), len(rows[0]), rows)
    for i in range(5):
        rows = notice_symbol(i)
        write_rgba_png(os.path.join(out, "notice%d.png" % i), len(rows[0]), rows)


if __name__ == "__main__":
    main()

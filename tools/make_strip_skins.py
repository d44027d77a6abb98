#!/usr/bin/env python3
"""Writes the scroll bar's, slider's and tab strip's skins into resources/images/controls/.

The scroll track (a sunken groove kept at its ends when stretched down the bar), its thumb (a
raised face like the push buttons'), the arrow marks, the slider's groove and the light fill
that the slider tints, its thumb, the font size menu's mark (8-bit) and the two tab faces: the current one light, the others a step darker.
Drawn from fixed shapes, so every run writes the same files. Usage: make_strip_skins.py <folder>
"""
import os
import sys

from grey_png import write_grey_png
from make_control_skins import button_skin, coverage, mix, write_rgba_png


def groove(w, h, face, rim):
    """A sunken channel: darker along its top and left, rounded by a third of the short side."""
    radius = min(w, h) / 3
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            outer = coverage(x, y, w, h, radius)
            inner = coverage(x - 1, y - 1, w - 2, h - 2, max(radius - 1, 1))
            shade = 0.18 if (x <= 1 or y <= 1) else 0.0
            colour = mix(rim, mix(face, (0, 0, 0), shade), inner)
            row.append(colour + (round(255 * outer),))
        rows.append(row)
    return rows


def arrow(w, h, up, colour):
    """A solid triangle filling the box, its point up or down, edges smoothed 4 x 4."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            inside = 0
            for sy in range(4):
                for sx in range(4):
                    px = x + (sx + 0.5) / 4
                    py = y + (sy + 0.5) / 4
                    t = py / h if up else 1 - py / h
                    half = t * w / 2
                    if abs(px - w / 2) <= half:
                        inside += 1
            row.append(colour + (round(255 * inside / 16),))
        rows.append(row)
    return rows


def menu_mark(side):
    """8-bit: a small triangle pointing down in the middle of the icon square."""
    tri = arrow(8, 5, False, (0, 0, 0))
    rows = [[0] * side for _ in range(side)]
    for y in range(5):
        for x in range(8):
            rows[6 + y][4 + x] = tri[y][x][3]
    return rows


def tab_face(w, h, top, bottom, rim):
    """A tab: the top corners rounded, the bottom edge open so it meets the page below."""
    rows = button_skin(w, h + 8, top, bottom, rim)[:h]
    return rows


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rim = (96, 98, 104)
    write_rgba_png(os.path.join(out, "scrolltrack.png"), 16, groove(16, 60, (200, 202, 206), rim))
    write_rgba_png(os.path.join(out, "scrollthumb.png"), 16,
                   button_skin(16, 40, (246, 246, 242), (200, 200, 194), rim))
    write_rgba_png(os.path.join(out, "arrowup.png"), 8, arrow(8, 5, True, (64, 66, 72)))
    write_rgba_png(os.path.join(out, "arrowdown.png"), 8, arrow(8, 5, False, (64, 66, 72)))
    write_rgba_png(os.path.join(out, "slidertrack.png"), 30, groove(30, 8, (150, 154, 160), rim))
    write_rgba_png(os.path.join(out, "sliderfill.png"), 30,
                   groove(30, 8, (244, 244, 240), (150, 152, 156)))
    write_rgba_png(os.path.join(out, "sliderthumb.png"), 12,
                   button_skin(12, 20, (250, 250, 248), (210, 210, 206), rim))
    write_grey_png(os.path.join(out, "menumark.png"), 16, menu_mark(16))
    write_rgba_png(os.path.join(out, "tabcurrent.png"), 30,
                   tab_face(30, 28, (252, 252, 250), (232, 234, 236), rim))
    write_rgba_png(os.path.join(out, "tabother.png"), 30,
                   tab_face(30, 28, (212, 214, 218), (186, 190, 196), rim))


if __name__ == "__main__":
    main()

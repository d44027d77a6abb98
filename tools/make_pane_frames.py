#!/usr/bin/env python3
"""Writes the panes' frame images into resources/images/panes/.

frame.png (130011): the frame of every pane, a light rounded panel with a one-pixel rim and a
faint shade towards the bottom; popupframe.png (130012): the frame of a pop-up, rounder, with a
darker rim that sets it off from the pane it came from. Both are drawn with nine slices in mind:
corners 12 pixels, the middle a flat stretch. close.png: the close box of the title bars, a muted
disc with a light cross, drawn under full opacity so the button brightens under the pointer. Usage: make_pane_frames.py <output folder>
"""
import os
import sys

from make_control_skins import coverage, mix, write_rgba_png
from make_pod_art import bar, disc, icon


def frame(size, radius, rim, top, bottom):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            outer = coverage(x, y, size, size, radius)
            inner = coverage(x - 1, y - 1, size - 2, size - 2, radius - 1)
            face = mix(top, bottom, y / (size - 1))
            colour = mix(rim, face, inner)
            row.append(colour + (round(255 * outer),))
        rows.append(row)
    return rows


def close_box():
    light = (0xF6, 0xF4, 0xF0)
    return icon([(disc(7, 7, 6.4), (0x6A, 0x70, 0x7C)), (bar(4.4, 4.4, 9.6, 9.6, 1.6), light),
                 (bar(9.6, 4.4, 4.4, 9.6, 1.6), light)], size=14)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write_rgba_png(os.path.join(folder, "frame.png"), 36,
                   frame(36, 7.0, (0x6A, 0x70, 0x7C), (0xF4, 0xF2, 0xEE), (0xE2, 0xDF, 0xD8)))
    write_rgba_png(os.path.join(folder, "popupframe.png"), 36,
                   frame(36, 11.0, (0x30, 0x38, 0x48), (0xFA, 0xF8, 0xF4), (0xE8, 0xE6, 0xE0)))
    write_rgba_png(os.path.join(folder, "close.png"), 14, close_box())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/panes")

#!/usr/bin/env python3
"""Writes the preset icon creator's images into resources/images/presets/.

iconframe.png (128301): a 200 x 150 frame, a dark rounded panel with a light rim, whose window
14, 44, 56 and 16 pixels in from the left, top, right and bottom edges is clear (the painting
shows through and presses pass), with a thin light line around the window; iconmask.png
(128305): the 130 x 90 alpha mask the captured icon takes, a rounded rectangle with soft edges.
Usage: make_icon_creator_art.py <output folder>
"""
import os
import sys

from make_control_skins import coverage, mix, write_rgba_png

W, H = 200, 150
LEFT, TOP, RIGHT, BOTTOM = 14, 44, 56, 16


def frame():
    rows = []
    wx0, wy0, wx1, wy1 = LEFT, TOP, W - RIGHT, H - BOTTOM
    for y in range(H):
        row = []
        for x in range(W):
            outer = coverage(x, y, W, H, 10.0)
            inner = coverage(x - 1, y - 1, W - 2, H - 2, 9.0)
            face = mix((0x4A, 0x52, 0x60), (0x30, 0x36, 0x42), y / (H - 1))
            colour = mix((0xC8, 0xCE, 0xD8), face, inner)
            alpha = round(255 * outer)
            if wx0 <= x < wx1 and wy0 <= y < wy1:
                alpha = 0
            elif wx0 - 1 <= x <= wx1 and wy0 - 1 <= y <= wy1:
                colour = (0xF0, 0xF2, 0xF6)
            row.append(colour + (alpha,))
        rows.append(row)
    return rows


def mask():
    w, h = W - LEFT - RIGHT, H - TOP - BOTTOM
    return [[(255, 255, 255, round(255 * coverage(x, y, w, h, 12.0))) for x in range(w)]
            for y in range(h)]


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write_rgba_png(os.path.join(folder, "iconframe.png"), W, frame())
    write_rgba_png(os.path.join(folder, "iconmask.png"), W - LEFT - RIGHT, mask())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/presets")

#!/usr/bin/env python3
"""Writes the splash image (128701) into resources/images/splash.png.

A 480 x 270 rounded card: a warm paper face shading to a deeper tone at the foot, a one-pixel
rim, and three broad brush strokes of wet paint across its upper half, each thinning at its ends
as a loaded brush does. The title and status lines are drawn over its lower band by the splash
tree's text widgets. Usage: make_splash.py <output file>
"""
import math
import os
import sys

from make_control_skins import coverage, mix, write_rgba_png

WIDTH, HEIGHT = 480, 270


def stroke_cover(x, y, x0, x1, centre, amplitude, width):
    """How much of the pixel a sinuous stroke from x0 to x1 covers: 0 to 1."""
    if x < x0 or x > x1:
        return 0.0
    t = (x - x0) / (x1 - x0)
    middle = centre + amplitude * math.sin(t * math.pi * 1.6)
    half = width * 0.5 * math.sin(t * math.pi) ** 0.6
    distance = abs(y + 0.5 - middle)
    return max(0.0, min(1.0, half - distance + 0.5))


def main(path):
    strokes = [
        (40, 440, 70, 14, 34, (0xC2, 0x4B, 0x2E)),
        (70, 420, 112, -10, 26, (0x2E, 0x6A, 0x9E)),
        (110, 400, 150, 8, 20, (0xE3, 0xB0, 0x3A)),
    ]
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            outer = coverage(x, y, WIDTH, HEIGHT, 18.0)
            inner = coverage(x - 1, y - 1, WIDTH - 2, HEIGHT - 2, 17.0)
            face = mix((0xF6, 0xF0, 0xE4), (0xE4, 0xD8, 0xC4), y / (HEIGHT - 1))
            for x0, x1, centre, amplitude, width, paint in strokes:
                cover = stroke_cover(x, y, x0, x1, centre, amplitude, width)
                if cover > 0:
                    face = mix(face, paint, 0.92 * cover)
            colour = mix((0x5A, 0x50, 0x44), face, inner)
            row.append(colour + (round(255 * outer),))
        rows.append(row)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_rgba_png(path, WIDTH, rows)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/splash.png")

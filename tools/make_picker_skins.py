#!/usr/bin/env python3
"""Writes the precise colour pane's field skins into resources/images/pickers/.

The field and the strip take their shape from fieldskin.png (32-bit): the pane stretches it over
both, keeping its corners, and then paints the colours into them keeping each pixel's alpha, so
only the alpha of the skin shows: a rectangle rounded by a third of its side, soft at the edge.
Its colour is the pane's backdrop grey, which is what a pixel shows before the first painting.
fieldmask.png (8-bit) is the same shape as coverage, for drawing that wants the shape alone.
Drawn from fixed shapes, so every run writes the same files. Usage: make_picker_skins.py <folder>
"""
import os
import sys

from grey_png import write_grey_png
from make_control_skins import coverage, write_rgba_png

SIDE = 18  # corners of a third: 6 pixels, which a 20-pixel strip still holds twice


def field_shape(side):
    radius = side / 3
    return [[coverage(x, y, side, side, radius) for x in range(side)] for y in range(side)]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    shape = field_shape(SIDE)
    grey = (226, 222, 214)
    write_rgba_png(os.path.join(out, "fieldskin.png"), SIDE,
                   [[grey + (round(255 * a),) for a in row] for row in shape])
    write_grey_png(os.path.join(out, "fieldmask.png"), SIDE,
                   [[round(255 * a) for a in row] for row in shape])


if __name__ == "__main__":
    main()

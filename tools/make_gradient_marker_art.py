#!/usr/bin/env python3
"""Writes the gradient editor's marker masks to resources/images/gradients/.

A point marker is 11 x 22: a box with a tip at each end, so the same mask serves the colour bar
below the preview and the alpha bar above it (the inner swatch moves to the mirrored place).
A midpoint marker is 9 x 18: an upright lozenge. Three frames each: 0 selected (a solid rim two
pixels wide), 1 an unselected colour point (a one-pixel rim), 2 an unselected alpha point or
midpoint (a one-pixel rim, lighter). The inside is covered too, faintly: a press hits a marker
only where its mask is not empty. 8-bit grey masks.
"""
import sys

from grey_png import write_grey_png


def inside_point(x, y, w, h, tip):
    # Box between the tips; each tip narrows to the centre column.
    cx = (w - 1) / 2.0
    if y < tip:
        return abs(x - cx) <= (y + 1) * (w / 2.0) / tip
    if y >= h - tip:
        return abs(x - cx) <= (h - y) * (w / 2.0) / tip
    return True


def inside_lozenge(x, y, w, h):
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    return abs(x - cx) / (w / 2.0) + abs(y - cy) / (h / 2.0) <= 1.0


def mask(w, h, inside, rim, level, fill):
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            if not inside(x, y):
                row.append(0)
                continue
            edge = any(not inside(x + dx, y + dy) or not (0 <= x + dx < w and 0 <= y + dy < h)
                       for dx in range(-rim, rim + 1) for dy in range(-rim, rim + 1))
            row.append(level if edge else fill)
        rows.append(row)
    return rows


def main(folder):
    looks = [(2, 255, 90), (1, 230, 40), (1, 150, 30)]
    for frame, (rim, level, fill) in enumerate(looks):
        point = mask(11, 22, lambda x, y: inside_point(x, y, 11, 22, 5), rim, level, fill)
        write_grey_png(f"{folder}/pointmarker{frame}.png", 11, point)
        middle = mask(9, 18, lambda x, y: inside_lozenge(x, y, 9, 18), rim, level, fill)
        write_grey_png(f"{folder}/midpointmarker{frame}.png", 9, middle)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/gradients")

#!/usr/bin/env python3
"""Writes the art of the program's sample sticker sheets into resources/stickers/: for each sheet
a folder of PNG slot images (colour with alpha, and 8-bit relief, shine and metal planes) and a
.sheet file listing them, which the build's sheet writer (kv_stickersheets) turns into .stk files.

Every shape is drawn here from its outline, four by four samples a pixel, so the files are the
same on every run. Each sheet keeps a fixed id: the library knows a sheet by it, and a rebuilt
program must not make its sheets look new.
"""
import math
import os
import sys

from grey_png import write_grey_png
from make_control_skins import write_rgba_png

CELL = 64
COLUMNS = 3
ROWS = 2
SAMPLES = 4


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def render(shape):
    """Samples `shape(x, y)` over a cell in -1..1 units; it answers None outside, else a dict
    of 0..1 values: r, g, b, a and relief, shine, metal. Colour is the coverage-weighted mean
    of the samples inside; the planes are plain means with 0 outside."""
    colour, planes = [], {"relief": [], "shine": [], "metal": []}
    for py in range(CELL):
        crow, prow = [], {k: [] for k in planes}
        for px in range(CELL):
            acc = {"r": 0.0, "g": 0.0, "b": 0.0, "a": 0.0, "relief": 0.0, "shine": 0.0, "metal": 0.0}
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = ((px + (sx + 0.5) / SAMPLES) / CELL) * 2.0 - 1.0
                    y = ((py + (sy + 0.5) / SAMPLES) / CELL) * 2.0 - 1.0
                    s = shape(x, y)
                    if s is None:
                        continue
                    hits += 1
                    w = s["a"]
                    for k in "rgb":
                        acc[k] += s[k] * w
                    acc["a"] += w
                    for k in planes:
                        acc[k] += s.get(k, 0.0)
            n = SAMPLES * SAMPLES
            a = acc["a"] / n
            if acc["a"] > 0:
                rgb = tuple(int(round(255 * clamp(acc[k] / acc["a"]))) for k in "rgb")
            else:
                rgb = (0, 0, 0)
            crow.append(rgb + (int(round(255 * clamp(a))),))
            for k in planes:
                prow[k].append(int(round(255 * clamp(acc[k] / n))))
        colour.append(crow)
        for k in planes:
            planes[k].append(prow[k])
    return colour, planes


def rotate(x, y, degrees):
    t = math.radians(degrees)
    c, s = math.cos(t), math.sin(t)
    return x * c + y * s, -x * s + y * c


def leaf(rgb, angle):
    def shape(x, y):
        u, v = rotate(x, y, angle)  # u runs from the stem (-1) to the tip (+1)
        u *= 1.12
        stem = -1.08 < u < -0.72 and abs(v) < 0.035
        if -0.8 <= u <= 1.0:
            t = (u + 0.8) / 1.8
            half = 0.46 * math.sin(math.pi * t) ** 0.8 * (1.0 - 0.25 * t)
        else:
            half = 0.0
        if abs(v) >= half and not stem:
            return None
        if stem:
            return {"r": rgb[0] * 0.6, "g": rgb[1] * 0.6, "b": rgb[2] * 0.6, "a": 1.0, "relief": 0.3}
        across = abs(v) / half
        # Side veins leave the midrib towards the tip.
        vein = abs(v) < 0.03 or abs(((u - abs(v) * 0.9) * 6.0) % 1.0 - 0.5) < 0.06 and across < 0.8
        light = 1.0 - 0.35 * across
        dark = 0.7 if vein else 1.0
        return {"r": rgb[0] * light * dark, "g": rgb[1] * light * dark, "b": rgb[2] * light * dark,
                "a": 1.0, "relief": (1.0 - across * across) * (0.55 if vein else 0.8),
                "shine": 0.3}
    return shape


def star_outline(points, outer, inner, spin):
    out = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        t = math.radians(spin - 90 + i * 180.0 / points)
        out.append((r * math.cos(t), r * math.sin(t)))
    return out


def inside_polygon(x, y, poly):
    inside = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def edge_distance(x, y, poly):
    best = 1e9
    for i in range(len(poly)):
        ax, ay = poly[i - 1]
        bx, by = poly[i]
        dx, dy = bx - ax, by - ay
        t = clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy))
        best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
    return best


def star(rgb, metal, points, spin):
    poly = star_outline(points, 0.94, 0.42, spin)

    def shape(x, y):
        if not inside_polygon(x, y, poly):
            return None
        ridge = clamp(edge_distance(x, y, poly) / 0.22)
        # Facets: each arm is lit on one side of its spine.
        t = (math.degrees(math.atan2(y, x)) + 90 - spin) % (360.0 / points) / (360.0 / points)
        facet = 0.85 if t < 0.5 else 1.0
        return {"r": rgb[0] * facet, "g": rgb[1] * facet, "b": rgb[2] * facet, "a": 1.0,
                "relief": ridge, "shine": 0.5 + 0.5 * metal, "metal": metal}
    return shape


def drop(rgb, lean):
    def shape(x, y):
        x, y = rotate(x, y, lean)
        y = y * 1.08 + 0.02
        if not -1.0 < y < 1.0:
            return None
        half = 0.66 * math.sqrt(1.0 - y * y) * ((y + 1.0) / 2.0) ** 0.75
        if abs(x) >= half:
            return None
        # Distance from the rim, 0 at the edge and 1 on the drop's spine.
        body = 1.0 - abs(x) / half
        spot = math.hypot(x + 0.16, y - 0.18)
        glare = clamp(1.0 - spot / 0.14)
        a = 0.55 + 0.4 * (1.0 - body) + 0.4 * glare
        mix = glare * 0.9
        return {"r": rgb[0] * (1 - mix) + mix, "g": rgb[1] * (1 - mix) + mix,
                "b": rgb[2] * (1 - mix) + mix, "a": clamp(a),
                "relief": math.sqrt(body), "shine": clamp(0.35 + glare)}
    return shape


SHEETS = [
    ("Leaves", "6c0a5e2f91b34d7e8f1a2b3c4d5e6f70", 1, [4, 5, 6], [
        leaf((0.30, 0.62, 0.18), 40), leaf((0.45, 0.72, 0.20), 120), leaf((0.85, 0.72, 0.15), 70),
        leaf((0.92, 0.45, 0.10), 200), leaf((0.75, 0.18, 0.10), 300), leaf((0.20, 0.45, 0.25), 250)]),
    ("Stars", "a41e7d03c5f2486b9e0d1c2b3a495867", 1, [4, 5, 6, 7], [
        star((0.95, 0.76, 0.25), 1.0, 5, 0), star((0.82, 0.84, 0.88), 1.0, 5, 12),
        star((0.80, 0.48, 0.28), 1.0, 6, 0), star((0.90, 0.20, 0.22), 0.0, 5, -10),
        star((0.20, 0.45, 0.90), 0.0, 4, 45), star((0.55, 0.30, 0.80), 0.5, 8, 0)]),
    ("Drops", "3b9f2c61e07a45d8b2c4e6f8091a2b3c", 0, [4, 5, 6], [
        drop((0.20, 0.50, 0.95), 0), drop((0.10, 0.70, 0.70), 15), drop((0.45, 0.20, 0.70), -12),
        drop((0.85, 0.15, 0.20), 8), drop((0.25, 0.70, 0.30), -20), drop((0.95, 0.65, 0.10), 0)]),
]

PLANE_SLOTS = {5: "relief", 6: "shine", 7: "metal"}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "stickers")
    for name, sheet_id, shadow, slots, shapes in SHEETS:
        folder = os.path.join(root, name)
        os.makedirs(folder, exist_ok=True)
        lines = ["# Written by tools/make_sticker_sheets.py: edit the script, not this file.",
                 "name " + name, "id " + sheet_id, "shadow %d" % shadow,
                 "grid %d %d" % (COLUMNS, ROWS), "size %d %d" % (COLUMNS * CELL, ROWS * CELL)]
        for index, shape in enumerate(shapes):
            colour, planes = render(shape)
            c, r = index % COLUMNS, index // COLUMNS
            lines.append("sticker %d %.6f %.6f" % (index, (c + 0.5) / COLUMNS, (r + 0.5) / ROWS))
            for slot in slots:
                file = "%s/%d_%d.png" % (name, index, slot)
                path = os.path.join(root, file)
                if slot == 4:
                    write_rgba_png(path, CELL, colour)
                else:
                    write_grey_png(path, CELL, planes[PLANE_SLOTS[slot]])
                lines.append("slot %d %s" % (slot, file))
        with open(os.path.join(root, name + ".sheet"), "w") as f:
            f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

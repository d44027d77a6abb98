#!/usr/bin/env python3
"""Writes the canvas mover's and the symmetry puck's art into resources/images/mover/: the
mover's background (moverback.png), the faces of its buttons (close, zoom out, zoom handle, zoom
in, pan handle and the four quarter-turn buttons), the puck's face (puckface.png) as RGBA PNGs,
and the puck's two 8-bit type icons (puckradial.png, puckmirror.png), all drawn from distance
functions, four samples a pixel on each axis."""
import math
import os
import struct
import sys
import zlib

from grey_png import write_grey_png

OUT = os.path.join(os.path.dirname(__file__), "..", "resources", "images", "mover")


def write_rgba_png(path, width, height, pixel):
    raw = b""
    for y in range(height):
        raw += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def coverage(x, y, inside):
    n = 0
    for sy in range(4):
        for sx in range(4):
            n += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)
    return n / 16


def rounded_box(px, py, w, h, r):
    qx = abs(px - w / 2) - (w / 2 - r)
    qy = abs(py - h / 2) - (h / 2 - r)
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def over(base, colour, a):
    r, g, b, ba = base
    cr, cg, cb = colour
    out_a = a + ba / 255 * (1 - a)
    if out_a <= 0:
        return (0, 0, 0, 0)
    mix = lambda c, d: round((c * a + d * ba / 255 * (1 - a)) / out_a)
    return (mix(cr, r), mix(cg, g), mix(cb, b), round(out_a * 255))


def background(w, h):
    def pixel(x, y):
        a = coverage(x, y, lambda px, py: rounded_box(px, py, w, h, 12) <= 0)
        rim = coverage(x, y, lambda px, py: rounded_box(px, py, w, h, 12) > -1.5)
        shade = 70 - round(18 * y / h)
        p = (shade, shade + 2, shade + 8, round(a * 235))
        if a > 0:
            p = over(p, (120, 124, 134), rim * a)
        return p
    return pixel


def button(w, h, glyph):
    def pixel(x, y):
        a = coverage(x, y, lambda px, py: rounded_box(px, py, w, h, min(w, h) / 2 - 1) <= 0)
        p = (92, 96, 106, round(a * 255))
        g = coverage(x, y, lambda px, py: glyph(px, py))
        if g > 0 and a > 0:
            p = over(p, (236, 238, 242), g * a)
        return p
    return pixel


def stroke(points, width):
    def inside(px, py):
        return any(segment(px, py, *points[i], *points[i + 1]) <= width / 2
                   for i in range(len(points) - 1))
    return inside


def union(*shapes):
    return lambda px, py: any(s(px, py) for s in shapes)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_rgba_png(os.path.join(OUT, "moverback.png"), 160, 208, background(160, 208))
    cross = union(stroke([(4, 4), (10, 10)], 1.8), stroke([(10, 4), (4, 10)], 1.8))
    write_rgba_png(os.path.join(OUT, "moverclose.png"), 14, 14, button(14, 14, cross))
    minus = stroke([(7, 12), (17, 12)], 2.2)
    write_rgba_png(os.path.join(OUT, "moverzoomout.png"), 24, 24, button(24, 24, minus))
    plus = union(stroke([(7, 12), (17, 12)], 2.2), stroke([(12, 7), (12, 17)], 2.2))
    write_rgba_png(os.path.join(OUT, "moverzoomin.png"), 24, 24, button(24, 24, plus))
    # The zoom handle: a lens with a double arrow across it, dragged sideways.
    lens = union(lambda px, py: abs(math.hypot(px - 20, py - 12) - 5) <= 1.1,
                 stroke([(7, 12), (12, 12)], 1.6), stroke([(28, 12), (33, 12)], 1.6),
                 stroke([(9, 9.5), (7, 12), (9, 14.5)], 1.4),
                 stroke([(31, 9.5), (33, 12), (31, 14.5)], 1.4))
    write_rgba_png(os.path.join(OUT, "moverzoomhandle.png"), 40, 24, button(40, 24, lens))
    # The pan handle: arrows to the four sides.
    c = (18, 12)
    arms = []
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        tip = (c[0] + dx * 8, c[1] + dy * 8)
        arms.append(stroke([c, tip], 1.6))
        arms.append(stroke([(tip[0] - dx * 3 - dy * 2.5, tip[1] - dy * 3 - dx * 2.5), tip,
                            (tip[0] - dx * 3 + dy * 2.5, tip[1] - dy * 3 + dx * 2.5)], 1.4))
    write_rgba_png(os.path.join(OUT, "moverpan.png"), 36, 24, button(36, 24, union(*arms)))
    # The quarter-turn buttons: a small triangle pointing out from the dial.
    for name, (dx, dy) in (("right", (1, 0)), ("down", (0, 1)), ("left", (-1, 0)),
                           ("up", (0, -1))):
        def tri(px, py, dx=dx, dy=dy):
            u = (px - 7) * dx + (py - 7) * dy
            v = (px - 7) * -dy + (py - 7) * dx
            return -2.5 <= u <= 3 and abs(v) <= (3 - u) * 0.7
        write_rgba_png(os.path.join(OUT, "moverturn%s.png" % name), 14, 14, button(14, 14, tri))
    # The puck: a dark disc with a light rim and a ring where the centre lies.
    def face(x, y):
        d = lambda px, py: math.hypot(px - 20, py - 20)
        a = coverage(x, y, lambda px, py: d(px, py) <= 19)
        rim = coverage(x, y, lambda px, py: 17 <= d(px, py) <= 19)
        p = (58, 62, 72, round(a * 225))
        if rim > 0:
            p = over(p, (214, 218, 226), rim)
        return p
    write_rgba_png(os.path.join(OUT, "puckface.png"), 40, 40, face)
    # Type icons, 30 x 30 coverage: spokes about the centre for radial symmetry, and two
    # mirrored arrows across an axis for the mirrors.
    def grey_icon(name, inside):
        rows = [[round(coverage(x, y, inside) * 255) for x in range(30)] for y in range(30)]
        write_grey_png(os.path.join(OUT, name), 30, rows)
    spokes = union(*[stroke([(15, 15), (15 + 10 * math.sin(k * math.pi / 3),
                                       15 - 10 * math.cos(k * math.pi / 3))], 1.8)
                     for k in range(6)])
    grey_icon("puckradial.png", spokes)
    mirror = union(stroke([(15, 4), (15, 26)], 1.4),
                   stroke([(12, 15), (4, 15)], 1.8), stroke([(7, 12), (4, 15), (7, 18)], 1.6),
                   stroke([(18, 15), (26, 15)], 1.8), stroke([(23, 12), (26, 15), (23, 18)], 1.6))
    grey_icon("puckmirror.png", mirror)
    return 0


if __name__ == "__main__":
    sys.exit(main())

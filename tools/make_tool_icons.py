#!/usr/bin/env python3
"""Writes the tools' command icons (images 111000 to 111023) into resources/images/tools/.

Each is a 48 x 48 pictogram of its tool on a clear ground, drawn from fixed shapes so the files
are the same on every run. Panes scale them down into icon boxes of 32 to 40 pixels (the tool
settings header, the presets' items, the stylus rows), so the shapes are bold, with a dark rim
where a light part would melt into a light frame. Usage: make_tool_icons.py <output folder>
"""
import math
import os
import sys

from make_control_skins import write_rgba_png
from make_pod_art import bar, box, canvas, disc, plot, ring

SIZE = 48
INK = (40, 44, 56)
STEEL = (150, 156, 168)
WOOD = (196, 142, 84)


def polygon(points):
    """Even-odd fill of a closed outline."""
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def along(x0, y0, x1, y1, t, side=0.0):
    """The point a fraction `t` along a line, moved `side` pixels to its left."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    nx, ny = -dy / length, dx / length
    return (x0 + dx * t + nx * side, y0 + dy * t + ny * side)


def slab(x0, y0, x1, y1, width):
    """A square-ended band from (x0, y0) to (x1, y1)."""
    h = width / 2
    return polygon([along(x0, y0, x1, y1, 0, h), along(x0, y0, x1, y1, 1, h),
                    along(x0, y0, x1, y1, 1, -h), along(x0, y0, x1, y1, 0, -h)])


def rimmed(points, fill, rim=INK, width=2.0):
    """A filled outline with a dark edge, as (shape, colour) pairs."""
    shapes = [(polygon(points), fill)]
    for i, (x0, y0) in enumerate(points):
        x1, y1 = points[(i + 1) % len(points)]
        shapes.append((bar(x0, y0, x1, y1, width), rim))
    return shapes


def star(cx, cy, outer, inner, spikes=4, turn=0.0):
    points = []
    for i in range(spikes * 2):
        r = outer if i % 2 == 0 else inner
        a = turn + i * math.pi / spikes - math.pi / 2
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(points)


def arc(cx, cy, r, width, start, end):
    """A band along a circle from angle `start` to `end` (radians, clockwise on screen)."""
    def inside(x, y):
        if abs(math.hypot(x - cx, y - cy) - r) > width / 2:
            return False
        a = math.atan2(y - cy, x - cx) % (2 * math.pi)
        lo, hi = start % (2 * math.pi), end % (2 * math.pi)
        return lo <= a <= hi if lo <= hi else a >= lo or a <= hi
    return inside


def arrow_head(tx, ty, angle, length, half):
    """A solid arrow head pointing along `angle` with its tip at (tx, ty)."""
    bx, by = tx - length * math.cos(angle), ty - length * math.sin(angle)
    nx, ny = -math.sin(angle), math.cos(angle)
    return polygon([(tx, ty), (bx + nx * half, by + ny * half), (bx - nx * half, by - ny * half)])


def dashed_box(x0, y0, x1, y1, width, dash):
    def inside(x, y):
        on_x = x0 - width / 2 <= x <= x1 + width / 2
        on_y = y0 - width / 2 <= y <= y1 + width / 2
        if not (on_x and on_y):
            return False
        if abs(y - y0) <= width / 2 or abs(y - y1) <= width / 2:
            return int((x - x0) // dash) % 2 == 0
        if abs(x - x0) <= width / 2 or abs(x - x1) <= width / 2:
            return int((y - y0) // dash) % 2 == 0
        return False
    return inside


def brush(tip, tip_rim):
    """A round brush lying from the lower left to the upper right: handle, ferrule, bristles."""
    shapes = [(slab(40, 8, 24, 24, 7.0), INK), (slab(39.2, 8.8, 25, 23, 4.4), WOOD),
              (slab(25, 23, 19, 29, 8.0), INK), (slab(24.4, 23.6, 19.6, 28.4, 5.6), STEEL)]
    bristles = [(19.5, 25.0), (22.5, 28.0), (15.0, 38.0), (6.0, 42.0), (10.0, 33.0)]
    shapes += rimmed(bristles, tip, tip_rim)
    return shapes


def airbrush():
    body = [(14, 14), (34, 14), (38, 18), (34, 22), (14, 22)]
    return rimmed(body, (120, 150, 200)) + [
        (slab(20, 22, 20, 34, 5.0), INK), (box(26, 8, 30, 14), INK),
        (bar(38, 18, 43, 18, 2.5), INK),
        (disc(8, 18, 2.2), (120, 150, 200)), (disc(5, 12, 1.6), (120, 150, 200)),
        (disc(6, 24, 1.8), (120, 150, 200)), (disc(10, 28, 1.4), (120, 150, 200)),
        (disc(3, 19, 1.3), (120, 150, 200)), (disc(10, 8, 1.3), (120, 150, 200))]


def chalk():
    return [(bar(6, 40, 24, 38, 5.0), (230, 230, 236)), (bar(6, 40, 24, 38, 1.2), (200, 200, 210))] + \
        rimmed([(14, 30), (36, 8), (44, 16), (22, 38)], (244, 244, 248)) + \
        [(polygon([(14, 30), (18, 26), (26, 34), (22, 38)]), (210, 212, 222))]


def pastel():
    colour = (230, 120, 150)
    return [(bar(5, 41, 23, 36, 6.0), (240, 170, 190))] + \
        rimmed([(16, 28), (30, 10), (42, 20), (26, 38)], colour) + \
        [(bar(20, 23, 34, 35, 2.0), (250, 220, 230))] + \
        rimmed([(16, 28), (26, 38), (20, 40), (12, 34)], (210, 90, 120))


def eraser():
    return rimmed([(8, 30), (26, 12), (42, 24), (24, 42)], (110, 150, 210)) + \
        rimmed([(8, 30), (17, 21), (33, 33), (24, 42)], (240, 150, 170)) + \
        [(bar(4, 44, 20, 44, 1.6), (150, 150, 160))]


def pen():
    return rimmed([(40, 6), (44, 10), (18, 36), (12, 30)], (60, 120, 90)) + \
        rimmed([(12, 30), (18, 36), (8, 42), (6, 40)], (220, 220, 224)) + \
        [(bar(7, 41, 4, 44, 2.4), (60, 120, 90)), (slab(30, 12, 38, 20, 3.0), (220, 220, 224))]


def glitter():
    gold, pink, blue = (232, 180, 40), (230, 110, 170), (90, 150, 230)
    return [(star(18, 18, 13, 3.4), INK), (star(18, 18, 11, 2.6), gold),
            (star(35, 32, 9, 2.6, turn=0.4), INK), (star(35, 32, 7.5, 2.0, turn=0.4), pink),
            (star(34, 10, 5.5, 1.6), blue), (star(12, 38, 5.0, 1.5, turn=0.3), blue),
            (disc(40, 20, 1.6), gold), (disc(24, 40, 1.6), gold)]


def oil_brush():
    return brush((176, 88, 40), (90, 44, 20)) + [(disc(7, 40, 2.6), (200, 110, 60))]


def roller():
    return rimmed([(8, 8), (36, 8), (36, 20), (8, 20)], (230, 120, 60)) + [
        (bar(36, 14, 42, 14, 3.0), INK), (bar(42, 14, 42, 26, 3.0), INK),
        (bar(42, 26, 26, 28, 3.0), INK), (slab(26, 28, 26, 44, 6.0), INK),
        (slab(26, 29.5, 26, 42.5, 3.4), WOOD), (bar(11, 11, 33, 11, 1.6), (250, 180, 130))]


def tube():
    colour = (60, 110, 200)
    return rimmed([(22, 8), (40, 8), (38, 28), (34, 34), (28, 34), (24, 28)], (226, 226, 232)) + [
        (box(24, 14, 38, 24), colour), (slab(29, 34, 33, 34, 3.0), INK),
        (slab(31, 34, 31, 40, 6.0), INK), (slab(31, 35, 31, 39, 4.0), (230, 200, 60)),
        (disc(16, 38, 6.0), INK), (disc(16, 38, 4.6), colour), (disc(14.5, 36.5, 1.4), (200, 220, 250))]


def knife():
    blade = [(6, 40), (12, 28), (24, 22), (20, 34)]
    return [(slab(44, 6, 32, 18, 6.0), INK), (slab(43, 7, 33, 17, 3.6), WOOD),
            (bar(32, 18, 24, 22, 2.4), INK)] + rimmed(blade, (196, 202, 214)) + \
        [(bar(10, 36, 20, 26, 1.2), (240, 244, 250))]


def pencil():
    body = [(40, 4), (44, 8), (18, 34), (14, 30)]
    return rimmed(body, (240, 196, 50)) + [(slab(42, 6, 16, 32, 1.4), (200, 150, 30))] + \
        rimmed([(14, 30), (18, 34), (6, 42)], (236, 200, 150)) + \
        [(polygon([(6, 42), (9.2, 35.6), (12.4, 38.8)]), INK),
         (slab(40, 4, 44, 8, 3.0), (220, 130, 140))]


def sticker_spray():
    return rimmed([(26, 18), (40, 18), (40, 42), (26, 42)], (200, 90, 140)) + [
        (box(30, 11, 36, 18), INK), (box(22, 12, 30, 15), INK),
        (star(10, 10, 6.0, 2.4, spikes=5), (232, 180, 40)),
        (disc(8, 26, 3.2), (90, 150, 230)),
        (polygon([(14, 34), (18, 40), (10, 40)]), (80, 170, 100)),
        (box(16, 17, 20, 21), (230, 110, 60))]


def text_tool():
    return [(box(9, 7, 39, 14), INK), (box(20.5, 7, 27.5, 40), INK),
            (box(15, 36, 33, 41), INK), (box(9, 7, 13, 19), INK), (box(35, 7, 39, 19), INK)]


def fill():
    bucket = [(10, 18), (28, 8), (40, 28), (22, 38)]
    return rimmed(bucket, (170, 176, 190)) + [
        (polygon([(10, 18), (28, 8), (30, 12), (12, 22)]), (80, 130, 210)),
        (arc(25, 22, 13, 2.4, math.pi * 1.05, math.pi * 1.75), INK),
        (polygon([(8, 22), (4, 34), (8, 38), (12, 34)]), (80, 130, 210)),
        (disc(8, 35, 3.6), (80, 130, 210))]


def gloop_pen():
    return rimmed([(40, 6), (44, 10), (26, 28), (22, 24)], (120, 80, 170)) + \
        rimmed([(22, 24), (26, 28), (18, 32)], (200, 200, 206)) + \
        [(disc(13, 37, 8.0), INK), (disc(13, 37, 6.6), (150, 210, 80)),
         (disc(11, 34.5, 2.2), (220, 250, 190)), (bar(18, 32, 16, 33, 3.0), (150, 210, 80))]


def watercolour():
    wash = (90, 160, 230)
    return [(disc(11, 38, 8.5), (170, 210, 245)), (disc(14, 34, 5.0), (140, 190, 240))] + \
        brush(wash, (40, 90, 160)) + [(disc(40, 40, 4.0), wash), (disc(40, 40, 2.4), (170, 210, 245))]


def ink_pen():
    nib = [(6, 42), (14, 22), (26, 14), (34, 22), (26, 34)]
    return [(slab(44, 4, 32, 16, 8.0), INK)] + rimmed(nib, (60, 64, 80), rim=(20, 22, 30)) + [
        (bar(7, 41, 22, 26, 1.4), (210, 214, 226)), (disc(22, 26, 2.4), (210, 214, 226)),
        (polygon([(26, 14), (34, 22), (36, 20), (28, 12)]), (196, 160, 70))]


def selection():
    return [(dashed_box(8, 10, 40, 38, 3.0, 4.0), INK),
            (polygon([(30, 26), (44, 34), (37, 36), (41, 43), (38, 44), (34, 38), (30, 42)]),
             (90, 130, 200))]


def move():
    c = 24
    shapes = [(bar(c, 9, c, 39, 3.4), INK), (bar(9, c, 39, c, 3.4), INK)]
    for angle, (tx, ty) in ((-math.pi / 2, (c, 3)), (math.pi / 2, (c, 45)),
                            (math.pi, (3, c)), (0.0, (45, c))):
        shapes.append((arrow_head(tx, ty, angle, 9, 6.5), INK))
    return shapes


def scale():
    return [(box(5, 29, 19, 43), (200, 206, 220)),
            (lambda x, y: 5 <= x <= 19 and 29 <= y <= 43 and not (7 <= x <= 17 and 31 <= y <= 41),
             INK),
            (dashed_box(5, 5, 43, 43, 2.4, 3.5), INK), (bar(18, 30, 36, 12, 3.0), INK),
            (arrow_head(42, 6, -math.pi / 4, 10, 6.5), INK)]


def rotate():
    # Three quarters of a turn, open at the lower right, its head pointing on clockwise.
    cx, cy, r = 24, 24, 15
    tip = math.pi * 0.46
    tx, ty = cx + r * math.cos(tip), cy + r * math.sin(tip)
    return [(arc(cx, cy, r, 4.2, math.pi * 0.75, math.pi * 0.2), INK),
            (arrow_head(tx, ty, tip + math.pi / 2, 11, 7.0), INK),
            (disc(cx, cy, 3.0), (90, 130, 200))]


def sampler():
    return [(slab(42, 6, 34, 14, 9.0), INK), (slab(41, 7, 35, 13, 6.0), (90, 130, 200))] + \
        rimmed([(31, 12), (36, 17), (14, 39), (9, 34)], (230, 234, 240)) + \
        [(polygon([(24, 24), (26, 26), (14, 38), (11, 35)]), (200, 70, 70)),
         (bar(9, 39, 6, 42, 2.4), INK), (disc(5, 44, 2.2), (200, 70, 70))]


def cloner():
    return [(ring(14, 16, 9, 2.4), INK), (bar(14, 4, 14, 10, 2.0), INK), (bar(14, 22, 14, 28, 2.0), INK),
            (bar(2, 16, 8, 16, 2.0), INK), (bar(20, 16, 26, 16, 2.0), INK),
            (disc(33, 33, 10.5), INK), (disc(33, 33, 8.8), (80, 170, 100)),
            (arc(26, 22, 11, 2.4, math.pi * 1.6, math.pi * 1.95), INK),
            (arrow_head(36, 21, math.pi / 2, 6, 4.0), INK)]


# Image id: the picture of the tool whose command row names it.
ICONS = {
    111000: airbrush, 111001: chalk, 111002: pastel, 111003: eraser, 111005: pen,
    111006: glitter, 111007: oil_brush, 111008: roller, 111009: tube, 111010: knife,
    111011: pencil, 111012: sticker_spray, 111013: text_tool, 111014: fill, 111015: gloop_pen,
    111016: watercolour, 111017: ink_pen, 111018: selection, 111019: move, 111020: scale,
    111021: rotate, 111022: sampler, 111023: cloner,
}


def draw(shapes):
    rows = canvas(SIZE, SIZE)
    for shape, colour in shapes:
        plot(rows, shape, colour)
    return rows


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for image_id, make in ICONS.items():
        write_rgba_png(os.path.join(folder, f"tool{image_id}.png"), SIZE, draw(make()))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/tools")

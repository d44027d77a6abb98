#!/usr/bin/env python3
"""Writes the pods' skins, icons, tool icons and default tracing picture into
resources/images/pods/.

Skins: a raised, rounded face (109057 for pods of any height, 109058 for 30-pixel pods and the
menu bar's frame). Icons: small symbols drawn from fixed shapes, one per pod and one per tool.
Everything comes from fixed shapes, so the files are the same on every run.
Usage: make_pod_art.py <output folder>
"""
import math
import os
import sys

from make_control_skins import button_skin, write_rgba_png


def canvas(w, h):
    return [[(0, 0, 0, 0) for _ in range(w)] for _ in range(h)]


def plot(rows, shape, colour):
    """`shape(x, y)` gives the coverage of a pixel centre, 4 x 4 samples a pixel."""
    h, w = len(rows), len(rows[0])
    for y in range(h):
        for x in range(w):
            cov = 0
            for sy in range(4):
                for sx in range(4):
                    if shape(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4):
                        cov += 1
            if cov:
                a = cov / 16
                r, g, b, old = rows[y][x]
                na = a + old / 255 * (1 - a)
                mixed = tuple(round((colour[i] * a + (r, g, b)[i] * old / 255 * (1 - a)) / na)
                              for i in range(3))
                rows[y][x] = mixed + (round(na * 255),)


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def bar(x0, y0, x1, y1, width):
    """A stroke from (x0, y0) to (x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (length * length)))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


INK = (46, 52, 64)


def icon(shapes, size=24):
    rows = canvas(size, size)
    for shape, colour in shapes:
        plot(rows, shape, colour)
    return rows


POD_ICONS = {
    109050: [(ring(12, 12, 7, 3), INK), (disc(12, 12, 2.5), INK)],            # settings
    109051: [(disc(12, 12, 8), (232, 168, 40)), (disc(9, 10, 1.5), INK),      # stickers
             (disc(15, 10, 1.5), INK), (bar(8, 15, 16, 15, 1.6), INK)],
    109052: [(bar(4, 20, 20, 4, 3), INK), (box(4, 4, 9, 9), (90, 130, 190))],  # stencils
    109053: [(box(3, 3, 10, 10), (200, 60, 60)), (box(13, 3, 20, 10), (60, 160, 80)),
             (box(3, 13, 10, 20), (60, 90, 200)), (box(13, 13, 20, 20), (230, 200, 50))],
    109054: [(box(3, 5, 15, 17), (120, 150, 190)), (box(8, 8, 20, 20), INK)],  # references
    109060: [(bar(5, 19, 19, 5, 4), INK), (disc(19, 5, 3), (200, 80, 60))],   # presets
}

TOOL_COLOURS = {
    150500: (176, 88, 40), 150501: (60, 120, 200), 150502: (130, 130, 140),
    150503: (90, 170, 190), 150504: (30, 30, 40), 150505: (200, 170, 60),
    150506: (150, 90, 160), 150507: (40, 60, 110), 150508: (220, 90, 140),
    150509: (230, 150, 40), 150510: (220, 140, 120), 150512: (240, 200, 210),
    150513: (200, 40, 40), 150514: (240, 210, 80), 150517: (80, 160, 90),
    150518: (70, 110, 180), 150520: (120, 120, 120), 150521: (40, 40, 40),
    150522: (90, 90, 110), 150523: (60, 140, 200),
    # The workbench's icons of the selection, move and text tools.
    150515: (110, 180, 220), 150516: (100, 100, 180), 150519: (60, 60, 70),
}


def tool_icon(image_id):
    colour = TOOL_COLOURS[image_id]
    # A tool's handle across the icon and its tip in its own colour, turned by the id so each
    # tool reads apart.
    turn = (image_id - 150500) * math.pi / 11
    cx, cy = 16, 16
    ex, ey = cx + 11 * math.cos(turn + 2.4), cy + 11 * math.sin(turn + 2.4)
    tx, ty = cx - 9 * math.cos(turn + 2.4), cy - 9 * math.sin(turn + 2.4)
    return icon([(bar(ex, ey, cx, cy, 5), INK), (bar(cx, cy, tx, ty, 4), colour),
                 (disc(tx, ty, 3), colour)], size=32)


def tracing_picture():
    w, h = 44, 28
    rows = [[(250, 250, 250, 255) for _ in range(w)] for _ in range(h)]
    plot(rows, bar(6, 22, 18, 8, 1.5), (120, 130, 150))
    plot(rows, bar(18, 8, 28, 18, 1.5), (120, 130, 150))
    plot(rows, bar(28, 18, 38, 10, 1.5), (120, 130, 150))
    plot(rows, ring(34, 8, 3, 1.2), (120, 130, 150))
    return rows


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/images/pods"
    os.makedirs(folder, exist_ok=True)
    write_rgba_png(os.path.join(folder, "skin.png"), 30,
                   button_skin(30, 30, (246, 244, 238), (214, 210, 200), (150, 146, 138)))
    write_rgba_png(os.path.join(folder, "skin30.png"), 30,
                   button_skin(30, 30, (60, 66, 80), (38, 42, 52), (24, 26, 32)))
    for image_id, shapes in POD_ICONS.items():
        write_rgba_png(os.path.join(folder, f"icon{image_id}.png"), 24, icon(shapes))
    for image_id in TOOL_COLOURS:
        write_rgba_png(os.path.join(folder, f"tool{image_id}.png"), 32, tool_icon(image_id))
    write_rgba_png(os.path.join(folder, "tracing.png"), 44, tracing_picture())


if __name__ == "__main__":
    main()

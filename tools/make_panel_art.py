#!/usr/bin/env python3
"""Writes resources/images/panels/*.png: the layer and tracing panels' icons and dial.

Small anti-aliased shapes in the pods' ink, drawn with the pod art's helpers. The tracing
panel's eyes are 8-bit masks (a push button's icon is one): 255 where the ink covers.
"""
import math
import os
import sys

from grey_png import write_grey_png
from make_control_skins import write_rgba_png
from make_pod_art import INK, bar, box, canvas, disc, icon, plot, ring

MUTED = (150, 156, 168)
ACCENT = (70, 120, 190)


def eye(shut):
    def lens(x, y):
        return (x - 10) ** 2 / 64 + (y - 10) ** 2 / 16 <= 1
    shapes = [(lens, INK), (disc(10, 10, 2.6), (250, 250, 250))]
    if shut:
        shapes = [(lens, MUTED), (bar(3, 16, 17, 4, 1.6), INK)]
    return icon(shapes, size=20)


def lock(closed):
    shapes = [(box(5, 9, 15, 17), INK if closed else MUTED)]
    if closed:
        shapes.append((ring(10, 8, 3.5, 1.6), INK))
    else:
        shapes.append((ring(13, 6, 3.5, 1.6), MUTED))
    return icon(shapes, size=20)


def dial():
    size = 20
    rows = canvas(size, size)
    plot(rows, disc(10, 10, 8.5), ACCENT)
    return rows


def badge(letter):
    rows = canvas(14, 14)
    plot(rows, disc(7, 7, 6.5), (236, 170, 60) if letter < 3 else (120, 160, 90))
    plot(rows, box(4 + letter, 4, 6 + letter, 10), (250, 250, 250))
    return rows


def arrow(open_):
    rows = canvas(12, 12)
    if open_:
        plot(rows, lambda x, y: 2 <= y <= 8 and abs(x - 6) <= (8 - y) * 0.7, INK)
    else:
        plot(rows, lambda x, y: 2 <= x <= 8 and abs(y - 6) <= (8 - x) * 0.7, INK)
    return rows


def text_icon():
    return icon([(bar(5, 4, 15, 4, 2.2), INK), (bar(10, 4, 10, 16, 2.2), INK)], size=20)


def sticker_icon():
    return icon([(disc(10, 10, 7), (232, 168, 40)), (disc(8, 8, 1.2), INK),
                 (disc(12, 8, 1.2), INK), (bar(7, 12.5, 13, 12.5, 1.2), INK)], size=20)


def plus(size=20):
    return icon([(bar(10, 4, 10, 16, 2.4), INK), (bar(4, 10, 16, 10, 2.4), INK)], size=size)


def folder():
    return icon([(box(3, 6, 17, 16), INK), (box(3, 4, 9, 7), INK), (bar(10, 9, 10, 15, 1.6),
                 (250, 250, 250)), (bar(7, 12, 13, 12, 1.6), (250, 250, 250))], size=20)


def bin_():
    return icon([(box(5, 6, 15, 17), INK), (bar(4, 4.5, 16, 4.5, 1.6), INK),
                 (bar(8, 8, 8, 15, 1), (250, 250, 250)), (bar(12, 8, 12, 15, 1),
                 (250, 250, 250))], size=20)


def row_menu():
    return icon([(disc(10, 5, 1.6), INK), (disc(10, 10, 1.6), INK), (disc(10, 15, 1.6), INK)],
                size=20)


def transform():
    return icon([(ring(10, 10, 6, 1.4), INK), (box(3, 3, 6, 6), INK), (box(14, 14, 17, 17), INK),
                 (box(14, 3, 17, 6), INK), (box(3, 14, 6, 17), INK)], size=20)


def tracing_blank():
    w, h = 100, 70
    return [[(230, 230, 230, 255) for _ in range(w)] for _ in range(h)]


def drop_marker():
    w, h = 200, 4
    rows = canvas(w, h)
    plot(rows, box(0, 1, w, 3), ACCENT)
    return rows


def star():
    rows = canvas(16, 16)
    pts = [(8 + 7 * math.cos(math.pi / 2 + k * 4 * math.pi / 5),
            8 - 7 * math.sin(math.pi / 2 + k * 4 * math.pi / 5)) for k in range(5)]
    for i in range(5):
        plot(rows, bar(*pts[i], *pts[(i + 1) % 5], 1.4), (236, 190, 40))
    return rows


def eye_mask(shut):
    """16 x 16: an open eye is a lens with an iris ring round a pupil; a shut one the lens's
    rim crossed by a slash."""
    def lens(x, y, grow=0.0):
        return (x - 8) ** 2 / (6.6 + grow) ** 2 + (y - 8) ** 2 / (3.8 + grow) ** 2 <= 1

    def inked(x, y):
        if shut:
            rim = lens(x, y) and not lens(x, y, -1.4)
            slash = bar(3, 13, 13, 3, 1.5)(x, y)
            return rim or slash
        iris = (x - 8) ** 2 + (y - 8) ** 2
        return lens(x, y) and not 2.0 ** 2 < iris <= 3.1 ** 2

    rows = []
    for y in range(16):
        row = []
        for x in range(16):
            hits = sum(inked(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)
                       for sy in range(4) for sx in range(4))
            row.append(round(255 * hits / 16))
        rows.append(row)
    return rows


def mask(inked):
    """16 x 16 coverage of `inked`, 4 x 4 samples a pixel."""
    return [[round(255 * sum(inked(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)
                             for sy in range(4) for sx in range(4)) / 16)
             for x in range(16)] for y in range(16)]


def frame_rim(x0, y0, x1, y1, width):
    return lambda x, y: (x0 <= x <= x1 and y0 <= y <= y1 and
                         not (x0 + width < x < x1 - width and y0 + width < y < y1 - width))


def picture_mask():
    """A framed landscape: a sun over a hill."""
    hill = lambda x, y: 3 <= x <= 13 and y >= 12 - 4 * math.exp(-((x - 7) / 3) ** 2) and y <= 12
    shapes = [frame_rim(1.5, 2.5, 14.5, 13.5, 1.3), hill, disc(10.8, 6, 1.5)]
    return mask(lambda x, y: any(s(x, y) for s in shapes))


def scrap_mask():
    """A sheet with a turned corner and a stroke across it."""
    sheet = lambda x, y: 2.5 <= x <= 13.5 and 1.5 <= y <= 14.5 and x + y <= 23.5
    inner = lambda x, y: 3.8 < x < 12.2 and 2.8 < y < 13.2 and x + y < 21.6
    stroke = bar(5, 10.5, 10.5, 5.5, 1.6)
    return mask(lambda x, y: (sheet(x, y) and not inner(x, y)) or stroke(x, y) or
                (x + y >= 21.6 and x + y <= 23.5 and x <= 13.5 and y <= 14.5))


def view_mask():
    """A window onto the painting: an outer frame and the part it shows."""
    return mask(lambda x, y: frame_rim(1.5, 2.5, 14.5, 13.5, 1.3)(x, y) or
                box(5, 5.5, 11, 10.5)(x, y))


MASKS = {"tracingeyeopen": lambda: eye_mask(False), "tracingeyeshut": lambda: eye_mask(True),
         "refkindpicture": picture_mask, "refkindscrap": scrap_mask, "refkindview": view_mask}


ART = {
    "eyeopen": lambda: eye(False), "eyeshut": lambda: eye(True),
    "lockopen": lambda: lock(False), "lockshut": lambda: lock(True),
    "dial": dial, "badgescreen": lambda: badge(0), "badgeburn": lambda: badge(1),
    "badgemultiply": lambda: badge(2), "badgeother": lambda: badge(3),
    "arrowopen": lambda: arrow(True), "arrowclosed": lambda: arrow(False),
    "texticon": text_icon, "stickericon": sticker_icon, "addlayer": plus,
    "addgroup": folder, "deletelayer": bin_, "rowmenu": row_menu, "transform": transform,
    "tracingblank": tracing_blank, "dropmarker": drop_marker, "star": star,
}


def main(folder_path):
    os.makedirs(folder_path, exist_ok=True)
    for name, draw in ART.items():
        rows = draw()
        write_rgba_png(os.path.join(folder_path, name + ".png"), len(rows[0]), rows)
    for name, draw in MASKS.items():
        rows = draw()
        write_grey_png(os.path.join(folder_path, name + ".png"), len(rows[0]), rows)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/panels")

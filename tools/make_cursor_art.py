#!/usr/bin/env python3
"""Writes the cursor pictures into resources/images/cursors/ and their image widgets into
resources/widgets/cursors/.

Drawn cursors (image widgets 30 to 42 and 125010 to 125028): each widget's layout position is
its hotspot, which the cursor manager reads when it registers them. The three image cursors
(144 circular arrow, 146 magnifier with a plus, 147 open crosshair) are plain images; their
hotspots live with the cursor manager. Every shape is dark ink with a white rim, so a cursor
reads over light and dark paint alike. Fixed shapes only: the files are the same on every run.
Usage: make_cursor_art.py [resources folder]
"""
import json
import math
import os
import sys

from make_control_skins import write_rgba_png
from make_pod_art import bar, box, canvas, disc, plot, ring

INK = (28, 30, 36)
RIM = (250, 250, 250)


def any_of(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def grown(shape, by):
    """The shape widened by `by` pixels, for the white rim under the ink."""
    offsets = [(by * math.cos(a * math.pi / 4), by * math.sin(a * math.pi / 4)) for a in range(8)]
    return lambda x, y: shape(x, y) or any(shape(x + dx, y + dy) for dx, dy in offsets)


def picture(size, shapes):
    """`shapes`: (shape, colour) pairs, each drawn with a white rim first."""
    rows = canvas(size, size)
    for shape, _ in shapes:
        plot(rows, grown(shape, 1.2), RIM)
    for shape, colour in shapes:
        plot(rows, shape, colour)
    return rows


def crosshair(c, reach, gap, width):
    return any_of(bar(c - reach, c, c - gap, c, width), bar(c + gap, c, c + reach, c, width),
                  bar(c, c - reach, c, c - gap, width), bar(c, c + gap, c, c + reach, width))


def arrow_head(x, y, dx, dy, size):
    """A filled triangle pointing along (dx, dy) with its tip at (x, y)."""
    px, py = -dy, dx
    bx, by = x - dx * size, y - dy * size
    a = (x, y)
    b = (bx + px * size * 0.7, by + py * size * 0.7)
    c = (bx - px * size * 0.7, by - py * size * 0.7)

    def inside(qx, qy):
        def side(p0, p1):
            return (p1[0] - p0[0]) * (qy - p0[1]) - (p1[1] - p0[1]) * (qx - p0[0])
        s1, s2, s3 = side(a, b), side(b, c), side(c, a)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def four_arrows(c, reach, width):
    return any_of(bar(c - reach + 3, c, c + reach - 3, c, width),
                  bar(c, c - reach + 3, c, c + reach - 3, width),
                  arrow_head(c + reach, c, 1, 0, 4), arrow_head(c - reach, c, -1, 0, 4),
                  arrow_head(c, c + reach, 0, 1, 4), arrow_head(c, c - reach, 0, -1, 4))


def circular_arrow(c, r, width):
    def arc(x, y):
        if abs(math.hypot(x - c, y - c) - r) > width / 2:
            return False
        a = math.atan2(y - c, x - c)
        return not (-0.5 < a < 0.6)
    tip_x, tip_y = c + r * math.cos(0.6), c + r * math.sin(0.6)
    return any_of(arc, arrow_head(tip_x, tip_y + 1, -0.45, -0.9, 5))


def magnifier(cx, cy, r, size, plus=False):
    handle = bar(cx + r * 0.7, cy + r * 0.7, size - 3, size - 3, 4)
    shapes = [ring(cx, cy, r, 2.4), handle]
    if plus:
        shapes += [bar(cx - r * 0.5, cy, cx + r * 0.5, cy, 2), bar(cx, cy - r * 0.5, cx, cy + r * 0.5, 2)]
    return any_of(*shapes)


def arrow_pointer():
    def inside(x, y):
        return 1 <= y <= 17 and 1 <= x <= 1 + (y - 1) * 0.62
    return any_of(inside, bar(6, 12, 10, 20, 2.6))


def hand():
    return any_of(box(7, 1, 10, 14), box(11, 6, 13, 14), box(14, 7, 16, 15), box(17, 8, 19, 15),
                  box(5, 13, 19, 20), bar(3, 10, 7, 15, 2.6))


def hourglass():
    def inside(x, y):
        return 3 <= y <= 21 and abs(x - 12) <= 1 + abs(y - 12) * 0.75
    return inside


def forbidden():
    return any_of(ring(12, 12, 8, 2.6), bar(6.5, 17.5, 17.5, 6.5, 2.6))


# A tool cursor's picture: a nib from the hotspot (2, 2) up the handle, tinted by the tool.
TOOL_TINTS = {
    125010: (176, 88, 40), 125011: (90, 170, 190), 125012: (130, 130, 140),
    125013: (30, 30, 40), 125014: (200, 170, 60), 125015: (40, 60, 110),
    125016: (150, 150, 160), 125017: (60, 120, 200), 125018: (220, 90, 140),
    125019: (70, 110, 180), 125020: (240, 210, 80), 125021: (240, 200, 210),
    125022: (80, 160, 90), 125023: (230, 150, 40), 125024: (120, 120, 120),
    125025: (200, 40, 40), 125026: (70, 110, 180), 125027: (176, 88, 40),
    125028: (60, 140, 200),
}
# Pen down (125026 watercolour, 125027 oil brush): the nib pressed, a splash at the tip.
PRESSED = {125026, 125027}


def tool_cursor(image_id):
    tint = TOOL_TINTS[image_id]
    shapes = [(bar(9, 9, 21, 21, 5), INK), (bar(3, 3, 10, 10, 3.4), tint),
              (disc(2.5, 2.5, 1.6), INK)]
    if image_id in PRESSED:
        shapes.append((ring(3, 3, 3.5, 1.2), tint))
    # A notch on the handle per tool, so tools of one colour read apart.
    notch = (image_id - 125010) % 5
    shapes.append((disc(14 + notch, 14 + notch, 1.2), RIM))
    return picture(24, shapes)


def drawn_cursors():
    """id -> (name, size, hotspot, rows)."""
    out = {
        30: ("Cursor arrow", 24, (1, 1), picture(24, [(arrow_pointer(), INK)])),
        31: ("Cursor hand", 24, (8, 1), picture(24, [(hand(), INK)])),
        32: ("Cursor busy", 24, (12, 12), picture(24, [(hourglass(), INK)])),
        33: ("Cursor forbidden", 24, (12, 12), picture(24, [(forbidden(), (200, 40, 40))])),
        34: ("Cursor precise", 21, (10, 10), picture(21, [(crosshair(10, 9, 3, 1.6), INK)])),
        35: ("Cursor move", 24, (12, 12), picture(24, [(four_arrows(12, 10, 2), INK)])),
        36: ("Cursor move large", 32, (16, 16), picture(32, [(four_arrows(16, 14, 2.6), INK)])),
        37: ("Cursor rotate large", 32, (16, 16), picture(32, [(circular_arrow(16, 10, 2.6), INK)])),
        38: ("Cursor zoom large", 32, (12, 12), picture(32, [(magnifier(12, 12, 8, 32), INK)])),
        39: ("Cursor crosshair", 24, (12, 12), picture(24, [(crosshair(12, 11, 0, 1.4), INK)])),
        40: ("Cursor rotate", 24, (12, 12), picture(24, [(circular_arrow(12, 7.5, 2), INK)])),
        41: ("Cursor precise large", 31, (15, 15), picture(31, [(crosshair(15, 14, 4, 2), INK)])),
        42: ("Cursor zoom", 24, (9, 9), picture(24, [(magnifier(9, 9, 6, 24), INK)])),
    }
    for image_id in TOOL_TINTS:
        out[image_id] = (f"Cursor tool {image_id}", 24, (2, 2), tool_cursor(image_id))
    return out


def image_cursors():
    return {
        144: ("Cursor circular arrow", 32, picture(32, [(circular_arrow(16, 10, 2.6), INK)])),
        146: ("Cursor magnifier plus", 32,
              picture(32, [(magnifier(20, 11, 7, 32, plus=True), INK)])),
        147: ("Cursor open crosshair", 31, picture(31, [(crosshair(15, 14, 5, 1.6), INK)])),
    }


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "resources"
    images = os.path.join(root, "images", "cursors")
    widgets = os.path.join(root, "widgets", "cursors")
    os.makedirs(images, exist_ok=True)
    os.makedirs(widgets, exist_ok=True)
    manifest = []
    for image_id, (name, size, rows) in image_cursors().items():
        write_rgba_png(os.path.join(images, f"image{image_id}.png"), size, rows)
        manifest.append(f'block imag {image_id} "{name}" image images/cursors/image{image_id}.png')
    for widget_id, (name, size, (hx, hy), rows) in drawn_cursors().items():
        write_rgba_png(os.path.join(images, f"drawn{widget_id}.png"), size, rows)
        picture_name = name + " picture"
        widget = {
            "kind": "imwg", "id": widget_id, "name": name.lower(),
            "chunks": [{"tag": "imag", "text": picture_name},
                       {"tag": "xpos", "f32": hx}, {"tag": "ypos", "f32": hy},
                       {"tag": "xsiz", "f32": size}, {"tag": "ysiz", "f32": size}]}
        with open(os.path.join(widgets, f"cursor{widget_id}.json"), "w") as f:
            json.dump(widget, f, indent=1)
            f.write("\n")
        manifest.append((widget_id, picture_name, name))
    lines = []
    # The drawn cursors' pictures take image ids from 125100 on, in widget order.
    picture_id = 125100
    for entry in manifest:
        if isinstance(entry, str):
            lines.append(entry)
            continue
        widget_id, picture_name, _ = entry
        lines.append(f'block imag {picture_id} "{picture_name}" image images/cursors/drawn{widget_id}.png')
        lines.append(f"widget widgets/cursors/cursor{widget_id}.json")
        picture_id += 1
    print("\n".join(lines))


if __name__ == "__main__":
    main()

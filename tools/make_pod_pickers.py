#!/usr/bin/env python3
"""Writes the art of the colour pod's and the tool pod's pop-ups into resources/images/pods/.

The colour pop-up is a quarter disc centred on its bottom-right corner: its frames (122301 for
the ring modes, 122302 for the diamond), the shapes of its inner ring (122320, also the custom
picture's shape 122321) and outer ring (122325), the metallic dial (122315), the auto state's
ring and cover (122322, 122327) and the two markers (122330, 122334). The tool pop-up has its
frame (109201) and the shape of its preview (109210). Only the alpha of the ring shapes counts:
the pop-up paints their colours. Everything comes from fixed shapes, so the files are the same on
every run.
Usage: make_pod_pickers.py <output folder>
"""
import math
import os
import sys

from make_control_skins import write_rgba_png
from make_pod_art import tool_icon

# The tool buttons in widget order (109261 ..), by the tool pod's icon of the same tool.
TOOL_ICONS = [150500, 150501, 150502, 150503, 150504, 150505, 150506, 150507, 150508, 150509,
              150510, 150520, 150512, 150513, 150514, 150523, 150522, 150517, 150518, 150521]

# The pop-up's size and its rings: the outer ring's image is the whole pop-up.
SIZE = 280
INNER = 206
DIAL = 94


def shape_image(w, h, coverage, colour):
    """`coverage(x, y)` of a pixel centre, 4 x 4 samples; `colour(x, y)` its colour."""
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            cov = 0
            for sy in range(4):
                for sx in range(4):
                    if coverage(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4):
                        cov += 1
            r, g, b = colour(x, y) if cov else (0, 0, 0)
            row.append((r, g, b, round(cov * 255 / 16)))
        rows.append(row)
    return rows


def corner_radius(w, h):
    """The distance of a point from the image's bottom-right pixel centre."""
    return lambda x, y: math.hypot(w - 0.5 - x, h - 0.5 - y)


def band(w, h, inner, outer):
    r = corner_radius(w, h)
    return lambda x, y: inner <= r(x, y) <= outer


def rounded_box(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return math.hypot(x - cx, y - cy) <= radius
    return inside


def shade(base, top, w, h):
    """A soft light from the upper left onto the face."""
    def colour(x, y):
        t = min(1.0, max(0.0, (x + y) / (w + h)))
        return tuple(round(top[i] + (base[i] - top[i]) * t) for i in range(3))
    return colour


def colour_frame(diamond):
    r = corner_radius(SIZE, SIZE)
    corner = rounded_box(0, 0, 40, 56, 6)
    if diamond:
        square = rounded_box(0, 0, 204, 204, 18)
        inside = lambda x, y: r(x, y) <= SIZE - 0.5 or square(x, y) or corner(x, y)
    else:
        inside = lambda x, y: r(x, y) <= SIZE - 0.5 or corner(x, y)
    return shape_image(SIZE, SIZE, inside, shade((58, 62, 72), (92, 98, 112), SIZE, SIZE))


def dial():
    r = corner_radius(DIAL, DIAL)

    def colour(x, y):
        # Brushed metal: light at the rim, darker towards the centre.
        t = min(1.0, r(x, y) / DIAL)
        v = round(150 + 80 * t)
        return (v, v, min(255, v + 8))
    return shape_image(DIAL, DIAL, lambda x, y: r(x, y) <= DIAL - 2, colour)


def marker(size, ring_colour):
    c = (size - 1) / 2

    def inside(x, y):
        d = math.hypot(x - 0.5 - c, y - 0.5 - c)
        return size / 2 - 3.2 <= d <= size / 2 - 0.3

    def colour(x, y):
        d = math.hypot(x - 0.5 - c, y - 0.5 - c)
        return ring_colour if d >= size / 2 - 1.6 else (24, 24, 24)
    return shape_image(size, size, inside, colour)


def tool_frame():
    w, h = 364, 176
    return shape_image(w, h, rounded_box(0, 0, w, h, 12), shade((58, 62, 72), (92, 98, 112), w, h))


def over(rows, top):
    """`top` laid over `rows`, both the same size."""
    out = []
    for row, trow in zip(rows, top):
        line = []
        for (r, g, b, a), (tr, tg, tb, ta) in zip(row, trow):
            ta_, a_ = ta / 255, a / 255
            na = ta_ + a_ * (1 - ta_)
            if na == 0:
                line.append((0, 0, 0, 0))
                continue
            mix = [round((t * ta_ + c * a_ * (1 - ta_)) / na) for t, c in ((tr, r), (tg, g), (tb, b))]
            line.append(tuple(mix) + (round(na * 255),))
        out.append(line)
    return out


def greyed(rows):
    """The icon paler and without colour, for a button at rest."""
    out = []
    for row in rows:
        line = []
        for r, g, b, a in row:
            v = round((r * 0.3 + g * 0.59 + b * 0.11) * 0.6 + 255 * 0.4 * 0.5)
            line.append((v, v, v, round(a * 0.8)))
        out.append(line)
    return out


def plate(colour):
    return shape_image(32, 32, rounded_box(0, 0, 32, 32, 6), lambda x, y: colour)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/images/pods"
    os.makedirs(folder, exist_ok=True)
    white = lambda x, y: (255, 255, 255)
    out = lambda name: os.path.join(folder, name)
    write_rgba_png(out("pickerframe.png"), SIZE, colour_frame(False))
    write_rgba_png(out("pickerdiamondframe.png"), SIZE, colour_frame(True))
    write_rgba_png(out("pickerinner.png"), INNER, shape_image(INNER, INNER, band(INNER, INNER, 94, INNER - 2), white))
    write_rgba_png(out("pickerouter.png"), SIZE, shape_image(SIZE, SIZE, band(SIZE, SIZE, 215, SIZE - 2), white))
    write_rgba_png(out("pickerdial.png"), DIAL, dial())
    write_rgba_png(out("pickerauto.png"), SIZE,
                   shape_image(SIZE, SIZE, band(SIZE, SIZE, 196, SIZE - 2),
                               shade((150, 190, 70), (200, 230, 120), SIZE, SIZE)))
    write_rgba_png(out("pickerautocover.png"), INNER,
                   shape_image(INNER, INNER, band(INNER, INNER, 94, INNER - 2),
                               shade((90, 96, 108), (120, 126, 140), INNER, INNER)))
    write_rgba_png(out("pickermarker.png"), 12, marker(12, (255, 255, 255)))
    write_rgba_png(out("toolpickerframe.png"), 364, tool_frame())
    write_rgba_png(out("toolpickerpreview.png"), 340,
                   shape_image(340, 84, rounded_box(0, 0, 340, 84, 8), white))
    # Each tool button: at rest a pale plate with the icon greyed (the widget's own picture,
    # 109261 ..), and the icon in its colours on a bright plate (109240 ..) that the button
    # fades in while the pointer is over it and holds while the tool is the current one.
    rest = plate((214, 218, 224))
    lit = plate((236, 250, 200))
    for i, image_id in enumerate(TOOL_ICONS):
        icon = tool_icon(image_id)
        write_rgba_png(out(f"toolpickerbutton{109261 + i}.png"), 32, over(rest, greyed(icon)))
        write_rgba_png(out(f"toolpickericon{109240 + i}.png"), 32, over(lit, icon))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the workbench bar's resources: its widget trees into resources/widgets/workbench*.json
and its art into resources/images/workbench/ (the section textures, the button icons, the page
plates and arrows, the tray handle, the orientation marks, the corner ornament, the badges and
the vertical bar's insertion mark).
The art is drawn here from plain shapes so that it can be made again at any time."""
import json
import math
import os
import random
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
IMAGES = os.path.join(ROOT, "images", "workbench")
WIDGETS = os.path.join(ROOT, "widgets")


def png(path, width, height, pixels, channels):
    """pixels: rows of tuples (RGBA) or ints (grey)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for p in row:
            raw.extend(p if channels == 4 else (p,))
    colour_type = 6 if channels == 4 else 0

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def canvas(w, h, fill=(0, 0, 0, 0)):
    return [[fill for _ in range(w)] for _ in range(h)]


def coverage(w, h, inside, samples=4):
    """Anti-aliased coverage 0..255 of a shape given as inside(x, y) in pixel units."""
    out = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            n = 0
            for sy in range(samples):
                for sx in range(samples):
                    if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                        n += 1
            out[y][x] = round(255 * n / (samples * samples))
    return out


def paint(img, cov, colour):
    r, g, b, a = colour
    for y, row in enumerate(cov):
        for x, c in enumerate(row):
            if c == 0:
                continue
            alpha = a * c / 255.0
            dr, dg, db, da = img[y][x]
            da_n = alpha + da * (1 - alpha / 255.0)
            if da_n == 0:
                continue
            mix = lambda s, d: round((s * alpha + d * da * (1 - alpha / 255.0)) / da_n)
            img[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), round(da_n))


def rounded(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def polygon(points):
    def inside(x, y):
        c = False
        n = len(points)
        for i in range(n):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                c = not c
        return c
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


LIGHT = (222, 222, 218, 255)
ACCENT = (92, 156, 220, 255)


def icon(name, size, shape, colour=LIGHT):
    img = canvas(size, size)
    paint(img, coverage(size, size, shape), colour)
    png(os.path.join(IMAGES, name + ".png"), size, size, img, 4)


def texture(name, w, h, vertical_light):
    rnd = random.Random(name)
    img = []
    for y in range(h):
        row = []
        for x in range(w):
            t = (x / (w - 1)) if vertical_light else (y / (h - 1))
            base = 150 + 40 * math.sin(t * math.pi)
            v = int(max(0, min(255, base + rnd.uniform(-10, 10))))
            row.append((v, v, v, 255))
        img.append(row)
    png(os.path.join(IMAGES, name + ".png"), w, h, img, 4)


def grey(name, size, shape):
    cov = coverage(size, size, shape)
    png(os.path.join(IMAGES, name + ".png"), size, size, cov, 1)


def art():
    os.makedirs(IMAGES, exist_ok=True)
    # Textures: light along the middle of the bar's thickness.
    texture("texturetop", 64, 60, False)
    texture("texturebottom", 64, 60, False)
    texture("textureleft", 60, 64, True)
    texture("textureright", 60, 64, True)
    s = 28
    icon("panels", s, union(rect(6, 7, 22, 9), rect(6, 13, 22, 15), rect(6, 19, 22, 21)))
    icon("menu", s, polygon([(8, 11), (20, 11), (14, 18)]))
    p = 30
    glyphs = {
        "presets": union(ring(15, 15, 6, 8), rect(14, 4, 16, 9)),
        "settings": union(rect(7, 9, 23, 11), rect(7, 19, 23, 21), ring(12, 10, 2, 4), ring(19, 20, 2, 4)),
        "swatches": union(rounded(6, 6, 13, 13, 2), rounded(17, 6, 24, 13, 2), rounded(6, 17, 13, 24, 2), rounded(17, 17, 24, 24, 2)),
        "toolbox": union(rounded(6, 12, 24, 23, 2), rect(11, 8, 19, 10), rect(11, 8, 13, 12), rect(17, 8, 19, 12)),
        "trace": union(ring(15, 15, 7, 9), rect(14, 3, 16, 27), rect(3, 14, 27, 16)),
        "refs": union(rounded(5, 8, 20, 20, 2), rounded(10, 12, 25, 24, 2)),
        "stickers": polygon([(15, 5), (18, 12), (25, 12), (19, 17), (21, 25), (15, 20), (9, 25), (11, 17), (5, 12), (12, 12)]),
        "stencils": union(polygon([(5, 24), (25, 6), (25, 10), (9, 24)]), rect(5, 22, 25, 24)),
        "mover": union(polygon([(15, 4), (19, 9), (11, 9)]), polygon([(15, 26), (19, 21), (11, 21)]), polygon([(4, 15), (9, 11), (9, 19)]), polygon([(26, 15), (21, 11), (21, 19)]), rect(14, 9, 16, 21), rect(9, 14, 21, 16)),
    }
    for name, shape in glyphs.items():
        icon(name, p, shape)
    icon("tool", 40, union(polygon([(8, 32), (26, 10), (30, 14), (12, 36)]), rounded(26, 4, 36, 14, 3)))
    # Collapse and expand: a chevron towards the edge and away from it.
    icon("collapse", 16, polygon([(3, 10), (8, 5), (13, 10), (11, 12), (8, 9), (5, 12)]))
    icon("expand", 20, polygon([(4, 8), (10, 14), (16, 8), (14, 6), (10, 10), (6, 6)]), ACCENT)
    # Orientation marks, frames 0 to 3: a bar along the left, right, top and bottom edge.
    for i, shape in enumerate([rect(1, 2, 4, 14), rect(12, 2, 15, 14), rect(2, 1, 14, 4), rect(2, 12, 14, 15)]):
        icon("orient%d" % i, 16, union(shape, ring(8, 8, 2, 3.5)))
    icon("ornament", 16, union(ring(8, 8, 5, 7), ring(8, 8, 0, 2.5)), ACCENT)
    # Page plates and arrows.
    for name, (w, h) in (("platehorizontal", (23, 50)), ("platevertical", (50, 23))):
        img = canvas(w, h)
        paint(img, coverage(w, h, rounded(0.5, 0.5, w - 0.5, h - 0.5, 5)), (40, 40, 40, 200))
        png(os.path.join(IMAGES, name + ".png"), w, h, img, 4)
    arrows = [
        ((25, 23), [(16, 5), (16, 18), (8, 11.5)]),   # back on a vertical bar: left
        ((25, 23), [(9, 5), (9, 18), (17, 11.5)]),    # forward: right
        ((23, 25), [(5, 16), (18, 16), (11.5, 8)]),   # back on a horizontal bar: up
        ((23, 25), [(5, 9), (18, 9), (11.5, 17)]),    # forward: down
    ]
    for i, ((w, h), pts) in enumerate(arrows):
        img = canvas(w, h)
        paint(img, coverage(w, h, polygon(pts)), LIGHT)
        png(os.path.join(IMAGES, "arrow%d.png" % i, ), w, h, img, 4)
    for name, (w, h) in (("handlehorizontal", (8, 60)), ("handlevertical", (60, 8))):
        img = canvas(w, h, (58, 58, 58, 255))
        dots = [rect(3, y, 5, y + 2) for y in range(20, 40, 5)] if w < h else [rect(x, 3, x + 2, 5) for x in range(20, 40, 5)]
        paint(img, coverage(w, h, union(*dots)), (150, 150, 150, 255))
        png(os.path.join(IMAGES, name + ".png"), w, h, img, 4)
    # The insertion mark of an item dragged along a vertical bar: a line across it, in the
    # accent of the horizontal bar's mark (the swatch panel's 119055).
    png(os.path.join(IMAGES, "markacross.png"), 22, 3, canvas(22, 3, (70, 120, 190, 255)), 4)
    # Badges, 8-bit: reference image, scrap, view, layer, tracing image.
    grey("badgeimage", 12, union(rect(1, 2, 11, 3), rect(1, 9, 11, 10), rect(1, 2, 2, 10), rect(10, 2, 11, 10), polygon([(2, 9), (5, 5), (8, 9)])))
    grey("badgescrap", 12, polygon([(1, 2), (11, 1), (10, 10), (2, 11)]))
    grey("badgeview", 12, union(ring(6, 6, 3, 5), ring(6, 6, 0, 1.5)))
    grey("badgelayer", 12, union(polygon([(6, 1), (11, 4), (6, 7), (1, 4)]), polygon([(1, 7), (6, 10), (11, 7), (11, 8), (6, 11), (1, 8)])))
    grey("badgetracing", 12, union(ring(6, 6, 3.5, 5), rect(5.5, 0, 6.5, 12), rect(0, 5.5, 12, 6.5)))


# ---- Widget trees ----

def ch(tag, value, kind=None):
    if kind is None:
        kind = "f32" if tag in ("xpos", "ypos", "xsiz", "ysiz", "fpsz") else "u32"
    return {"tag": tag, kind: value}


# Plain widgets that take the pointer themselves: a plain widget is hit only with a click threshold.
HIT = {150373, 150470, 150477, 150478, 150375, 150376, 150485, 150486, 150422}


def widget(kind, id_, name, chunks, children=None, wdid=None):
    body = [ch("vsbl", 1)] + chunks
    if kind == "wdgt" and id_ in HIT:
        body.append(ch("opct", 1))
    if wdid is not None:
        body.append(ch("wdid", wdid))
    if children:
        body.append({"tag": "hier", "children": children})
    return {"kind": kind, "id": id_, "name": name, "chunks": body}


def box(x, y, w, h):
    return [ch("xpos", x), ch("ypos", y), ch("xsiz", w), ch("ysiz", h)]


PRESS = [ch("lbdn", 1), ch("lbup", 1), ch("rbdn", 1), ch("rbup", 1), ch("hrtb", 1)]
WHEEL = [ch("mswh", 1)]


def image_widget(id_, name, x, y, w, h, image=None, images=None, frame=None, press=True, extra=None,
                 children=None, wdid=None):
    chunks = box(x, y, w, h) + (PRESS if press else [ch("actv", 0)])
    if image:
        chunks.append({"tag": "imag", "text": image})
    if images:
        chunks.append({"tag": "imls", "text": images})
        if frame is not None:
            chunks.append(ch("imlx", frame, "i32"))
    chunks += extra or []
    return widget("imwg", id_, name, chunks, children, wdid)


def label(id_, name, text, size, x, y, wdid=None):
    return widget("txwg", id_, name, [ch("actv", 0), {"tag": "font", "text": "DejaVu Sans"},
                                       ch("fpsz", size), ch("txsz", 1, "i32"),
                                       ch("colr", 0xFFFFFFFF), {"tag": "text", "text": text},
                                       ch("xpos", x), ch("ypos", y)], wdid=wdid)


def tree():
    pair_icons = {150426: "presets", 150427: "settings", 150428: "swatches", 150429: "toolbox",
                  150430: "trace", 150431: "refs", 150432: "stickers", 150433: "stencils",
                  150435: "mover"}
    section_b = [
        widget("wdgt", 150422, "workbench tool button", box(5, 5, 44, 50) + PRESS,
                     [image_widget(150386, "workbench tool icon", 2, 5, 40, 40,
                                            image="Workbench tool icon", press=False, wdid=150385)]),
        widget("cowg", 150423, "workbench size readout", box(54, 5, 50, 20) + PRESS +
               [ch("colr", 0xFF303030)],
               [label(150395, "workbench size text", "50%", 10, 4, 3)]),
        widget("cowg", 150424, "workbench colour well", box(54, 30, 50, 22) + PRESS +
               [ch("colr", 0xFFFFFFFF)],
               [image_widget(150440, "workbench tracing mark", 36, 4, 12, 12, press=False,
                             extra=[ch("colr", 0xFF5C9CDC), ch("vsbl", 0)])]),
        widget("cowg", 150425, "workbench layer button", box(109, 5, 50, 50) + PRESS +
               [ch("colr", 0xFF202020)],
               [image_widget(150385, "workbench layer thumbnail", 3, 3, 44, 44, press=False,
                             extra=[ch("colr", 0xFF606060)])]),
    ]
    for i, wid in enumerate(range(150426, 150436)):
        x = 166 + 30 * (i // 2)
        y = 0 if i % 2 == 0 else 30
        if wid == 150434:
            section_b.append(widget("cowg", wid, "workbench zoom readout", box(x, y, 30, 30) + PRESS +
                                    [ch("colr", 0x00000000)],
                                    [label(150436, "workbench zoom text", "100%", 8, 2, 9)]))
        else:
            section_b.append(image_widget(wid, "workbench %s button" % pair_icons[wid], x, y, 30, 30,
                                          image="Workbench %s icon" % pair_icons[wid]))
    section = lambda id_, name, x, w, colour, children: widget(
        "cowg", id_, name, box(x, 0, w, 60) + PRESS + WHEEL + [ch("colr", colour)], children)
    frame = widget("cowg", 150351, "workbench frame", box(0, 0, 1, 60) + [ch("xszr", 1)] + PRESS + WHEEL +
                   [ch("colr", 0xFF3A3A3A)], [
        section(150370, "workbench section a", 0, 32, 0xFF4A4A4A, [
            image_widget(150420, "workbench show panels", 2, 0, 28, 28, image="Workbench panels icon"),
            image_widget(150421, "workbench bar menu", 2, 28, 28, 28, image="Workbench menu icon"),
        ]),
        section(150371, "workbench section b", 32, 324, 0xFF4A4A4A, section_b),
        section(150372, "workbench item region", 356, 400, 0xFF333333, [
            widget("wdgt", 150373, "workbench item area", box(0, 0, 400, 60) + PRESS + WHEEL),
        ]),
        section(150460, "workbench section d", 0, 20, 0xFF4A4A4A, [
            image_widget(150461, "workbench collapse", 2, 2, 16, 16, image="Workbench collapse icon"),
            image_widget(150462, "workbench orientation", 2, 38, 16, 16, images="Workbench orientation marks",
                         frame=2, press=False),
        ]),
        section(150490, "workbench section e", 0, 33, 0xFF4A4A4A, [
            image_widget(150387, "workbench page plate", 5, 5, 23, 50, image="Workbench page plate horizontal",
                         press=False),
            widget("wdgt", 150375, "workbench page back", box(5, 5, 23, 25) + PRESS, [image_widget(150388, "workbench page back arrow", 0, 0, 23, 25,
                                                images="Workbench page arrows", frame=2, press=False)]),
            widget("wdgt", 150376, "workbench page forward", box(5, 30, 23, 25) + PRESS, [image_widget(150389, "workbench page forward arrow", 0, 0, 23, 25,
                                                images="Workbench page arrows", frame=3, press=False)]),
        ]),
    ])
    root = widget("wdgt", 150350, "workbench", box(0, 0, 1, 80) + [ch("xszr", 1)] + PRESS + WHEEL, [
        frame,
        image_widget(150352, "workbench ornament", 0, 0, 16, 16, image="Workbench ornament", press=False),
        image_widget(150355, "workbench expand", 0, 60, 20, 20, image="Workbench expand icon"),
    ])
    # Shown only by Open.
    root["chunks"][0] = ch("vsbl", 0)
    return root


def item():
    return widget("wdgt", 150470, "workbench item", box(0, 0, 60, 60) + PRESS + WHEEL, [
        widget("rrwg", 150390, "workbench item plate", box(2, 2, 56, 56) + [ch("actv", 0), ch("colr", 0xFF262626),
               ch("rrad", 5.0, "f32"), ch("rbwd", 1.0, "f32"), ch("rbcl", 0xFF5A5A5A)]),
        image_widget(150471, "workbench item thumbnail", 5, 5, 50, 50, press=False, extra=[ch("colr", 0xFFFFFFFF)]),
    ])


def badge():
    return widget("imwg", 150472, "workbench badge", box(42, 42, 16, 16) + [ch("actv", 0), ch("colr", 0xE0202020)], [
        widget("mkwg", 150475, "workbench badge image", box(2, 2, 12, 12) + [ch("actv", 0), ch("colr", 0xFFFFFFFF)]),
    ])


def tray():
    arrow = lambda bid, name, frame: image_widget(bid, name, 0, 0, 23, 25, images="Workbench page arrows",
                                                  frame=frame, press=False)
    return widget("wdgt", 150477, "workbench swatch tray", box(0, 0, 182, 60) + PRESS + WHEEL, [
        widget("cowg", 150391, "workbench tray back", box(0, 0, 1, 1) + [ch("xszr", 1), ch("yszr", 1), ch("actv", 0),
               ch("colr", 0xFF2C2C2C)]),
        widget("wdgt", 150478, "workbench tray content", box(41, 0, 41, 56) + [ch("xszr", 2)] + PRESS + WHEEL),
        image_widget(150374, "workbench tray icon", 13, 5, 23, 50, image="Workbench page plate horizontal",
                     press=True, children=[
            widget("wdgt", 150485, "workbench tray back button", box(0, 0, 23, 25) + PRESS,
                   [arrow(150487, "workbench tray back arrow", 2)], wdid=150375),
            widget("wdgt", 150486, "workbench tray forward button", box(0, 25, 23, 25) + PRESS,
                   [arrow(150488, "workbench tray forward arrow", 3)], wdid=150376),
        ]),
        image_widget(150481, "workbench tray handle", 0, 0, 8, 60, images="Workbench tray handles", frame=0),
    ])


def swatch():
    return widget("rrwg", 150479, "workbench swatch", box(0, 0, 22, 22) + PRESS + [
        ch("colr", 0xFFFFFFFF), ch("rrad", 4.0, "f32"), ch("rbwd", 1.0, "f32"), ch("rbcl", 0xFF101010)])


def swatch_ghost():
    # The chip that follows the pointer while a swatch is dragged: the swatch's shape, half seen.
    return widget("rrwg", 150491, "workbench swatch ghost", box(0, 0, 22, 22) + [
        ch("opac", 160), ch("colr", 0xFFFFFFFF), ch("rrad", 4.0, "f32"), ch("rbwd", 1.0, "f32"),
        ch("rbcl", 0xFF101010)])


def separators():
    out = []
    # On a horizontal bar: upright lines (the far end of A and B, and two inside B).
    for id_, x, far in ((150450, 0, 1), (150454, 162, 0), (150457, 106, 0)):
        chunks = box(x, 0, 1, 1) + [ch("yszr", 1), ch("actv", 0), ch("colr", 0xFF666666)]
        if far:
            chunks += [ch("xpsd", 1), ch("xgrd", 1)]
        out.append(widget("cowg", id_, "workbench separator %d" % id_, chunks))
    for id_, y, far in ((150452, 0, 1), (150455, 163, 0), (150456, 107, 0)):
        chunks = box(0, y, 1, 1) + [ch("xszr", 1), ch("actv", 0), ch("colr", 0xFF666666)]
        if far:
            chunks += [ch("ypsd", 1), ch("ygrd", 1)]
        out.append(widget("cowg", id_, "workbench separator %d" % id_, chunks))
    return out


def trees():
    files = {"workbench.json": tree(), "workbenchitem.json": item(), "workbenchbadge.json": badge(),
             "workbenchtray.json": tray(), "workbenchswatch.json": swatch(),
             "workbenchswatchghost.json": swatch_ghost()}
    for s in separators():
        files["workbenchseparator%d.json" % s["id"]] = s
    for name, data in files.items():
        with open(os.path.join(WIDGETS, name), "w") as f:
            json.dump(data, f, indent=1)
            f.write("\n")
    return sorted(files)


if __name__ == "__main__":
    art()
    for name in trees():
        print("widget widgets/" + name)

#!/usr/bin/env python3
"""Writes the controls' skins and marks into resources/images/controls/.

Push-button skins (a raised, rounded face lit from above), the text edit's sunken field, the
toggle's check marks (8-bit frames: off, on), the texture of the texture overlay (8-bit) and
the frame of the decoration child. Everything is drawn here from fixed shapes, so the files are
the same on every run. Usage: make_control_skins.py <output folder>
"""
import math
import os
import struct
import sys
import zlib

from grey_png import write_grey_png


def write_rgba_png(path, width, rows):
    """`rows` holds lists of (r, g, b, a) tuples, `width` of them each."""
    raw = b"".join(bytes([0]) + bytes(c for px in row for c in px) for row in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def coverage(x, y, w, h, radius):
    """How much of pixel (x, y) lies inside the rounded rectangle 0..w, 0..h, 4 x 4 samples."""
    inside = 0
    for sy in range(4):
        for sx in range(4):
            px = x + (sx + 0.5) / 4
            py = y + (sy + 0.5) / 4
            cx = min(max(px, radius), w - radius)
            cy = min(max(py, radius), h - radius)
            if (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius:
                inside += 1
    return inside / 16


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def button_skin(w, h, top, bottom, rim):
    """A raised face: a vertical gradient inside a one-pixel rim, rounded by a third of the
    short side, with a highlight line under the top edge."""
    radius = min(w, h) / 3
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            outer = coverage(x, y, w, h, radius)
            inner = coverage(x - 1, y - 1, w - 2, h - 2, max(radius - 1, 1))
            t = y / max(h - 1, 1)
            face = mix(top, bottom, t)
            if y == 1:
                face = mix(face, (255, 255, 255), 0.5)
            colour = mix(rim, face, inner)
            row.append(colour + (round(255 * outer),))
        rows.append(row)
    return rows


def field_skin(w, h):
    """A sunken field: a light face with a shadow along its top and left, and a soft rim."""
    radius = 4
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            outer = coverage(x, y, w, h, radius)
            inner = coverage(x - 1, y - 1, w - 2, h - 2, radius - 1)
            shade = 0.0
            if y <= 2:
                shade = (3 - y) * 0.12
            face = mix((250, 249, 246), (150, 148, 144), shade)
            colour = mix((120, 118, 114), face, inner)
            row.append(colour + (round(255 * outer),))
        rows.append(row)
    return rows


def check_marks(side):
    """Frame 0 empty, frame 1 a tick drawn with a soft pen."""
    off = [[0] * side for _ in range(side)]
    on = []
    # The tick: down from (0.22, 0.52) to (0.42, 0.74), then up to (0.80, 0.26).
    pts = [(0.22, 0.52), (0.42, 0.74), (0.80, 0.26)]
    pen = side * 0.09
    for y in range(side):
        row = []
        for x in range(side):
            px, py = (x + 0.5) / side, (y + 0.5) / side
            best = 9.0
            for (ax, ay), (bx, by) in zip(pts, pts[1:]):
                dx, dy = bx - ax, by - ay
                t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
                best = min(best, math.hypot(px - ax - t * dx, py - ay - t * dy) * side)
            row.append(max(0, min(255, round((pen + 0.5 - best) * 255))))
        on.append(row)
    return off, on


def texture(side):
    """A fine, tileable weave of two sine waves and a fixed noise."""
    state = 12345
    rows = []
    for y in range(side):
        row = []
        for x in range(side):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            n = (state >> 16) % 24
            v = 128 + 40 * math.sin(2 * math.pi * x / 8) * math.sin(2 * math.pi * y / 8) + n - 12
            row.append(max(0, min(255, round(v))))
        rows.append(row)
    return rows


def frame_image(side):
    """The decoration's frame: a dark rim two pixels wide around a clear middle."""
    rows = []
    for y in range(side):
        row = []
        for x in range(side):
            edge = min(x, y, side - 1 - x, side - 1 - y)
            alpha = 200 if edge < 2 else (90 if edge == 2 else 0)
            row.append((40, 44, 52, alpha))
        rows.append(row)
    return rows


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    light, dark, rim = (246, 246, 242), (206, 206, 200), (96, 98, 104)
    skins = {
        "pushbutton24.png": (72, 24, light, dark, rim),
        "pushbutton30.png": (90, 30, light, dark, rim),
        "pushbutton30tall.png": (30, 90, light, dark, rim),
        "pushbutton40.png": (120, 40, light, dark, rim),
        "pushbutton40alt.png": (120, 40, (228, 232, 240), (176, 184, 200), (70, 80, 104)),
        "pushbutton50.png": (150, 50, light, dark, rim),
        "pushbutton60.png": (180, 60, light, dark, rim),
    }
    for name, (w, h, top, bottom, edge) in skins.items():
        write_rgba_png(os.path.join(out, name), w, button_skin(w, h, top, bottom, edge))
    write_rgba_png(os.path.join(out, "textedit24.png"), 72, field_skin(72, 24))
    write_rgba_png(os.path.join(out, "textedit30.png"), 90, field_skin(90, 30))
    off, on = check_marks(16)
    write_grey_png(os.path.join(out, "markoff.png"), 16, off)
    write_grey_png(os.path.join(out, "markon.png"), 16, on)
    write_grey_png(os.path.join(out, "texture.png"), 128, texture(128))
    write_rgba_png(os.path.join(out, "frame.png"), 24, frame_image(24))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes resources/images/lightmap10.png: the environment metallic paint reflects.

An 8-bit grey 128 x 128 image looked up by the surface normal (x across, y down, both -1 to 1):
a bright sky over a darker floor, with two soft window lights up on the left and on the right.
Values above 128 brighten metallic paint and values up to 128 darken it; everything is smooth,
so tilting paint moves its reflection gently, and nothing reaches 0 or 255.
"""
import math
import sys

from grey_png import write_grey_png

SIDE = 128


def smoothstep(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


def glow(u, v, cu, cv, radius, strength):
    d2 = (u - cu) ** 2 + (v - cv) ** 2
    return strength * math.exp(-d2 / (2 * radius * radius))


def value(x, y):
    u = x / (SIDE - 1)
    v = y / (SIDE - 1)
    # Sky above the horizon (the middle row, where flat paint looks), floor below it.
    sky = 196 - 52 * smoothstep(v / 0.5)
    floor = 144 - 84 * smoothstep((v - 0.5) / 0.5)
    base = sky if v < 0.5 else floor
    lit = base + glow(u, v, 0.3, 0.28, 0.11, 48) + glow(u, v, 0.82, 0.46, 0.07, 36)
    # Grazing angles see the dim room at the edge.
    edge = math.hypot(u - 0.5, v - 0.5) / 0.7071
    lit -= 40 * smoothstep((edge - 0.6) / 0.4)
    return max(16, min(236, int(round(lit))))


def main(path):
    rows = [[value(x, y) for x in range(SIDE)] for y in range(SIDE)]
    write_grey_png(path, SIDE, rows)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images/lightmap10.png")

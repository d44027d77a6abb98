#!/usr/bin/env python3
"""Writes resources/sounds/ui0.wav to ui6.wav: the seven short interface sounds.

Each is a few sine partials under a quick attack and an exponential decay, 16-bit mono at
22050 Hz, computed without randomness so the files are the same on every run.
"""
import math
import os
import struct
import sys

RATE = 22050

# (milliseconds, [(start Hz, end Hz, level)], decay per second)
SOUNDS = [
    (40, [(2400, 2400, 0.30)], 90.0),                      # 0 click
    (55, [(1600, 1500, 0.30), (3200, 3000, 0.08)], 70.0),  # 1 tick
    (120, [(660, 990, 0.28), (1320, 1980, 0.06)], 25.0),   # 2 a pane or dialog opens
    (140, [(880, 880, 0.22), (1320, 1320, 0.12)], 20.0),   # 3 a question
    (100, [(990, 660, 0.28)], 30.0),                       # 4 closing
    (80, [(500, 1400, 0.30)], 35.0),                       # 5 a sticker comes up
    (90, [(1200, 420, 0.30)], 35.0),                       # 6 a sticker goes down
]


def samples(millis, partials, decay):
    count = RATE * millis // 1000
    out = []
    phases = [0.0] * len(partials)
    for i in range(count):
        t = i / RATE
        progress = i / count
        envelope = min(1.0, i / (RATE * 0.002)) * math.exp(-decay * t)
        value = 0.0
        for k, (start, end, level) in enumerate(partials):
            freq = start + (end - start) * progress
            phases[k] += 2.0 * math.pi * freq / RATE
            value += level * math.sin(phases[k])
        out.append(max(-32767, min(32767, int(round(value * envelope * 32767)))))
    return out


def wav_bytes(data):
    body = b"".join(struct.pack("<h", v) for v in data)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    chunks = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    chunks += b"data" + struct.pack("<I", len(body)) + body
    return b"RIFF" + struct.pack("<I", len(chunks)) + chunks


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "resources", "sounds")
    os.makedirs(folder, exist_ok=True)
    for n, (millis, partials, decay) in enumerate(SOUNDS):
        with open(os.path.join(folder, "ui%d.wav" % n), "wb") as f:
            f.write(wav_bytes(samples(millis, partials, decay)))


if __name__ == "__main__":
    main()

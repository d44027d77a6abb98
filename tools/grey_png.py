"""Writes an 8-bit grey PNG from rows of byte values: the one encoder of the resource scripts."""
import struct
import zlib


def write_grey_png(path, width, rows):
    """`rows` holds lists of 0..255 values, `width` of them each."""
    raw = b"".join(bytes([0]) + bytes(row) for row in rows)  # filter: none

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)

"""Writes an 8-bit grey PNG from rows of byte values: the one encoder of the resource scripts."""
import struct
import zlib


def write_grey_png(path, width, rows, alpha=None):
    """`rows` holds lists of 0..255 values, `width` of them each; `alpha`, when given, rows of
    the same shape that make it a grey-and-alpha image."""
    if alpha is None:
        raw = b"".join(bytes([0]) + bytes(row) for row in rows)  # filter: none
    else:
        raw = b"".join(
            bytes([0]) + bytes(v for pair in zip(row, arow) for v in pair)
            for row, arow in zip(rows, alpha))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 0 if alpha is None else 4, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)

"""Writes a square 16-colour icon as a 4-bit palette PNG, with the standard library only.

The first palette colour is transparent, the others opaque. Used by make-icon.py and
make-fts-icon.py; the same picture function gives the same bytes every run.
"""
import os
import struct
import sys
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(rows, size, palette):
    raw = bytearray()
    for row in rows:
        raw.append(0)  # no filter
        for i in range(0, size, 2):
            raw.append((row[i] << 4) | row[i + 1])
    header = struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0)
    colours = bytes(component for colour in palette for component in colour)
    transparency = bytes([0])
    return (
        b"\x89PNG\r\n\x1a\n"
        + _chunk(b"IHDR", header)
        + _chunk(b"PLTE", colours)
        + _chunk(b"tRNS", transparency)
        + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + _chunk(b"IEND", b"")
    )


def write_icon(pixel, size, palette, default_name):
    """Draws pixel(x, y) -> palette index over the square and writes the PNG to the path
    given on the command line, or to default_name beside the scripts."""
    assert len(palette) == 16
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, default_name)
    rows = [[pixel(x, y) for x in range(size)] for y in range(size)]
    with open(output, "wb") as out:
        out.write(png(rows, size, palette))

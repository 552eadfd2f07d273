#!/usr/bin/python3
"""Draws the main window's icon at a whole multiple of its 64 x 64 pixels, for desktops
that show applications larger than the window does (the hicolor 256x256 folder).

The picture is the window's own: every pixel comes from make-icon.py's drawing and
becomes a square of SCALE x SCALE pixels, in the same 16 colours. The drawing is pixel
art made on a 64 x 64 grid (ruled lines every six rows, single-pixel flakes and stars),
so sampling it between its pixels would change the picture rather than sharpen it.

Usage: make-large-icon.py SCALE OUTPUT
"""

import os
import runpy
import sys

# Importing the drawing must not leave byte-code caches in the source tree.
sys.dont_write_bytecode = True

RESOURCES = os.path.join(
    os.path.dirname(os.path.abspath(__file__)), os.pardir, "windows", "resources"
)
sys.path.insert(0, RESOURCES)

from icon16 import png  # noqa: E402  (found only once RESOURCES is on the path)


def load_drawing():
    """The names of make-icon.py (SIZE, PALETTE, pixel), whose file name is not an
    importable module name."""
    return runpy.run_path(os.path.join(RESOURCES, "make-icon.py"), run_name="make_icon")


def main():
    if len(sys.argv) != 3 or not sys.argv[1].isdigit() or int(sys.argv[1]) < 1:
        sys.exit("usage: make-large-icon.py SCALE OUTPUT")
    scale = int(sys.argv[1])
    drawing = load_drawing()
    size, pixel = drawing["SIZE"], drawing["pixel"]
    small = [[pixel(x, y) for x in range(size)] for y in range(size)]
    rows = [[index for index in row for _ in range(scale)] for row in small for _ in range(scale)]
    with open(sys.argv[2], "wb") as out:
        out.write(png(rows, size * scale, drawing["PALETTE"]))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the copy notice's icon: a clipboard with a ruled sheet on it and a green tick
across the sheet, on a field of the notice's own green. Writes a 128 x 128 PNG of 16
colours (4 bits a pixel, the first colour transparent), so that the picture is exactly
what the window shows.

Usage: make-fts-icon.py [OUTPUT]   (default: fts-icon.png beside this script)
"""

import math

from icon16 import write_icon

SIZE = 128

PALETTE = [
    (0, 0, 0),  # 0 transparent, outside the rounded square
    (0, 150, 40),  # 1 field, low
    (0, 200, 30),  # 2 field
    (0, 255, 0),  # 3 field, high: the notice's green
    (170, 255, 150),  # 4 the light at the top of the field
    (150, 96, 48),  # 5 board
    (96, 56, 24),  # 6 board's edge
    (205, 210, 220),  # 7 clip
    (110, 116, 128),  # 8 clip's edge and hole
    (255, 255, 255),  # 9 sheet
    (226, 230, 236),  # 10 sheet in shade
    (160, 180, 215),  # 11 ruled lines
    (0, 110, 30),  # 12 tick's edge
    (40, 215, 60),  # 13 tick
    (0, 70, 20),  # 14 shadow under the board
    (255, 236, 120),  # 15 a sparkle
]
(TRANSPARENT, FIELD_LOW, FIELD, FIELD_HIGH, LIGHT, BOARD, BOARD_EDGE, CLIP, CLIP_EDGE,
 SHEET, SHEET_SHADE, RULE, TICK_EDGE, TICK, SHADOW, SPARKLE) = range(16)

# An ordered dither that blends neighbouring greens into a smooth field.
BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
FIELD_RAMP = [LIGHT, FIELD_HIGH, FIELD, FIELD_LOW]

BOARD_BOX = (24, 20, 103, 119)  # left, top, right, bottom
SHEET_BOX = (33, 33, 94, 110)
CLIP_BOX = (46, 10, 81, 30)
TICK_POINTS = [(44.0, 72.0), (60.0, 90.0), (92.0, 48.0)]
TICK_HALF_WIDTH = 7.5
SPARKLES = [(14, 16), (112, 22), (113, 100), (13, 88)]


def in_rounded_box(x, y, box, radius):
    left, top, right, bottom = box
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2 + radius * 0.8


def on_edge(inside, x, y):
    return inside(x, y) and not all(
        inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
    )


def field(x, y):
    position = y / (SIZE - 1) * (len(FIELD_RAMP) - 1)
    low = int(position)
    if low >= len(FIELD_RAMP) - 1:
        return FIELD_RAMP[-1]
    fraction = position - low
    threshold = (BAYER4[y % 4][x % 4] + 0.5) / 16
    return FIELD_RAMP[low + 1] if fraction > threshold else FIELD_RAMP[low]


def segment_distance(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def tick_distance(x, y):
    cx, cy = x + 0.5, y + 0.5
    return min(
        segment_distance(cx, cy, TICK_POINTS[i], TICK_POINTS[i + 1])
        for i in range(len(TICK_POINTS) - 1)
    )


def in_board(x, y):
    return in_rounded_box(x, y, BOARD_BOX, 9)


def in_sheet(x, y):
    return in_rounded_box(x, y, SHEET_BOX, 2)


def in_clip(x, y):
    return in_rounded_box(x, y, CLIP_BOX, 6)


def in_clip_hole(x, y):
    return (x - 63.5) ** 2 + (y - 16.5) ** 2 <= 12


def pixel(x, y):
    if not in_rounded_box(x, y, (0, 0, SIZE - 1, SIZE - 1), 22):
        return TRANSPARENT
    distance = tick_distance(x, y)
    if distance <= TICK_HALF_WIDTH:
        return TICK if distance <= TICK_HALF_WIDTH - 2 else TICK_EDGE
    if in_clip(x, y):
        if in_clip_hole(x, y) or on_edge(in_clip, x, y):
            return CLIP_EDGE
        return CLIP
    if in_sheet(x, y):
        if on_edge(in_sheet, x, y):
            return SHEET_SHADE
        # The sheet's lower right corner lies in the clip's shade.
        if x - SHEET_BOX[0] + y - SHEET_BOX[1] > 128:
            return SHEET_SHADE
        if SHEET_BOX[0] + 7 <= x <= SHEET_BOX[2] - 7 and y > SHEET_BOX[1] + 8:
            if (y - SHEET_BOX[1]) % 11 == 0:
                return RULE
        return SHEET
    if in_board(x, y):
        return BOARD_EDGE if on_edge(in_board, x, y) else BOARD
    # The board's shadow, down and to the right.
    if in_board(x - 4, y - 4):
        return SHADOW
    for sx, sy in SPARKLES:
        dx, dy = abs(x - sx), abs(y - sy)
        if (dx == 0 and dy <= 3) or (dy == 0 and dx <= 3) or (dx == dy == 1):
            return SPARKLE
    return field(x, y)


def main():
    write_icon(pixel, SIZE, PALETTE, "fts-icon.png")


if __name__ == "__main__":
    main()

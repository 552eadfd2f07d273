#!/usr/bin/env python3
"""Draws the main window's icon: a sheet of letter paper with a heart on it, under a
dusk sky with falling snow. Writes a 64 x 64 PNG of 16 colours (4 bits a pixel, the
first colour transparent), so that the picture is exactly what the window shows.

Usage: make-icon.py [OUTPUT]   (default: fmain-icon.png beside this script)
"""

from icon16 import write_icon

SIZE = 64

PALETTE = [
    (0, 0, 0),  # 0 transparent, outside the rounded square
    (43, 47, 107),  # 1 dusk, high
    (74, 63, 140),  # 2 dusk
    (122, 90, 166),  # 3 dusk, low
    (201, 139, 185),  # 4 the glow at the horizon
    (255, 255, 255),  # 5 snow
    (255, 246, 224),  # 6 paper
    (222, 205, 170),  # 7 paper in shade, the folded corner
    (176, 194, 230),  # 8 ruled lines
    (224, 52, 75),  # 9 heart
    (150, 22, 48),  # 10 heart's edge
    (255, 150, 165),  # 11 heart's shine
    (34, 28, 64),  # 12 shadow under the paper
    (94, 76, 150),  # 13 the paper's outline
    (207, 214, 242),  # 14 distant snow
    (255, 220, 120),  # 15 a warm star
]
TRANSPARENT, DUSK_HIGH, DUSK, DUSK_LOW, GLOW, SNOW, PAPER, PAPER_SHADE, RULE = range(9)
HEART, HEART_EDGE, HEART_SHINE, SHADOW, OUTLINE, FAR_SNOW, STAR = range(9, 16)

# An ordered dither that blends neighbouring sky colours into a smooth dusk.
BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
SKY = [DUSK_HIGH, DUSK, DUSK_LOW, GLOW]


def inside_rounded_square(x, y, radius=11):
    cx = min(max(x, radius), SIZE - 1 - radius)
    cy = min(max(y, radius), SIZE - 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2 + radius * 0.8


def sky(x, y):
    position = y / (SIZE - 1) * (len(SKY) - 1)
    low = int(position)
    if low >= len(SKY) - 1:
        return SKY[-1]
    fraction = position - low
    threshold = (BAYER4[y % 4][x % 4] + 0.5) / 16
    return SKY[low + 1] if fraction > threshold else SKY[low]


def in_heart(x, y, cx=32.0, cy=35.0, scale=11.0):
    u = (x - cx) / scale
    v = -(y - cy) / scale
    return (u * u + v * v - 1) ** 3 - u * u * v**3 <= 0


def heart_coverage(x, y):
    samples = [(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4)]
    return sum(in_heart(sx, sy) for sx, sy in samples) / len(samples)


PAPER_LEFT, PAPER_TOP, PAPER_RIGHT, PAPER_BOTTOM = 13, 11, 50, 54
FOLD = 9  # the folded top right corner, in pixels

SNOWFLAKES = [(6, 9, True), (57, 7, False), (7, 40, False), (56, 30, True), (55, 50, False)]
FAR_FLAKES = [(10, 22), (52, 18), (4, 55), (59, 41), (9, 31), (27, 4), (42, 5), (60, 58)]


def in_paper(x, y):
    if not (PAPER_LEFT <= x <= PAPER_RIGHT and PAPER_TOP <= y <= PAPER_BOTTOM):
        return False
    return (x - (PAPER_RIGHT - FOLD)) + (PAPER_TOP + FOLD - y) <= FOLD


def pixel(x, y):
    if not inside_rounded_square(x, y):
        return TRANSPARENT
    if in_paper(x, y):
        on_edge = not all(
            in_paper(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
        )
        coverage = heart_coverage(x, y)
        if coverage >= 0.5:
            if not all(
                heart_coverage(x + dx, y + dy) >= 0.5
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))
            ):
                return HEART_EDGE
            if (x - 26.5) ** 2 / 9 + (y - 30.5) ** 2 / 4 <= 1:
                return HEART_SHINE
            return HEART
        if coverage > 0.1:
            return HEART_EDGE
        if on_edge:
            return OUTLINE
        # The folded corner: the flap left under the cut, shaded, with its creases.
        across, down = x - (PAPER_RIGHT - FOLD), y - PAPER_TOP
        if 0 <= across <= FOLD and 0 <= down <= FOLD:
            return OUTLINE if across == 0 or down == FOLD else PAPER_SHADE
        if PAPER_LEFT + 4 <= x <= PAPER_RIGHT - 4 and y > PAPER_TOP + 4 and (y - PAPER_TOP) % 6 == 0:
            return RULE
        return PAPER
    # The paper's shadow, down and to the right.
    if in_paper(x - 2, y - 2):
        return SHADOW
    for fx, fy, large in SNOWFLAKES:
        dx, dy = abs(x - fx), abs(y - fy)
        if (dx == 0 and dy <= 2) or (dy == 0 and dx <= 2) or (large and dx == dy == 1):
            return SNOW
    if (x, y) in FAR_FLAKES:
        return FAR_SNOW
    if (x, y) in ((20, 6), (47, 58)):
        return STAR
    return sky(x, y)


def main():
    write_icon(pixel, SIZE, PALETTE, "fmain-icon.png")


if __name__ == "__main__":
    main()

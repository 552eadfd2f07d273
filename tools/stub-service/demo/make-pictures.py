#!/usr/bin/env python3
"""Writes the demonstration pictures that pic_show.html shows.

Each picture is a keyword card drawn as SVG: a gradient background, some decoration laid out
from a fixed seed (so running the script again gives the same files), and the keyword in
large type. Run it from anywhere; the files land beside this script. Only the standard
library is used.
"""

import math
import pathlib
import random

HERE = pathlib.Path(__file__).resolve().parent
FONTS = "'Noto Serif CJK SC', 'Noto Sans CJK SC', 'WenQuanYi Micro Hei', 'WenQuanYi Zen Hei', 'Microsoft YaHei', 'SimHei', serif"


def heart_path(cx, cy, size):
    """A closed path along the classic heart curve, centred on (cx, cy)."""
    points = []
    for step in range(48):
        t = 2 * math.pi * step / 48
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        points.append((cx + x * size / 32, cy - y * size / 32))
    head = "M%.1f %.1f" % points[0]
    return head + "".join(" L%.1f %.1f" % p for p in points[1:]) + " Z"


def star_path(cx, cy, outer, inner, spikes=5):
    points = []
    for step in range(spikes * 2):
        radius = outer if step % 2 == 0 else inner
        angle = math.pi * step / spikes - math.pi / 2
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    head = "M%.1f %.1f" % points[0]
    return head + "".join(" L%.1f %.1f" % p for p in points[1:]) + " Z"


def snowflake(cx, cy, radius):
    """Six spokes with a small fork on each, as one stroked path."""
    parts = []
    for arm in range(6):
        angle = math.pi * arm / 3
        ex, ey = cx + radius * math.cos(angle), cy + radius * math.sin(angle)
        parts.append("M%.1f %.1f L%.1f %.1f" % (cx, cy, ex, ey))
        mx, my = cx + radius * 0.6 * math.cos(angle), cy + radius * 0.6 * math.sin(angle)
        for side in (-1, 1):
            fork = angle + side * math.pi / 4
            parts.append("M%.1f %.1f L%.1f %.1f" % (
                mx, my, mx + radius * 0.3 * math.cos(fork), my + radius * 0.3 * math.sin(fork)))
    return " ".join(parts)


def svg_document(width, height, defs, body):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
        "<defs>\n%s\n</defs>\n%s\n</svg>\n" % (width, height, width, height, defs, body)
    )


def keyword_text(x, y, size, text, fill, shadow, extra=""):
    shadow_text = (
        '<text x="%.1f" y="%.1f" font-family="%s" font-size="%d" font-weight="bold" '
        'text-anchor="middle" fill="%s" opacity="0.35">%s</text>'
        % (x + 2, y + 3, FONTS, size, shadow, text)
    )
    main_text = (
        '<text x="%.1f" y="%.1f" font-family="%s" font-size="%d" font-weight="bold" '
        'text-anchor="middle" fill="%s"%s>%s</text>' % (x, y, FONTS, size, fill, extra, text)
    )
    return shadow_text + "\n" + main_text


def love_banner():
    width, height = 613, 190
    rng = random.Random(520)
    defs = (
        '<linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">'
        '<stop offset="0" stop-color="#ff9a9e"/><stop offset="0.55" stop-color="#fecfef"/>'
        '<stop offset="1" stop-color="#a18cd1"/></linearGradient>\n'
        '<linearGradient id="ink" x1="0" y1="0" x2="1" y2="0">'
        '<stop offset="0" stop-color="#d6246e"/><stop offset="1" stop-color="#7b2ff7"/>'
        "</linearGradient>"
    )
    shapes = ['<rect width="%d" height="%d" rx="18" fill="url(#bg)"/>' % (width, height)]
    for _ in range(22):
        size = rng.uniform(10, 34)
        x, y = rng.uniform(10, width - 10), rng.uniform(10, height - 10)
        shapes.append('<path d="%s" fill="#ffffff" opacity="%.2f"/>' % (
            heart_path(x, y, size), rng.uniform(0.25, 0.6)))
    shapes.append('<path d="%s" fill="#ff4d88"/>' % heart_path(width / 2, 42, 40))
    shapes.append(keyword_text(width / 2, 122, 46, "许小鹿.陈一舟爱你一万年", "url(#ink)", "#5a1040"))
    shapes.append(
        '<text x="%d" y="165" font-family="%s" font-size="17" text-anchor="middle" '
        'fill="#7a2454" letter-spacing="6">一生一世 · 不离不弃</text>' % (width / 2, FONTS)
    )
    return svg_document(width, height, defs, "\n".join(shapes))


def starry_card():
    width, height = 298, 170
    rng = random.Random(77)
    defs = (
        '<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#0b1a4a"/><stop offset="1" stop-color="#3a2a7a"/>'
        "</linearGradient>"
    )
    shapes = ['<rect width="%d" height="%d" rx="14" fill="url(#sky)"/>' % (width, height)]
    for _ in range(40):
        shapes.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#ffffff" opacity="%.2f"/>' % (
            rng.uniform(4, width - 4), rng.uniform(4, height - 4), rng.uniform(0.6, 1.8),
            rng.uniform(0.4, 1.0)))
    for _ in range(5):
        x, y = rng.uniform(20, width - 20), rng.uniform(15, 55)
        shapes.append('<path d="%s" fill="#ffe27a"/>' % star_path(x, y, 8, 3.4))
    shapes.append(keyword_text(width / 2, 110, 30, "星河长明.与你同行", "#fff4c2", "#000000"))
    shapes.append(
        '<text x="%d" y="145" font-family="%s" font-size="13" text-anchor="middle" '
        'fill="#c9c2ff">愿每颗星星都记得你的名字</text>' % (width / 2, FONTS)
    )
    return svg_document(width, height, defs, "\n".join(shapes))


def snowy_card():
    width, height = 298, 170
    rng = random.Random(2017)
    defs = (
        '<linearGradient id="snow" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#e8f4ff"/><stop offset="1" stop-color="#b9d7f2"/>'
        "</linearGradient>"
    )
    shapes = ['<rect width="%d" height="%d" rx="14" fill="url(#snow)"/>' % (width, height)]
    flakes = 0
    while flakes < 14:
        x, y = rng.uniform(10, width - 10), rng.uniform(10, height - 10)
        if 20 < x < width - 20 and 60 < y < 150:
            continue  # keep the words clear
        shapes.append('<path d="%s" stroke="#ffffff" stroke-width="1.6" stroke-linecap="round" '
                      'fill="none" opacity="%.2f"/>' % (
                          snowflake(x, y, rng.uniform(5, 13)), rng.uniform(0.6, 1.0)))
        flakes += 1
    shapes.append(keyword_text(width / 2, 100, 30, "暮雪心笺.岁岁平安", "#2b5d8a", "#7fa7c9"))
    shapes.append(
        '<text x="%d" y="138" font-family="%s" font-size="13" text-anchor="middle" '
        'fill="#4f7da6">一片雪花，一句心愿</text>' % (width / 2, FONTS)
    )
    return svg_document(width, height, defs, "\n".join(shapes))


def main():
    pictures = {
        "keyword-love.svg": love_banner(),
        "keyword-stars.svg": starry_card(),
        "keyword-snow.svg": snowy_card(),
    }
    for name, text in pictures.items():
        (HERE / name).write_text(text, encoding="utf-8")
        print("wrote", HERE / name)


if __name__ == "__main__":
    main()

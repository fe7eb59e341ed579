#!/usr/bin/env python3
"""Writes the engine's built-in looks as 17-point .cube files into ravx/Resources/LUTs.

The looks are defined here, on sRGB-encoded values (the domain LUT files work in), so the
files can be made again after a change: python3 scripts/make-builtin-luts.py
"""
import math
import os

SIZE = 17
HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.join(HERE, '..', 'ravx', 'Resources', 'LUTs')

LUMA = (0.2126, 0.7152, 0.0722)


def clamp(v):
    return min(1.0, max(0.0, v))


def luma(c):
    return sum(w * v for w, v in zip(LUMA, c))


def s_curve(v, strength):
    # A smooth contrast curve through (0, 0), (0.5, 0.5) and (1, 1).
    return v + strength * (v - 0.5) * (1 - abs(2 * v - 1)) * 0.5 * 2


def saturate(c, k):
    y = luma(c)
    return [y + (v - y) * k for v in c]


def mix(a, b, t):
    return [x + (y - x) * t for x, y in zip(a, b)]


def warm_film(c):
    c = [s_curve(v, 0.25) for v in c]
    c = [0.04 + v * 0.94 for v in c]
    return [c[0] * 1.04 + 0.01, c[1] * 1.01, c[2] * 0.92]


def teal_orange(c):
    y = luma(c)
    shadow, highlight = [0.0, 0.08, 0.1], [0.1, 0.04, -0.06]
    t = clamp(y)
    c = [v + (1 - t) ** 2 * s + t * t * h for v, s, h in zip(c, shadow, highlight)]
    return saturate([s_curve(v, 0.2) for v in c], 1.1)


def bleach_bypass(c):
    c = saturate(c, 0.45)
    return [s_curve(v, 0.5) for v in c]


def cool_morning(c):
    c = [0.03 + v * 0.95 for v in c]
    return saturate([c[0] * 0.94, c[1] * 0.99, c[2] * 1.06 + 0.01], 0.9)


def classic_mono(c):
    y = s_curve(clamp(0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]), 0.35)
    return [y, y, y]


def golden_hour(c):
    y = luma(c)
    c = mix(c, [v * g for v, g in zip(c, (1.08, 1.0, 0.82))], 0.8)
    return saturate([v + 0.03 * (1 - y) for v in c], 1.08)


LOOKS = [
    ('Warm Film', 'warm-film', warm_film),
    ('Teal and Orange', 'teal-and-orange', teal_orange),
    ('Bleach Bypass', 'bleach-bypass', bleach_bypass),
    ('Cool Morning', 'cool-morning', cool_morning),
    ('Classic Mono', 'classic-mono', classic_mono),
    ('Golden Hour', 'golden-hour', golden_hour),
]


def main():
    os.makedirs(FOLDER, exist_ok=True)
    for title, name, look in LOOKS:
        lines = ['TITLE "%s"' % title, 'LUT_3D_SIZE %d' % SIZE]
        for b in range(SIZE):
            for g in range(SIZE):
                for r in range(SIZE):
                    out = [clamp(v) for v in look([r / (SIZE - 1), g / (SIZE - 1), b / (SIZE - 1)])]
                    lines.append('%.6f %.6f %.6f' % tuple(out))
        with open(os.path.join(FOLDER, name + '.cube'), 'w') as f:
            f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()

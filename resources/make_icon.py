#!/usr/bin/env python3
"""Draws Velorin's icon, a comet on a night sky, and writes velorin.ico.

The icon group holds five images, 48, 32, 24, 20 and 16 pixels square, in
the standard 16-colour palette (4 bits per pixel) with a transparency mask:
32 and 16 are the large and small icons at 96 DPI, 48, 24 and 20 those of
120 to 192 DPI (the small icon is 20 pixels at 120 DPI, 24 at 144; the large
one 48 at 144), so that Windows finds each size drawn rather than scaled. The
picture is computed, not painted: each pixel averages a 4 x 4 grid of
samples of a smooth comet (a bright head, a tail that widens and fades
toward the upper right) over a dark sky disc, then takes the nearest colour
of the palette. Run it again after a change; the output is deterministic.

    python3 resources/make_icon.py            (writes resources/velorin.ico)
"""

import math
import os
import struct
import sys

# The standard 16-colour palette, in palette order, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
# The colours the picture may use: black, navy, teal, silver, grey, yellow,
# blue, aqua, white. Reds, greens and purples would only appear as noise of
# the nearest-colour rounding.
ALLOWED = [0, 4, 6, 7, 8, 11, 12, 14, 15]

SKY = (0x00, 0x00, 0x80)
SAMPLES = 4


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def comet(x, y):
    """Colour of the comet over the sky at (x, y) in units of the icon's
    width (0..1, y downwards), or None outside the sky disc."""
    cx, cy, radius = 0.5, 0.5, 0.49
    if math.hypot(x - cx, y - cy) > radius:
        return None
    colour = SKY
    # A few fixed stars.
    for sx, sy in ((0.24, 0.22), (0.46, 0.14), (0.80, 0.68), (0.62, 0.86), (0.16, 0.52)):
        if math.hypot(x - sx, y - sy) < 0.028:
            colour = (0xC0, 0xC0, 0xC0)
    # The head sits lower left; the tail points away from the sun, up right.
    hx, hy = 0.30, 0.70
    dx, dy = math.sqrt(0.5), -math.sqrt(0.5)
    vx, vy = x - hx, y - hy
    along = vx * dx + vy * dy
    across = abs(vx * dy - vy * dx)
    if along > 0:
        width = 0.06 + along * 0.30
        tail = math.exp(-(across / width) ** 2) * math.exp(-along / 0.55)
        colour = mix(colour, (0x00, 0xFF, 0xFF), tail * 1.6)
        colour = mix(colour, (0xFF, 0xFF, 0xFF), (tail - 0.55) * 2.2)
    head = math.exp(-((vx * vx + vy * vy) / 0.085 ** 2))
    colour = mix(colour, (0xFF, 0xFF, 0x00), head * 2.0)
    colour = mix(colour, (0xFF, 0xFF, 0xFF), (head - 0.6) * 3.0)
    return colour


def nearest(colour):
    return min(ALLOWED, key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, PALETTE[i])))


def render(size):
    """Rows top to bottom of (palette index, transparent) pairs."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total, inside = [0.0, 0.0, 0.0], 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = comet((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if c is not None:
                        inside += 1
                        total = [t + v for t, v in zip(total, c)]
            if inside * 2 < SAMPLES * SAMPLES:
                row.append((0, True))
            else:
                row.append((nearest([t / inside for t in total]), False))
        rows.append(row)
    return rows


def image_bytes(size):
    """BITMAPINFOHEADER, palette, colour bits and mask of one icon image."""
    rows = render(size)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor, mask = bytearray(), bytearray()
    for row in reversed(rows):  # bitmaps are stored bottom-up
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for px, (index, transparent) in enumerate(row):
            line[px // 2] |= index << (4 if px % 2 == 0 else 0)
            if transparent:
                bits[px // 8] |= 0x80 >> (px % 8)
        xor += line
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bytes(xor) + bytes(mask)


def icon_file(sizes):
    images = [image_bytes(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "velorin.ico")
    with open(target, "wb") as f:
        f.write(icon_file([48, 32, 24, 20, 16]))


if __name__ == "__main__":
    main()

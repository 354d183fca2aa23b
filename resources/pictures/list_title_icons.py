#!/usr/bin/env python3
"""Draws res/list_title_icons.png: the fax lists' column-title icons, 16 x 16 each, magenta
(FF00FF) where the header's face shows through. 0: a sort mark (a small triangle); 1: the
title of the status column, a fax page with a coloured status dot."""
import struct, sys, zlib

W, H, N = 16, 16, 2
KEY = (255, 0, 255)
img = [[KEY] * (W * N) for _ in range(H)]

def put(i, x, y, c):
    if 0 <= x < W and 0 <= y < H:
        img[y][i * W + x] = c

def rect(i, x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(i, x, y, c)

def frame(i, x0, y0, x1, y1, c):
    for x in range(x0, x1 + 1):
        put(i, x, y0, c); put(i, x, y1, c)
    for y in range(y0, y1 + 1):
        put(i, x0, y, c); put(i, x1, y, c)

DARK, LINES = (64, 64, 64), (150, 150, 150)
# 0: a sort mark, pointing down.
for row in range(5):
    for x in range(4 + row, 12 - row):
        put(0, x, 5 + row, DARK)
# 1: a fax page, its lines, and a green dot at its corner.
rect(1, 2, 1, 11, 14, (255, 255, 255)); frame(1, 2, 1, 11, 14, DARK)
for y in (4, 6, 8, 10):
    for x in range(4, 10):
        put(1, x, y, LINES)
for y in range(9, 16):
    for x in range(9, 16):
        d = ((x - 12) ** 2 + (y - 12) ** 2) ** 0.5
        if d <= 3.0: put(1, x, y, (24, 150, 40))
        elif d <= 3.7: put(1, x, y, (10, 80, 20))

raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in img)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W * N, H, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
open(sys.argv[1], "wb").write(png)

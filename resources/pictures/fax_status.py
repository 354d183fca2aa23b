#!/usr/bin/env python3
"""Draws res/fax_status.png: sixteen 16 x 16 status icons in STATUS order, magenta (FF00FF)
where the list's background shows through."""
import struct, sys, zlib

W, H, N = 16, 16, 16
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

def line(i, x0, y0, x1, y1, c, w=1):
    steps = max(abs(x1 - x0), abs(y1 - y0)) or 1
    for s in range(steps + 1):
        x = round(x0 + (x1 - x0) * s / steps); y = round(y0 + (y1 - y0) * s / steps)
        for d in range(w):
            put(i, x, y + d, c)

def disc(i, cx, cy, r, fill, edge):
    for y in range(H):
        for x in range(W):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if d <= r - 0.5: put(i, x, y, fill)
            elif d <= r + 0.5: put(i, x, y, edge)

def page(i, fill=(255, 255, 255)):
    rect(i, 3, 1, 12, 14, fill); frame(i, 3, 1, 12, 14, (64, 64, 64))
    for y in (4, 6, 8, 10):
        line(i, 5, y, 10, y, (150, 150, 150))

def envelope(i, fill, open_=False):
    rect(i, 1, 4, 14, 13, fill); frame(i, 1, 4, 14, 13, (96, 80, 32))
    if open_:
        line(i, 1, 4, 7, 0, (96, 80, 32)); line(i, 14, 4, 8, 0, (96, 80, 32))
        line(i, 1, 13, 7, 8, (96, 80, 32)); line(i, 14, 13, 8, 8, (96, 80, 32))
    else:
        line(i, 1, 4, 7, 9, (96, 80, 32)); line(i, 14, 4, 8, 9, (96, 80, 32))

def arrow_right(i, y, c):
    line(i, 2, y, 11, y, c, 2); line(i, 9, y - 3, 12, y, c); line(i, 9, y + 4, 12, y + 1, c)
    line(i, 10, y - 2, 13, y + 1, c)

RED, GREEN, BLUE = (200, 24, 24), (24, 150, 40), (30, 80, 200)
GREY, YELLOW, ORANGE = (128, 128, 128), (240, 200, 40), (230, 130, 20)
# 0: no status, left clear.
# 1 Failed: a red cross.
line(1, 2, 2, 13, 13, RED, 2); line(1, 13, 2, 2, 13, RED, 2)
# 2 Success: a green tick.
line(2, 2, 8, 6, 12, GREEN, 2); line(2, 6, 12, 13, 3, GREEN, 2)
# 3 Unsubmit: a grey page.
page(3, (220, 220, 220))
# 4 Uploading: a blue arrow up over a bar.
line(4, 7, 3, 7, 12, BLUE); line(4, 8, 3, 8, 12, BLUE)
line(4, 3, 7, 7, 2, BLUE); line(4, 12, 7, 8, 2, BLUE); rect(4, 2, 13, 13, 14, GREY)
# 5 Waiting: an hourglass.
line(5, 3, 1, 12, 1, (96, 64, 0)); line(5, 3, 14, 12, 14, (96, 64, 0))
for y in range(2, 8):
    line(5, 2 + y, y, 13 - y, y, YELLOW)
for y in range(8, 14):
    line(5, 15 - y, y, y, y, YELLOW)
# 6 Sending: a page with a blue arrow.
page(6); arrow_right(6, 8, BLUE)
# 7 Stopped: a red square.
rect(7, 3, 3, 12, 12, RED); frame(7, 3, 3, 12, 12, (120, 0, 0))
# 8 Schedule: a clock.
disc(8, 7.5, 7.5, 6.5, (255, 255, 255), (40, 40, 40)); line(8, 7, 3, 7, 8, (40, 40, 40))
line(8, 8, 8, 11, 8, (40, 40, 40))
# 9 Manual: an orange page with a bold bar (to be sent by hand).
page(9, (255, 230, 190)); rect(9, 5, 11, 10, 12, ORANGE)
# 10 Unverify: a question mark on yellow.
disc(10, 7.5, 7.5, 6.5, YELLOW, (120, 90, 0))
for x, y in ((6, 4), (7, 3), (8, 3), (9, 4), (9, 5), (8, 6), (7, 7), (7, 8), (7, 11)):
    put(10, x, y, (40, 40, 40))
# 11 Unread: a closed envelope.
envelope(11, YELLOW)
# 12 Read: an open envelope.
envelope(12, (250, 245, 225), open_=True)
# 13 Replied: an open envelope with a green arrow.
envelope(13, (250, 245, 225), open_=True); line(13, 4, 11, 11, 11, GREEN, 2)
line(13, 4, 11, 7, 8, GREEN); line(13, 4, 12, 7, 15, GREEN)
# 14 Distributed: two envelopes.
rect(14, 4, 1, 14, 8, (250, 245, 225)); frame(14, 4, 1, 14, 8, (96, 80, 32))
rect(14, 1, 6, 11, 14, YELLOW); frame(14, 1, 6, 11, 14, (96, 80, 32))
line(14, 1, 6, 6, 10, (96, 80, 32)); line(14, 11, 6, 6, 10, (96, 80, 32))
# 15 Printed: a printer.
rect(15, 4, 1, 11, 6, (255, 255, 255)); frame(15, 4, 1, 11, 6, (64, 64, 64))
rect(15, 1, 6, 14, 11, GREY); frame(15, 1, 6, 14, 11, (64, 64, 64))
rect(15, 4, 10, 11, 14, (255, 255, 255)); frame(15, 4, 10, 11, 14, (64, 64, 64))

raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in img)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W * N, H, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
open(sys.argv[1], "wb").write(png)

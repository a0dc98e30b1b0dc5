#!/usr/bin/env python3
"""Draws the project pages' pictures (run by hand; the PNGs are kept in the tree).

Each picture is a few strokes given as distance functions, rendered with 4x4 supersampling."""
import math, struct, zlib, os

HERE = os.path.dirname(os.path.abspath(__file__))

def seg(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)

def ring(px, py, cx, cy, r):
    return abs(math.hypot(px - cx, py - cy) - r)

def arc(px, py, cx, cy, r, a0, a1):
    a = math.degrees(math.atan2(py - cy, px - cx)) % 360
    inside = (a0 <= a <= a1) if a0 <= a1 else (a >= a0 or a <= a1)
    if inside:
        return ring(px, py, cx, cy, r)
    ends = [(cx + r * math.cos(math.radians(v)), cy + r * math.sin(math.radians(v))) for v in (a0, a1)]
    return min(math.hypot(px - x, py - y) for x, y in ends)

def rect(px, py, x0, y0, x1, y1):
    return min(seg(px, py, x0, y0, x1, y0), seg(px, py, x1, y0, x1, y1),
               seg(px, py, x1, y1, x0, y1), seg(px, py, x0, y1, x0, y0))

def filled_rect(px, py, x0, y0, x1, y1):
    return 0.0 if x0 <= px <= x1 and y0 <= py <= y1 else 99.0

def png(path, w, h, shapes, color, width):
    r, g, b = color
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            cover = 0
            for sy in range(4):
                for sx in range(4):
                    px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                    if min(f(px, py) for f in shapes) <= width / 2:
                        cover += 1
            row += bytes([r, g, b, int(255 * cover / 16)])
        rows.append(bytes(row))
    raw = b"".join(rows)
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) \
        + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, path), "wb") as f:
        f.write(data)

DARK = (0x30, 0x31, 0x33)
GREEN = (0x1B, 0xA8, 0x54)
GREY = (0xC0, 0xC4, 0xCC)
S = 40  # drawn at twice the 20-pixel size

L = lambda *a: (lambda x, y: seg(x, y, *a))
R = lambda *a: (lambda x, y: rect(x, y, *a))
C = lambda *a: (lambda x, y: ring(x, y, *a))
A = lambda *a: (lambda x, y: arc(x, y, *a))
F = lambda *a: (lambda x, y: filled_rect(x, y, *a))

icons = {
    "new.png": [L(20, 8, 20, 32), L(8, 20, 32, 20)],
    "operate.png": [R(7, 7, 17, 17), R(23, 7, 33, 17), R(7, 23, 17, 33), R(23, 23, 33, 33)],
    "import.png": [L(20, 5, 20, 24), L(12, 16, 20, 24), L(28, 16, 20, 24), L(7, 26, 7, 34), L(7, 34, 33, 34), L(33, 34, 33, 26)],
    "export.png": [L(20, 24, 20, 5), L(12, 13, 20, 5), L(28, 13, 20, 5), L(7, 26, 7, 34), L(7, 34, 33, 34), L(33, 34, 33, 26)],
    "sort.png": [L(12, 6, 12, 33), L(6, 26, 12, 33), L(18, 26, 12, 33), L(28, 33, 28, 6), L(22, 13, 28, 6), L(34, 13, 28, 6)],
    "refresh.png": [A(20, 20, 12, 40, 340), L(32, 9, 32, 17), L(32, 17, 24, 17)],
    "copy.png": [R(13, 13, 33, 33), L(7, 27, 7, 7), L(7, 7, 27, 7)],
    "paste.png": [R(8, 9, 32, 34), R(14, 5, 26, 11), L(14, 20, 26, 20), L(14, 27, 26, 27)],
    "rename.png": [L(10, 30, 28, 12), L(28, 12, 32, 16), L(32, 16, 14, 34), L(14, 34, 9, 34), L(9, 34, 10, 30), L(6, 36, 34, 36)],
    "delete.png": [L(6, 10, 34, 10), L(15, 10, 16, 5), L(16, 5, 24, 5), L(24, 5, 25, 10), R(10, 10, 30, 35), L(17, 16, 17, 29), L(23, 16, 23, 29)],
    "sort_by_time.png": [C(20, 20, 13), L(20, 20, 20, 11), L(20, 20, 27, 24)],
    "sort_by_word.png": [L(6, 32, 14, 8), L(14, 8, 22, 32), L(9, 24, 19, 24), L(26, 12, 34, 12), L(26, 20, 34, 20), L(26, 28, 34, 28)],
    # left_arrow.png comes with the shell.
    "switch.png": [L(6, 14, 32, 14), L(26, 8, 32, 14), L(8, 26, 34, 26), L(14, 32, 8, 26)],
}
for name, shapes in icons.items():
    png(name, S, S, shapes, DARK, 3.0)
png("arrow_right_green.png", S, S, [L(15, 8, 27, 20), L(27, 20, 15, 32)], GREEN, 3.2)
# The empty-list picture: an open folder with a dashed base line, 140 by 112.
png("no_project.png", 140, 112, [R(24, 30, 116, 92), L(24, 30, 56, 30), L(56, 30, 64, 40), L(64, 40, 116, 40),
                                  L(40, 62, 100, 62), L(40, 74, 84, 74)]
    + [L(10 + i * 14, 104, 18 + i * 14, 104) for i in range(9)], GREY, 3.0)

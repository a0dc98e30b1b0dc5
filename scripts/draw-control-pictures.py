#!/usr/bin/env python3
"""Draws the small pictures of the control library and the keyboard.

The drawings are our own simple shapes; run this script again after changing one.
Usage: draw-control-pictures.py <repo root>
"""
import math
import os
import struct
import sys
import zlib

SS = 4  # supersampling per axis


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.cov = [[None] * (w * SS) for _ in range(h * SS)]

    def _put(self, x, y, rgba):
        if 0 <= x < self.w * SS and 0 <= y < self.h * SS:
            self.cov[y][x] = rgba

    def fill(self, inside, rgba):
        for y in range(self.h * SS):
            fy = (y + 0.5) / SS
            row = self.cov[y]
            for x in range(self.w * SS):
                if inside((x + 0.5) / SS, fy):
                    row[x] = rgba

    def rect(self, x0, y0, x1, y1, rgba, r=0):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            if r <= 0:
                return True
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.fill(inside, rgba)

    def circle(self, cx, cy, r, rgba, inner=0):
        self.fill(lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, rgba)

    def line(self, pts, width, rgba):
        hw = width / 2.0

        def seg_dist(px, py, ax, ay, bx, by):
            dx, dy = bx - ax, by - ay
            l2 = dx * dx + dy * dy
            t = 0 if l2 == 0 else max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / l2))
            qx, qy = ax + t * dx, ay + t * dy
            return math.hypot(px - qx, py - qy)
        segs = list(zip(pts, pts[1:]))
        self.fill(lambda x, y: any(seg_dist(x, y, a[0], a[1], b[0], b[1]) <= hw for a, b in segs), rgba)

    def polygon(self, pts, rgba):
        def inside(x, y):
            c = False
            n = len(pts)
            for i in range(n):
                (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % n]
                if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                    c = not c
            return c
        self.fill(inside, rgba)

    def pixels(self):
        out = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                acc = [0, 0, 0, 0]
                for sy in range(SS):
                    for sx in range(SS):
                        p = self.cov[y * SS + sy][x * SS + sx]
                        if p:
                            a = p[3]
                            acc[0] += p[0] * a
                            acc[1] += p[1] * a
                            acc[2] += p[2] * a
                            acc[3] += a
                n = SS * SS
                a = acc[3] / n
                if acc[3]:
                    row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(a)))
                else:
                    row.append((0, 0, 0, 0))
            out.append(row)
        return out


def png(path, canvas):
    rows = canvas.pixels()
    raw = b"".join(b"\0" + bytes(c for px in r for c in px) for r in rows)

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def gif(path, frames, w, h, palette):
    """frames: lists of palette indexes (w*h each); index 0 is transparent."""
    def lzw(indexes):
        # Plain 8-bit LZW with a clear code before every few codes keeps the table small.
        bits, nbits, out = 0, 0, bytearray()
        clear, end, size = 256, 257, 9

        def emit(code):
            nonlocal bits, nbits
            bits |= code << nbits
            nbits += size
            while nbits >= 8:
                out.append(bits & 0xFF)
                bits >>= 8
                nbits -= 8
        for i, v in enumerate(indexes):
            if i % 200 == 0:
                emit(clear)
            emit(v)
        emit(end)
        if nbits:
            out.append(bits & 0xFF)
        blocks = bytearray([8])
        for i in range(0, len(out), 255):
            part = out[i:i + 255]
            blocks += bytes([len(part)]) + part
        return bytes(blocks + b"\0")
    pal = bytearray()
    for i in range(256):
        pal += bytes(palette[i] if i < len(palette) else (0, 0, 0))
    data = b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0) + bytes(pal)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for fr in frames:
        data += b"\x21\xF9\x04\x09" + struct.pack("<H", 8) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0) + lzw(fr)
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


def hexc(s, a=255):
    s = s.lstrip("#")
    return (int(s[0:2], 16), int(s[2:4], 16), int(s[4:6], 16), a)


BLUE, DARK, GREY, WHITE = hexc("295AB0"), hexc("454E66"), hexc("ABB5CC"), hexc("FFFFFF")
GREEN, RED, ORANGE, LIGHT = hexc("27B67B"), hexc("F04848"), hexc("FF7214"), hexc("7AA4EF")


def cross(c, s, col, w=2.0, m=0.28):
    c.line([(s * m, s * m), (s * (1 - m), s * (1 - m))], w, col)
    c.line([(s * (1 - m), s * m), (s * m, s * (1 - m))], w, col)


def hook(c, s, col, w=2.0):
    c.line([(s * 0.22, s * 0.52), (s * 0.42, s * 0.72), (s * 0.78, s * 0.3)], w, col)


def chevron(c, s, col, direction, w=2.0):
    pts = {"left": [(0.62, 0.25), (0.38, 0.5), (0.62, 0.75)],
           "right": [(0.38, 0.25), (0.62, 0.5), (0.38, 0.75)],
           "up": [(0.25, 0.62), (0.5, 0.38), (0.75, 0.62)],
           "down": [(0.25, 0.38), (0.5, 0.62), (0.75, 0.38)]}[direction]
    c.line([(x * s, y * s) for x, y in pts], w, col)


def badge(path, s, col, mark):
    c = Canvas(s, s)
    c.circle(s / 2, s / 2, s / 2 - 0.5, col)
    if mark == "i":
        c.rect(s * 0.45, s * 0.42, s * 0.55, s * 0.76, WHITE)
        c.circle(s / 2, s * 0.29, s * 0.07, WHITE)
    elif mark == "!":
        c.rect(s * 0.45, s * 0.22, s * 0.55, s * 0.6, WHITE)
        c.circle(s / 2, s * 0.74, s * 0.07, WHITE)
    elif mark == "ok":
        hook(c, s, WHITE, s * 0.1)
    elif mark == "x":
        cross(c, s, WHITE, s * 0.1, 0.32)
    png(path, c)


def svg(path, body, s=20):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
                % (s, s, s, s, body))


def controls(root):
    d = os.path.join(root, "src/Qml/Controls/Resource")
    p = lambda n: os.path.join(d, n)
    svg(p("close.svg"), '<path d="M5 5 L15 15 M15 5 L5 15" stroke="#000000" stroke-width="1.6" fill="none"/>')
    svg(p("hook.svg"), '<path d="M4.5 10.5 L8.5 14 L15.5 6.5" stroke="#FFFFFF" stroke-width="2" fill="none"/>')
    svg(p("checked.svg"), '<circle cx="10" cy="10" r="8" fill="#27B67B"/>'
        '<path d="M6 10.5 L9 13 L14 7.5" stroke="#FFFFFF" stroke-width="1.8" fill="none"/>')
    svg(p("flipUp.svg"), '<path d="M5 12.5 L10 7.5 L15 12.5" stroke="#000000" stroke-width="1.8" fill="none"/>')
    svg(p("flipDown.svg"), '<path d="M5 7.5 L10 12.5 L15 7.5" stroke="#000000" stroke-width="1.8" fill="none"/>')
    c = Canvas(12, 9); c.line([(1.5, 4.5), (4.5, 7.2), (10.5, 1.5)], 1.8, WHITE); png(p("checked.png"), c)
    c = Canvas(16, 16); cross(c, 16, DARK, 1.6); png(p("close_black_16.png"), c)
    c = Canvas(20, 20); cross(c, 20, DARK, 2.0); png(p("msgbox_close.png"), c)
    for n, dirn in (("left_page.png", "left"), ("right_page.png", "right"), ("leftFlip.png", "left"),
                    ("rightFlip.png", "right"), ("arrow_right.png", "right")):
        c = Canvas(20, 20); chevron(c, 20, DARK, dirn); png(p(n), c)
    for n, dirn in (("leftFlip_disable.png", "left"), ("rightFlip_disable.png", "right")):
        c = Canvas(20, 20); chevron(c, 20, GREY, dirn); png(p(n), c)
    for n, dirn, col in (("up.png", "up", DARK), ("down.png", "down", DARK),
                         ("up_disable.png", "up", GREY), ("down_disable.png", "down", GREY)):
        c = Canvas(20, 20); chevron(c, 20, col, dirn, 2.2); png(p(n), c)
    c = Canvas(8, 8); [c.rect(1, y, 7, y + 1, GREY) for y in (2, 4, 6)]; png(p("handle.png"), c)
    # Joints that round the menu's selected item into its neighbours.
    c = Canvas(8, 8); c.fill(lambda x, y: (x - 0) ** 2 + (y - 0) ** 2 >= 64, hexc("FFFFFF")); png(p("bottom_right.png"), c)
    c = Canvas(8, 8); c.fill(lambda x, y: (x - 0) ** 2 + (y - 8) ** 2 >= 64, hexc("FFFFFF")); png(p("top_right.png"), c)
    c = Canvas(152, 36); c.rect(0, 0, 152, 36, hexc("FFFFFF")); c.rect(0, 8, 3, 28, BLUE, 1); png(p("menu_selected.png"), c)
    c = Canvas(144, 36); c.rect(0, 0, 144, 36, hexc("E7E9EF"), 4); png(p("menu_hover.png"), c)
    for n, col, mark in (("msgbox_info.png", BLUE, "i"), ("msgbox_success.png", GREEN, "ok"),
                         ("msgbox_warning.png", ORANGE, "!"), ("msgbox_caution.png", hexc("E3C323"), "!"),
                         ("msgbox_failure.png", RED, "x")):
        badge(p(n), 32, col, mark)
    badge(p("warning_24.png"), 24, ORANGE, "!")
    badge(p("success_24.png"), 24, GREEN, "ok")
    c = Canvas(16, 16); c.rect(1, 3, 7, 6, hexc("FFB889"), 1); c.rect(1, 5, 15, 14, hexc("FF9C5A"), 1); png(p("folder.png"), c)
    c = Canvas(16, 16); c.polygon([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15)], hexc("93ACD7"))
    c.polygon([(10, 1), (13, 4), (10, 4)], hexc("D4DEEF")); png(p("file.png"), c)
    c = Canvas(20, 20); c.circle(10, 10, 8, BLUE); hook(c, 20, WHITE, 1.8); png(p("file_selected.png"), c)
    c = Canvas(20, 20); c.rect(2, 5, 9, 8, hexc("7F9CD0"), 1); c.rect(2, 7, 18, 17, hexc("547BC0"), 1)
    c.rect(9.2, 9, 10.8, 15, WHITE); c.rect(7, 11.2, 13, 12.8, WHITE); png(p("newFolder.png"), c)
    for n, col in (("view_normal.png", GREY), ("view_hover.png", LIGHT), ("view_click.png", BLUE)):
        c = Canvas(20, 20)
        c.fill(lambda x, y: ((x - 10) / 8.5) ** 2 + ((y - 10) / 5) ** 2 <= 1, col)
        c.circle(10, 10, 3.2, WHITE); c.circle(10, 10, 1.8, col); png(p(n), c)
    for n, col in (("edit_normal.png", GREY), ("edit_hover.png", LIGHT), ("edit_click.png", BLUE)):
        c = Canvas(20, 20); c.line([(5, 15), (14.5, 5.5)], 3.2, col); c.polygon([(3.5, 16.5), (4.2, 13.2), (6.8, 15.8)], col)
        png(p(n), c)
    c = Canvas(16, 16); c.line([(3, 6), (13, 6)], 1.5, DARK); c.polygon([(10, 3), (14, 6), (10, 9)], DARK)
    c.line([(3, 11), (13, 11)], 1.5, DARK); c.polygon([(6, 8), (2, 11), (6, 14)], DARK); png(p("iostatus.png"), c)
    star = [(10 + (8 if i % 2 == 0 else 3.5) * math.sin(i * math.pi / 5),
             10.5 - (8 if i % 2 == 0 else 3.5) * math.cos(i * math.pi / 5)) for i in range(10)]
    for scale, suffix in ((1, ""), (2, "@2x")):
        s = 20 * scale
        c = Canvas(s, s); c.polygon([(x * scale, y * scale) for x, y in star], hexc("FF9C5A"))
        png(p("favourite%s.png" % suffix), c)
        c = Canvas(s, s)
        for i in range(3):
            c.rect(2 * scale, (3 + 5 * i) * scale, 18 * scale, (6 + 5 * i) * scale, GREY, scale)
        png(p("view%s.png" % suffix), c)
    # Waiting: eight dots, one brighter dot running round.
    pal = [(0, 0, 0), (0x29, 0x5A, 0xB0), (0xBF, 0xCE, 0xE8)]
    frames = []
    for f in range(8):
        idx = []
        for y in range(32):
            for x in range(32):
                v = 0
                for k in range(8):
                    a = k * math.pi / 4
                    cx, cy = 16 + 11 * math.sin(a), 16 - 11 * math.cos(a)
                    if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= 9:
                        v = 1 if k == f else 2
                idx.append(v)
        frames.append(idx)
    gif(p("waiting.gif"), frames, 32, 32, pal)


def keyboard(root):
    d = os.path.join(root, "src/Qml/VirtualKeyboard/Resource")
    p = lambda n: os.path.join(d, n)
    c = Canvas(24, 24); cross(c, 24, DARK, 2.0, 0.3); png(p("close.png"), c)
    c = Canvas(32, 24); c.polygon([(2, 12), (10, 4), (30, 4), (30, 20), (10, 20)], DARK)
    cross_c = [(15, 8), (23, 16)], [(23, 8), (15, 16)]
    for seg in cross_c:
        c.line(seg, 2.0, WHITE)
    png(p("clear.png"), c)
    c = Canvas(24, 24); c.polygon([(12, 3), (21, 12), (16, 12), (16, 20), (8, 20), (8, 12), (3, 12)], DARK); png(p("shift.png"), c)
    c = Canvas(24, 24); c.polygon([(15, 5), (7, 12), (15, 19)], DARK); png(p("arrow_left.png"), c)
    c = Canvas(24, 24); c.polygon([(9, 5), (17, 12), (9, 19)], DARK); png(p("arrow_right.png"), c)
    c = Canvas(24, 24); hook(c, 24, WHITE, 2.4); png(p("confirmed.png"), c)


def shell(root):
    # The main program's own pictures that the controls and the frame ask for.
    d = os.path.join(root, "src/Core/resource")
    p = lambda n: os.path.join(d, n)
    c = Canvas(24, 24); chevron(c, 24, DARK, "left"); png(p("left.png"), c)
    c = Canvas(24, 24); chevron(c, 24, DARK, "right"); png(p("right.png"), c)
    c = Canvas(24, 24); c.polygon([(15, 5), (7, 12), (15, 19)], DARK); png(p("left_arrow.png"), c)
    c = Canvas(24, 24); cross(c, 24, DARK, 2.0, 0.3); png(p("close.png"), c)
    c = Canvas(96, 96)
    c.rect(20, 14, 76, 82, GREY, r=6)
    c.rect(30, 30, 66, 35, WHITE); c.rect(30, 44, 66, 49, WHITE); c.rect(30, 58, 54, 63, WHITE)
    png(p("no_info.png"), c)
    svg(p("win_close.svg"), '<path d="M5 5 L15 15 M15 5 L5 15" stroke="#454E66" stroke-width="1.6" fill="none"/>')
    svg(p("win_minimize.svg"), '<path d="M4 14 L16 14" stroke="#454E66" stroke-width="1.6" fill="none"/>')


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    controls(root)
    keyboard(root)
    shell(root)

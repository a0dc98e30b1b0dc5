#!/usr/bin/env python3
"""Draws the pictures of the shell's home, login, log, version and plug-in pages.

Our own simple shapes, written as PNG and SVG; run again after changing one.
Usage: draw-shell-pages-pictures.py <repo root>
"""
import math
import os
import struct
import sys
import zlib

SS = 3


def png(path, w, h, shapes):
    """shapes: list of (inside(x, y) -> bool, (r, g, b, a))."""
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    px, py = x + (sx + 0.5) / SS, y + (sy + 0.5) / SS
                    colour = None
                    for inside, rgba in shapes:
                        if inside(px, py):
                            colour = rgba
                    if colour:
                        a = colour[3] / 255.0
                        acc[0] += colour[0] * a
                        acc[1] += colour[1] * a
                        acc[2] += colour[2] * a
                        acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes([int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]), int(alpha * 255)])
            else:
                row += bytes(4)
        rows.append(bytes(row))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, t):
    return lambda x, y: (r - t) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1, rad=0):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        if rad <= 0:
            return True
        cx = min(max(x, x0 + rad), x1 - rad)
        cy = min(max(y, y0 + rad), y1 - rad)
        return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad
    return inside


def seg(ax, ay, bx, by, t):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        L = dx * dx + dy * dy
        u = 0 if L == 0 else max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / L))
        px, py = ax + u * dx, ay + u * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (t / 2) ** 2
    return inside


def poly(points):
    def inside(x, y):
        c = False
        n = len(points)
        for i in range(n):
            x0, y0 = points[i]
            x1, y1 = points[(i + 1) % n]
            if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
                c = not c
        return c
    return inside


BLUE = (38, 110, 235, 255)
GREY = (140, 146, 160, 255)
DARK = (60, 66, 80, 255)
RED = (224, 64, 64, 255)
GREEN = (40, 170, 110, 255)
ORANGE = (240, 140, 40, 255)
WHITE = (255, 255, 255, 255)
LIGHT = (220, 230, 250, 255)


def person(colour, s):
    return [(circle(s * 0.5, s * 0.34, s * 0.18), colour),
            (lambda x, y: y >= s * 0.58 and ((x - s * 0.5) / (s * 0.34)) ** 2 + ((y - s * 0.92) / (s * 0.36)) ** 2 <= 1, colour)]


def eye(s, crossed):
    shapes = [(lambda x, y: ((x - s / 2) / (s * 0.44)) ** 2 + ((y - s / 2) / (s * 0.26)) ** 2 <= 1, GREY),
              (lambda x, y: ((x - s / 2) / (s * 0.34)) ** 2 + ((y - s / 2) / (s * 0.17)) ** 2 <= 1, WHITE),
              (circle(s / 2, s / 2, s * 0.12), GREY)]
    if crossed:
        shapes.append((seg(s * 0.15, s * 0.85, s * 0.85, s * 0.15, s * 0.09), GREY))
    return shapes


def card(w, h, colour, kind):
    shapes = [(rect(0, 0, w, h, 8), LIGHT)]
    if kind == "editor":
        for i in range(4):
            y = 12 + i * 11
            shapes.append((rect(16, y, 16 + (w - 40) * (0.9 - 0.18 * (i % 3)), y + 5, 2), colour))
    else:
        shapes.append((rect(18, 14, w * 0.45, 24, 3), colour))
        shapes.append((rect(18, 20, w - 18, h - 12, 4), colour))
    return shapes


def svg(path, body, size=24):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 24 24">%s</svg>\n'
                % (size, size, body))


def main(root):
    res = os.path.join(root, "src/Core/shellpages/resource")
    Res = os.path.join(root, "src/Core/shellpages/Resource")
    blue = "#266EEB"
    stroke = 'fill="none" stroke="%s" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"' % blue
    home_icons = {
        "home": '<path d="M3 11 L12 4 L21 11 M6 9.5 V20 H18 V9.5" %s/><rect x="10" y="14" width="4" height="6" fill="%s"/>' % (stroke, blue),
        "global_var": '<text x="12" y="16" font-size="11" text-anchor="middle" fill="%s" font-family="sans-serif">{x}</text>' % blue,
        "io_monitor": '<rect x="4" y="6" width="16" height="12" rx="2" %s/><circle cx="9" cy="12" r="2" fill="%s"/><circle cx="15" cy="12" r="2" %s/>' % (stroke, blue, stroke),
        "state_monitor": '<path d="M3 13 H7 L10 6 L14 18 L17 13 H21" %s/>' % stroke,
        "serve_state": '<circle cx="12" cy="12" r="7" %s/><path d="M12 7 V12 L15 14" %s/>' % (stroke, stroke),
        "robot_set": '<path d="M5 20 H13 M9 20 V14 L14 9 L18 12" %s/><circle cx="14" cy="9" r="1.8" fill="%s"/>' % (stroke, blue),
        "zero_point": '<circle cx="12" cy="12" r="7" %s/><circle cx="12" cy="12" r="2" fill="%s"/><path d="M12 2 V6 M12 18 V22 M2 12 H6 M18 12 H22" %s/>' % (stroke, blue, stroke),
        "install_param": '<rect x="5" y="4" width="14" height="16" rx="2" %s/><path d="M8 9 H16 M8 13 H16 M8 17 H12" %s/>' % (stroke, stroke),
        "perphera": '<rect x="3" y="8" width="8" height="8" rx="1.5" %s/><rect x="13" y="8" width="8" height="8" rx="1.5" %s/><path d="M11 12 H13" %s/>' % (stroke, stroke, stroke),
        "motion": '<path d="M4 18 C8 6 16 6 20 18" %s/><path d="M17 15 L20 18 L22 14" %s/>' % (stroke, stroke),
        "control_param": '<path d="M6 4 V20 M12 4 V20 M18 4 V20" %s/><circle cx="6" cy="9" r="2" fill="%s"/><circle cx="12" cy="15" r="2" fill="%s"/><circle cx="18" cy="8" r="2" fill="%s"/>' % (stroke, blue, blue, blue),
        "work_space": '<path d="M12 3 L20 7.5 V16.5 L12 21 L4 16.5 V7.5 Z M4 7.5 L12 12 L20 7.5 M12 12 V21" %s/>' % stroke,
    }
    for name, body in home_icons.items():
        svg(os.path.join(res, "home", name + ".svg"), body)
    grey = 'fill="none" stroke="#5A6070" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"'
    svg(os.path.join(res, "editor/up.svg"), '<path d="M6 15 L12 9 L18 15" %s/>' % grey)
    svg(os.path.join(res, "editor/down.svg"), '<path d="M6 9 L12 15 L18 9" %s/>' % grey)
    for name, colour in (("user_custom_big", "#28AA6E"), ("user_editor_big", "#266EEB"),
                         ("user_manager_big", "#F08C28"), ("user_factory_big", "#8A4FD8")):
        svg(os.path.join(res, name + ".svg"),
            '<circle cx="12" cy="12" r="11.5" fill="%s" opacity="0.15"/><circle cx="12" cy="9" r="4" fill="%s"/>'
            '<path d="M4.5 20 C6 14.5 18 14.5 19.5 20 Z" fill="%s"/>' % (colour, colour, colour), 96)

    png(os.path.join(res, "version_default.png"), 20, 20,
        [(circle(10, 10, 9), BLUE), (rect(9, 8.5, 11, 15), WHITE), (circle(10, 5.6, 1.3), WHITE)])
    png(os.path.join(res, "version_info.png"), 16, 16,
        [(circle(8, 8, 7.5), ORANGE), (rect(7.1, 3.5, 8.9, 9.5), WHITE), (circle(8, 12, 1.1), WHITE)])
    png(os.path.join(res, "editor_entry.png"), 156, 68, card(156, 68, BLUE, "editor"))
    png(os.path.join(res, "project_entry.png"), 120, 68, card(120, 68, BLUE, "project"))
    png(os.path.join(res, "project_disable.png"), 120, 68, card(120, 68, GREY, "project"))
    png(os.path.join(res, "right_arrow.png"), 16, 16, [(seg(6, 3.5, 11, 8, 1.8), GREY), (seg(11, 8, 6, 12.5, 1.8), GREY)])
    for name, colour in (("user_icon", GREEN), ("edit_icon", BLUE), ("manage_icon", ORANGE), ("factory_icon", (138, 79, 216, 255))):
        png(os.path.join(res, name + ".png"), 20, 20, person(colour, 20))
    png(os.path.join(res, "delete.png"), 20, 20,
        [(rect(4, 4, 16, 6, 1), DARK), (rect(8, 2, 12, 4.5, 1), DARK), (rect(5.5, 6.5, 14.5, 18, 1.5), DARK),
         (rect(8, 8.5, 9.2, 15.5), WHITE), (rect(10.8, 8.5, 12, 15.5), WHITE)])
    png(os.path.join(res, "install.png"), 20, 20,
        [(seg(10, 3, 10, 12, 2), DARK), (poly([(6, 9), (14, 9), (10, 14)]), DARK), (rect(3, 15, 17, 17.2, 1), DARK)])
    png(os.path.join(res, "upgrade.png"), 20, 20,
        [(seg(10, 8, 10, 17, 2), DARK), (poly([(5.5, 9), (14.5, 9), (10, 3.5)]), DARK)])
    png(os.path.join(res, "uninstall.png"), 20, 20,
        [(ring(10, 10, 8, 1.8), DARK), (seg(6, 10, 14, 10, 2), DARK)])
    png(os.path.join(Res, "pwd_show.png"), 20, 20, eye(20, False))
    png(os.path.join(Res, "pwd_hide.png"), 20, 20, eye(20, True))
    png(os.path.join(Res, "GlobalTipPopup/close.png"), 24, 24,
        [(seg(7, 7, 17, 17, 2), DARK), (seg(17, 7, 7, 17, 2), DARK)])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")

#!/usr/bin/env python3
"""Draws the home groups' icons of the main program (our own simple shapes).

Usage: draw-home-icons.py <repo root>
"""
import importlib.util
import os
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("pictures", os.path.join(_here, "draw-control-pictures.py"))
pic = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(pic)

S = 48
W = pic.WHITE


def tile(glyph):
    c = pic.Canvas(S, S)
    c.rect(2, 2, S - 2, S - 2, pic.BLUE, r=10)
    glyph(c)
    return c


def gear(c, cx=24, cy=24, r=10):
    for i in range(8):
        import math
        a = i * math.pi / 4
        c.line([(cx + r * 0.6 * math.cos(a), cy + r * 0.6 * math.sin(a)),
                (cx + r * 1.25 * math.cos(a), cy + r * 1.25 * math.sin(a))], 4.5, W)
    c.circle(cx, cy, r, W, inner=r * 0.45)


ICONS = {
    "home/global_var.png": lambda c: (c.line([(17, 14), (13, 24), (17, 34)], 3, W),
                                      c.line([(31, 14), (35, 24), (31, 34)], 3, W),
                                      c.line([(20, 19), (28, 29)], 3, W), c.line([(28, 19), (20, 29)], 3, W)),
    "home/io_monitor.png": lambda c: (c.rect(12, 14, 36, 34, W, r=3), c.rect(15, 17, 33, 31, pic.BLUE),
                                      c.circle(20, 24, 3, W), c.circle(28, 24, 3, W)),
    "home/state_monitor.png": lambda c: c.line([(10, 26), (17, 26), (21, 15), (27, 34), (31, 22), (38, 22)], 3, W),
    "home/servo_state.png": lambda c: (c.circle(24, 24, 12, W, inner=9), c.line([(24, 24), (31, 17)], 3, W),
                                       c.circle(24, 24, 2.5, W)),
    "home/condition.png": lambda c: (c.rect(12, 28, 17, 36, W), c.rect(21, 20, 26, 36, W), c.rect(30, 13, 35, 36, W)),
    "home/document_manage.png": lambda c: (c.polygon([(14, 11), (28, 11), (35, 18), (35, 37), (14, 37)], W),
                                           c.rect(18, 22, 31, 24, pic.BLUE), c.rect(18, 28, 31, 30, pic.BLUE)),
    "set.png": lambda c: gear(c),
    "home/robot_set.png": lambda c: (c.rect(14, 31, 30, 36, W), c.line([(22, 31), (22, 22), (32, 14)], 4, W),
                                     c.circle(22, 22, 3.5, W), c.circle(33, 13, 2.5, W)),
    "home/zero_point.png": lambda c: (c.circle(24, 24, 11, W, inner=8.5), c.line([(24, 9), (24, 39)], 2.5, W),
                                      c.line([(9, 24), (39, 24)], 2.5, W)),
    "home/install_param.png": lambda c: (c.line([(14, 34), (30, 18)], 5, W), c.circle(32, 16, 6, W, inner=3)),
    "home/perphera.png": lambda c: (c.rect(19, 12, 29, 22, W, r=2), c.line([(24, 22), (24, 30)], 3, W),
                                    c.line([(14, 30), (34, 30)], 3, W), c.rect(11, 30, 17, 36, W), c.rect(31, 30, 37, 36, W)),
    "home/motion.png": lambda c: (c.line([(12, 32), (22, 22), (28, 28), (36, 18)], 3.5, W),
                                  c.polygon([(31, 14), (39, 14), (39, 22)], W)),
    "home/work_space.png": lambda c: (c.polygon([(24, 10), (37, 17), (37, 31), (24, 38), (11, 31), (11, 17)], W),
                                      c.polygon([(24, 15), (32, 19.5), (32, 28.5), (24, 33), (16, 28.5), (16, 19.5)], pic.BLUE)),
    "home/debug.png": lambda c: (c.circle(24, 26, 8, W), c.line([(14, 18), (18, 21)], 2.5, W), c.line([(34, 18), (30, 21)], 2.5, W),
                                 c.line([(12, 27), (16, 27)], 2.5, W), c.line([(36, 27), (32, 27)], 2.5, W),
                                 c.rect(23, 18, 25, 34, pic.BLUE)),
    "home/function_safe.png": lambda c: (c.polygon([(24, 10), (36, 15), (34, 30), (24, 38), (14, 30), (12, 15)], W),
                                         c.line([(18, 24), (23, 29), (31, 19)], 3, pic.BLUE)),
}


def main(root):
    folder = os.path.join(root, "src/Core/resource")
    for name, glyph in ICONS.items():
        pic.png(os.path.join(folder, name), tile(glyph))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")

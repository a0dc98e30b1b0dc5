#!/usr/bin/env python3
"""Draws the pictures of the motion control panels, the virtual key panel, the control-authority
dialog and the functional-safety password dialog.

Our own simple shapes, drawn with the canvas of draw-control-pictures.py; run again after a change.
Usage: draw-panel-pictures.py <repo root>
"""
import importlib.util
import os
import sys

_spec = importlib.util.spec_from_file_location(
    "draw_control_pictures", os.path.join(os.path.dirname(os.path.abspath(__file__)), "draw-control-pictures.py"))
_draw = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_draw)
Canvas, png, svg, hexc = _draw.Canvas, _draw.png, _draw.svg, _draw.hexc
BLUE, DARK, GREY, WHITE, GREEN, RED, ORANGE, LIGHT = (
    _draw.BLUE, _draw.DARK, _draw.GREY, _draw.WHITE, _draw.GREEN, _draw.RED, _draw.ORANGE, _draw.LIGHT)
YELLOW = hexc("F5C400")
KEY, KEY_DOWN, KEY_EDGE = hexc("3D4250"), hexc("202430"), hexc("8A93A8")


def joint_arm(c, s, col, w):
    c.line([(s * 0.2, s * 0.85), (s * 0.8, s * 0.85)], w, col)
    c.line([(s * 0.5, s * 0.85), (s * 0.42, s * 0.5), (s * 0.72, s * 0.28)], w, col)
    c.circle(s * 0.42, s * 0.5, w * 0.9, col)
    c.circle(s * 0.72, s * 0.28, w * 0.8, col)


def key(path, w, h, symbol, pressed=False, col=WHITE):
    c = Canvas(w, h)
    c.rect(0.5, 0.5, w - 0.5, h - 0.5, KEY_EDGE, 5)
    c.rect(1.5, 1.5, w - 1.5, h - 1.5, KEY_DOWN if pressed else KEY, 4)
    cx, cy, r = w / 2, h / 2, min(w, h) * 0.28
    if symbol == "back":
        c.polygon([(cx + r * 0.6, cy - r), (cx - r * 0.6, cy), (cx + r * 0.6, cy + r)], col)
        c.rect(cx - r * 1.0, cy - r, cx - r * 0.7, cy + r, col)
    elif symbol == "forward":
        c.polygon([(cx - r * 0.6, cy - r), (cx + r * 0.6, cy), (cx - r * 0.6, cy + r)], col)
        c.rect(cx + r * 0.7, cy - r, cx + r * 1.0, cy + r, col)
    elif symbol == "start":
        c.polygon([(cx - r * 0.7, cy - r), (cx + r * 0.9, cy), (cx - r * 0.7, cy + r)], GREEN if not pressed else hexc("7FE0B0"))
    elif symbol == "stop":
        c.rect(cx - r * 0.8, cy - r * 0.8, cx + r * 0.8, cy + r * 0.8, RED if not pressed else hexc("FF9A9A"), 1)
    elif symbol == "unit":
        c.rect(cx - r * 1.1, cy - r * 0.3, cx - r * 0.1, cy + r * 0.7, col, 1)
        c.rect(cx + r * 0.1, cy - r * 0.9, cx + r * 1.1, cy + r * 0.1, col, 1)
    elif symbol == "panel":
        for i in range(3):
            y = cy - r * 0.7 + i * r * 0.7
            c.line([(cx - r, y), (cx + r, y)], 1.6, col if not pressed else LIGHT)
            c.circle(cx - r * 0.4 + i * r * 0.4, y, 2.2, col if not pressed else LIGHT)
    elif symbol.isdigit():
        # A plain numbered custom key: a dot per number.
        n = int(symbol)
        for i in range(n):
            c.circle(cx - (n - 1) * 3 + i * 6, cy, 2, col)
    png(path, c)


def enable(path, w, h, pressed, foreign):
    c = Canvas(w, h)
    body = (hexc("2E8B57") if pressed else hexc("5A6275")) if not foreign else (YELLOW if pressed else hexc("8C7A2A"))
    c.rect(0.5, 0.5, w - 0.5, h - 0.5, KEY_EDGE, h / 2)
    c.rect(1.5, 1.5, w - 1.5, h - 1.5, body, h / 2 - 1)
    for i in range(5):
        x = w * 0.3 + i * w * 0.1
        c.line([(x, h * 0.3), (x, h * 0.7)], 1.6, WHITE)
    png(path, c)


def emergency(path, s, on):
    c = Canvas(s, s)
    c.circle(s / 2, s / 2, s / 2 - 0.5, YELLOW)
    c.circle(s / 2, s / 2, s * 0.36, hexc("B01818") if on else RED)
    c.circle(s / 2, s / 2, s * 0.22, hexc("D83030") if on else hexc("FF6A6A"))
    if on:
        c.circle(s / 2, s / 2, s * 0.47, hexc("FFFFFF", 120), inner=s * 0.44)
    png(path, c)


def authority(path, kind, selected):
    s = 48
    c = Canvas(s, s)
    col = BLUE if selected else DARK
    if kind == "tp":
        c.rect(10, 6, 38, 42, col, 4)
        c.rect(14, 10, 34, 28, WHITE, 1)
        c.circle(24, 35, 3, WHITE)
    elif kind == "client":
        c.rect(6, 8, 42, 32, col, 3)
        c.rect(9, 11, 39, 29, WHITE, 1)
        c.rect(18, 34, 30, 37, col)
        c.rect(12, 38, 36, 41, col, 1)
    else:
        c.rect(8, 10, 40, 38, col, 4)
        for i in range(4):
            c.rect(12 + i * 7, 15, 16 + i * 7, 22, WHITE, 1)
            c.circle(14 + i * 7, 30, 2.4, GREEN if selected else GREY)
    png(path, c)


def eye(path, shown):
    s = 24
    c = Canvas(s, s)
    c.fill(lambda x, y: ((x - 12) / 9.5) ** 2 + ((y - 12) / 5.5) ** 2 <= 1, GREY)
    c.fill(lambda x, y: ((x - 12) / 8) ** 2 + ((y - 12) / 4.2) ** 2 <= 1, WHITE)
    c.circle(12, 12, 3.2, DARK)
    if not shown:
        c.line([(4, 19), (20, 5)], 1.8, DARK)
    png(path, c)


def main(root):
    r = lambda *p: os.path.join(root, "src/Core", *p)
    # Control panel column and its pages.
    c = Canvas(32, 32)
    for i, level in enumerate((0.75, 0.45, 0.6)):
        x = 7 + i * 9
        c.line([(x, 5), (x, 27)], 2, GREY)
        c.rect(x - 3.5, 5 + 22 * (1 - level) - 2.5, x + 3.5, 5 + 22 * (1 - level) + 2.5, BLUE, 1.5)
    png(r("ControlPanelResource/motion_control.png"), c)
    c = Canvas(32, 32)
    joint_arm(c, 32, DARK, 2.6)
    png(r("ControlPanelResource/mech_unit.png"), c)
    svg(r("ControlPanelResource/robot.svg"),
        '<path d="M3 17 H13 M8 17 L6.5 10 L12 6" stroke="#295AB0" stroke-width="1.8" fill="none"/>'
        '<circle cx="6.5" cy="10" r="1.4" fill="#295AB0"/><circle cx="12" cy="6" r="1.2" fill="#295AB0"/>', 16)
    svg(r("ControlPanelResource/mechUnit.svg"),
        '<rect x="2" y="9" width="12" height="5" rx="1" fill="#454E66"/>'
        '<circle cx="8" cy="6" r="3.2" fill="none" stroke="#454E66" stroke-width="1.6"/>', 16)
    svg(r("ControlPanelResource/flipUp.svg"),
        '<path d="M5 12 L10 7 L15 12" stroke="#454E66" stroke-width="1.8" fill="none"/>')
    svg(r("ControlPanelResource/flipDown.svg"),
        '<path d="M5 8 L10 13 L15 8" stroke="#454E66" stroke-width="1.8" fill="none"/>')
    for name, fill in (("normal", "#295AB0"), ("hover", "#3C70CC"), ("click", "#1B3F80")):
        svg(r("ControlPanelResource/align_%s.svg" % name),
            '<circle cx="60" cy="60" r="56" fill="%s"/>'
            '<circle cx="60" cy="60" r="44" fill="none" stroke="#FFFFFF" stroke-opacity="0.35" stroke-width="3"/>'
            % fill, 120)
    # Functional-safety password dialog.
    # The close picture "msgbox_close.png" comes with the controls module.
    # Virtual key panel.
    v = lambda n: r("ControlPanelResource/virtual_panel", n)
    for mode, letter in (("auto", "A"), ("manual_low", "L"), ("manual_high", "H")):
        for state, bg, fg in (("default", "#3D4250", "#C8CEDC"), ("selected", "#295AB0", "#FFFFFF")):
            glyph = {"A": '<path d="M9 21 L15 7 L21 21 M11.5 16 H18.5" stroke="%s" stroke-width="2" fill="none"/>',
                     "L": '<path d="M11 7 V21 H20" stroke="%s" stroke-width="2" fill="none"/>',
                     "H": '<path d="M10 7 V21 M20 7 V21 M10 14 H20" stroke="%s" stroke-width="2" fill="none"/>'}[letter]
            svg(v("mode_%s_%s.svg" % (mode, state)),
                '<rect x="0.5" y="0.5" width="29" height="27" rx="3" fill="%s" stroke="#8A93A8"/>' % bg + glyph % fg, 30)
    # The mode keys are 30 x 28: fix the height of the square svg.
    for mode in ("auto", "manual_low", "manual_high"):
        for state in ("default", "selected"):
            p = v("mode_%s_%s.svg" % (mode, state))
            with open(p) as f:
                text = f.read()
            with open(p, "w") as f:
                f.write(text.replace('height="30" viewBox="0 0 30 30"', 'height="28" viewBox="0 0 30 28"'))
    emergency(v("foreign_emergency_off.png"), 68, False)
    emergency(v("foreign_emergency_on.png"), 68, True)
    enable(v("enable_btn_normal.png"), 90, 26, False, False)
    enable(v("enable_btn_press.png"), 90, 26, True, False)
    enable(v("foreign_enable_btn_normal.png"), 90, 26, False, True)
    enable(v("foreign_enable_btn_press.png"), 90, 26, True, True)
    key(v("key_back.png"), 48, 32, "back")
    key(v("key_forward.png"), 48, 32, "forward")
    key(v("key_mechunit_normal.png"), 48, 32, "unit")
    key(v("key_start_normal.png"), 48, 32, "start")
    key(v("key_start_press.png"), 48, 32, "start", True)
    key(v("key_stop_normal.png"), 48, 32, "stop")
    key(v("key_stop_press.png"), 48, 32, "stop", True)
    key(v("key_control_panel_normal.png"), 48, 32, "panel")
    key(v("key_control_panel_press.png"), 48, 32, "panel", True)
    for i in range(1, 5):
        key(v("key_custom%d.png" % i), 36, 32, str(i))
    # Control-authority dialog.
    a = lambda n: r("ControlPanelResource/authority", n)
    for kind in ("tp", "client", "io"):
        authority(a("authority_%s_48.png" % kind), kind, False)
        authority(a("authority_%s_select_48.png" % kind), kind, True)
    svg(a("tick.svg"), '<circle cx="8" cy="8" r="8" fill="#295AB0"/>'
        '<path d="M4 8.2 L7 11 L12 5.4" stroke="#FFFFFF" stroke-width="1.8" fill="none"/>', 16)
    svg(a("warning.svg"), '<path d="M9 1.5 L17 16 H1 Z" fill="#FF7214"/>'
        '<path d="M9 6.5 V11" stroke="#FFFFFF" stroke-width="1.8"/><circle cx="9" cy="13.4" r="1" fill="#FFFFFF"/>', 18)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

#!/usr/bin/python3
"""Writes the code points the program's Chinese font keeps: ASCII, Latin-1, general and CJK
punctuation, full-width forms and every character of GB 2312. The full font is about four
times larger and would make the resources slow to build and load."""
import sys

points = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
points |= set(range(0x2000, 0x2070)) | set(range(0x2190, 0x2200)) | set(range(0x2460, 0x2500))
points |= set(range(0x3000, 0x3040)) | set(range(0xFF00, 0xFFF0))
for high in range(0xA1, 0xF8):
    for low in range(0xA1, 0xFF):
        try:
            points.add(ord(bytes([high, low]).decode("gb2312")))
        except UnicodeDecodeError:
            pass

with open(sys.argv[1], "w", encoding="ascii") as out:
    for point in sorted(points):
        out.write("U+%04X\n" % point)

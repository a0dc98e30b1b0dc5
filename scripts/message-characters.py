#!/usr/bin/env python3
# Prints the Chinese characters of the program's own texts (the string literals of src/ and of
# the simulated controller in platform/), the most used first: the characters that the glyph
# warm-up after the boot draws (src/Core/Qml/GlyphWarmUp.qml holds them).
import os
import re
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
counts = {}
for top in ("src", "platform"):
    for folder, _, files in os.walk(os.path.join(root, top)):
        for name in sorted(files):
            if not name.endswith((".qml", ".cpp", ".h", ".js")) or name == "GlyphWarmUp.qml":
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="ignore") as source:
                text = re.sub(r"//[^\n]*", "", source.read())
            for literal in re.findall(r'"([^"\n]*)"', text):
                for c in literal:
                    if "\u4e00" <= c <= "\u9fff" or c in "，。：；！？（）、“”《》":
                        counts[c] = counts.get(c, 0) + 1
sys.stdout.write("".join(c for c, _ in sorted(counts.items(), key=lambda item: (-item[1], item[0]))) + "\n")

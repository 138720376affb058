#!/usr/bin/python3
"""Builds the program's icon font (family "fontello") from the SVG glyphs.

Usage: build_icon_font.py <folder of "<code point>-<name>.svg" files> <output .ttf>
       build_icon_font.py --convert <any font fontforge reads> <output .ttf>
Needs Debian's python3-fontforge (run with /usr/bin/python3). fontforge's chatter on
standard error is silenced; failures still end with a message and a non-zero status.
"""
import os
import sys

import fontforge


def quiet():
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 2)


def convert(src, out):
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    fontforge.open(src).generate(out)


def main():
    if len(sys.argv) != 3 and not (len(sys.argv) == 4 and sys.argv[1] == "--convert"):
        sys.exit(__doc__)
    saved = os.dup(2)
    quiet()
    try:
        if sys.argv[1] == "--convert":
            convert(sys.argv[2], sys.argv[3])
        else:
            build(sys.argv[1], sys.argv[2])
    finally:
        os.dup2(saved, 2)


def build(src, out):
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.em = 1000
    font.ascent = 850
    font.descent = 150
    font.familyname = "fontello"
    font.fontname = "fontello"
    font.fullname = "fontello"
    font.copyright = "Tavo icon font"
    count = 0
    for name in sorted(os.listdir(src)):
        if not name.endswith(".svg"):
            continue
        code, _, glyph_name = name[:-4].partition("-")
        glyph = font.createChar(int(code, 16), glyph_name)
        glyph.importOutlines(os.path.join(src, name))
        glyph.removeOverlap()
        glyph.correctDirection()
        glyph.width = 1000
        count += 1
    if count == 0:
        raise SystemExit("no glyphs in " + src)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    font.generate(out)
    if not os.path.exists(out):
        raise SystemExit("fontforge wrote no " + out)
    print("icon font: %d glyphs -> %s" % (count, out))


if __name__ == "__main__":
    main()

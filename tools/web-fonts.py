#!/usr/bin/python3
"""Fonts for the web build, cut to the characters the game can show: the page downloads them on
every first visit, and the CJK fallback font alone is 4 MB whole. Run by the web build (Debian's
python3 with python3-fonttools); a text added to the game's content or code comes in at the next
build.

    web-fonts.py --out DIR --texts DIR... --fonts FONT...

Each FONT is written to DIR under its own file name. Kept: printable ASCII, Latin-1 and the common
punctuation for every font, and every other character found in the text files under the --texts
folders (content and sources), so a fallback font keeps exactly the glyphs the game's texts use.
"""
import argparse
import logging
import os
import sys

from fontTools import subset

TEXT_SUFFIXES = (".json", ".cpp", ".h", ".txt")
BASE = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | set(range(0x2010, 0x2028)) | {0x20AC, 0x2122}


def characters(folders):
    found = set()
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in files:
                if not name.endswith(TEXT_SUFFIXES):
                    continue
                with open(os.path.join(root, name), encoding="utf-8", errors="ignore") as f:
                    found.update(ord(c) for c in f.read() if ord(c) >= 0x80)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--texts", nargs="+", required=True)
    parser.add_argument("--fonts", nargs="+", required=True)
    a = parser.parse_args()
    logging.getLogger("fontTools").setLevel(logging.ERROR)  # tables it drops, said per font
    keep = sorted(BASE | characters(a.texts))
    os.makedirs(a.out, exist_ok=True)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    for path in a.fonts:
        font = subset.load_font(path, options)
        cutter = subset.Subsetter(options)
        cutter.populate(unicodes=keep)
        cutter.subset(font)
        target = os.path.join(a.out, os.path.basename(path))
        subset.save_font(font, target + ".tmp", options)
        os.replace(target + ".tmp", target)
        print(f"web-fonts: {os.path.basename(path)}: {os.path.getsize(path)} -> {os.path.getsize(target)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())

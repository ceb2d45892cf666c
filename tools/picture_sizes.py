#!/usr/bin/python3
"""Write the size of every picture of the manifest into picture-sizes.txt.

    tools/picture_sizes.py DIR

The game reads this file so that a picture missing at run time is replaced by a
placeholder of the picture's own size: its tap and drop boxes stay where they were.
One line per picture, sorted by name: NAME<TAB>WIDTH<TAB>HEIGHT (names may hold spaces).
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import manifest  # noqa: E402

FILE_NAME = "picture-sizes.txt"


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def build(out, names=None):
    names = manifest.read() if names is None else names
    lines = []
    for name in sorted(manifest.by_suffix(names, ".png")):
        path = os.path.join(out, name)
        if not os.path.exists(path):
            continue  # build_assets reports missing files
        w, h = png_size(path)
        lines.append(f"{name}\t{w}\t{h}\n")
    tmp = os.path.join(out, FILE_NAME + ".part")
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.writelines(lines)
    os.replace(tmp, os.path.join(out, FILE_NAME))
    return len(lines)


if __name__ == "__main__":
    print(f"picture_sizes: {build(sys.argv[1])} pictures")

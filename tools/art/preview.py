#!/usr/bin/python3
"""Contact sheets of drawn pictures for review (not shipped with the game).

    /usr/bin/python3 tools/art/preview.py --dir DIR --out sheet.png [--match SUBSTR] [--cell 160]
"""
import argparse
import math
import os

import cairo


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--match", default="")
    ap.add_argument("--cell", type=int, default=160)
    ap.add_argument("--cols", type=int, default=8)
    ap.add_argument("--bg", default="checker", choices=["checker", "kitchen"])
    a = ap.parse_args()
    names = sorted(n for n in os.listdir(a.dir) if n.endswith(".png") and a.match in n)
    cell, cols = a.cell, a.cols
    rows = max(1, math.ceil(len(names) / cols))
    W, H = cols * cell, rows * (cell + 16)
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, W, H)
    ctx = cairo.Context(surf)
    ctx.set_source_rgb(0.8, 0.8, 0.82)
    ctx.paint()
    for i, n in enumerate(names):
        x, y = (i % cols) * cell, (i // cols) * (cell + 16)
        for cy in range(0, cell, 16):
            for cx in range(0, cell, 16):
                g = 0.95 if (cx // 16 + cy // 16) % 2 == 0 else 0.85
                ctx.set_source_rgb(g, g, g)
                ctx.rectangle(x + cx, y + cy, 16, 16)
                ctx.fill()
        img = cairo.ImageSurface.create_from_png(os.path.join(a.dir, n))
        s = min((cell - 6) / img.get_width(), (cell - 6) / img.get_height())
        ctx.save()
        ctx.translate(x + (cell - img.get_width() * s) / 2, y + (cell - img.get_height() * s) / 2)
        ctx.scale(s, s)
        ctx.set_source_surface(img, 0, 0)
        ctx.paint()
        ctx.restore()
        ctx.set_source_rgb(0, 0, 0)
        ctx.select_font_face("sans")
        ctx.set_font_size(10)
        ctx.move_to(x + 2, y + cell + 11)
        ctx.show_text("%s %dx%d" % (n[:-4][:18], img.get_width(), img.get_height()))
    surf.write_to_png(a.out)


if __name__ == "__main__":
    main()

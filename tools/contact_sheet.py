#!/usr/bin/python3
"""A contact sheet of every picture of the manifest, for review.

    tools/contact_sheet.py DIR [OUT]     (OUT defaults to DIR/contact-sheet.png)

Each picture is a thumbnail on a light checker, so transparency shows, with
its name and size under it; a missing or unreadable picture gets a red cell.
"""

import math
import os
import sys

import cairo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manifest  # noqa: E402

THUMB = 128
LABEL = 30
PAD = 6
COLUMNS = 12


def _checker(ctx, x, y, w, h, step=8):
    ctx.save()
    ctx.rectangle(x, y, w, h)
    ctx.clip()
    ctx.set_source_rgb(0.86, 0.86, 0.86)
    ctx.paint()
    ctx.set_source_rgb(0.7, 0.7, 0.7)
    for j in range(0, h // step + 1):
        for i in range(0, w // step + 1):
            if (i + j) % 2:
                ctx.rectangle(x + i * step, y + j * step, step, step)
    ctx.fill()
    ctx.restore()


def _label(ctx, text, x, y, w, size):
    ctx.set_font_size(size)
    ext = ctx.text_extents(text)
    if ext.width > w:
        ctx.set_font_size(size * w / ext.width)
        ext = ctx.text_extents(text)
    ctx.move_to(x + (w - ext.width) / 2 - ext.x_bearing, y)
    ctx.show_text(text)


def build(folder, out):
    names = manifest.by_suffix(manifest.read(), ".png")
    rows = max(1, math.ceil(len(names) / COLUMNS))
    cw, ch = THUMB + 2 * PAD, THUMB + LABEL + 2 * PAD
    sheet = cairo.ImageSurface(cairo.FORMAT_RGB24, COLUMNS * cw, rows * ch)
    ctx = cairo.Context(sheet)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()
    ctx.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    for k, name in enumerate(names):
        x = (k % COLUMNS) * cw + PAD
        y = (k // COLUMNS) * ch + PAD
        _checker(ctx, x, y, THUMB, THUMB)
        size_text = "missing"
        try:
            img = cairo.ImageSurface.create_from_png(os.path.join(folder, name))
            w, h = img.get_width(), img.get_height()
            s = min(THUMB / w, THUMB / h, 4.0)
            ctx.save()
            ctx.translate(x + (THUMB - w * s) / 2, y + (THUMB - h * s) / 2)
            ctx.scale(s, s)
            ctx.set_source_surface(img, 0, 0)
            ctx.get_source().set_filter(cairo.FILTER_GOOD)
            ctx.paint()
            ctx.restore()
            size_text = f"{w}x{h}"
        except (cairo.Error, OSError, MemoryError):
            ctx.set_source_rgba(0.9, 0.1, 0.1, 0.5)
            ctx.rectangle(x, y, THUMB, THUMB)
            ctx.fill()
        ctx.set_source_rgb(0.1, 0.1, 0.1)
        _label(ctx, name, x, y + THUMB + 12, THUMB, 10)
        ctx.set_source_rgb(0.4, 0.4, 0.4)
        _label(ctx, size_text, x, y + THUMB + 25, THUMB, 9)
    tmp = out + ".part"
    sheet.write_to_png(tmp)
    os.replace(tmp, out)
    return out


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    folder = sys.argv[1]
    print(build(folder, sys.argv[2] if len(sys.argv) == 3 else os.path.join(folder, "contact-sheet.png")))

#!/usr/bin/python3
"""The program's icon for the desktop's menus: a bitten, chocolate-dipped ice candy on a sky tile.

    /usr/bin/python3 tools/art/icon.py --out DIR [--name NAME] [--sizes 16 32 ...]

Writes DIR/hicolor/NxN/apps/NAME.png for every size, the layout of the hicolor icon theme.
The picture is drawn on a 512-unit square and scaled; small sizes leave out the sprinkles and
the sparkle and get relatively thicker outlines, so they stay readable. Same sources, same bytes.
"""
import argparse
import math
import os
import sys

import cairo

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

from tools.art import draw as d  # noqa: E402
from tools.art.palette import C, CHOCOLATES, FRUITS, lighter  # noqa: E402

SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
UNITS = 512.0


def _candy_body():
    return d.rrect(176, 70, 160, 268, 80)


def _bite(ctx):
    # Two overlapping round bites out of the upper right corner.
    ctx.new_sub_path()
    ctx.arc(338, 96, 44, 0, 2 * math.pi)
    ctx.new_sub_path()
    ctx.arc(322, 150, 30, 0, 2 * math.pi)


def draw_icon(ctx, size):
    """Draws the icon into a size x size cairo context."""
    ctx.save()
    ctx.scale(size / UNITS, size / UNITS)
    # One outline of at least about 1.1 pixels, whatever the size.
    lw = max(10.0, 1.1 * UNITS / size)
    detailed = size >= 48

    # The tile: a soft sky with a hill, the backdrop of the game's menus.
    tile = d.rrect(lw / 2 + 8, lw / 2 + 8, UNITS - lw - 16, UNITS - lw - 16, 112)
    d.paint(ctx, tile, C["sky"], lw=lw, shade=0, shine=0,
            grad=[(0.0, C["sky_top"]), (0.7, C["sky_low"]), (1.0, C["sky_low"])])
    ctx.save()
    d.clip_to(ctx, tile)
    d.paint(ctx, d.ellipse(256, 560, 330, 150), C["hill"], lw=lw * 0.8, shade=0.15, shine=0)
    if detailed:
        d.paint(ctx, d.cloud(118, 118, 150, 70), C["cloud"], lw=lw * 0.6, shade=0.08, shine=0)
    ctx.restore()
    d.stroke(ctx, tile, d.OUT, lw=lw)

    # The candy, leaning a little, with a bite out of it.
    ctx.save()
    ctx.translate(256, 270)
    ctx.rotate(-0.16)
    ctx.translate(-256, -270)
    d.soft_shadow(ctx, 262, 446, 96, 18, 0.25)
    stick = d.rrect(232, 290, 48, 160, 24)
    d.paint(ctx, stick, C["wood_light"], lw=lw, shade=0.2, shine=0.3)

    ctx.push_group()
    body = _candy_body()
    berry = FRUITS[1]["juice"]
    d.paint(ctx, body, lighter(berry, 0.1), lw=lw, shade=0.3, shine=0.5)
    ctx.save()
    d.clip_to(ctx, body)
    d.paint(ctx, d.drip(150, 360, 40, 170, n=4, seed=3, dmin=0.35, dmax=0.95),
            CHOCOLATES[1], lw=lw, shade=0.25, shine=0.45)
    if detailed:
        sprinkles = [C["yellow"], C["white"], C["mint"], C["pink_light"]]
        for k, (x, y) in enumerate(d.rand_points(7, 14, 196, 92, 316, 160)):
            ctx.save()
            ctx.translate(x, y)
            ctx.rotate(k * 0.9)
            d.flat(ctx, d.rrect(-9, -3.5, 18, 7, 3.5), sprinkles[k % len(sprinkles)])
            ctx.restore()
    ctx.restore()
    d.stroke(ctx, body, d.OUT, lw=lw)
    # The bite: cut out of the candy, then its edge drawn again.
    ctx.set_operator(cairo.OPERATOR_CLEAR)
    ctx.new_path()
    _bite(ctx)
    ctx.fill()
    ctx.pop_group_to_source()
    ctx.paint()
    # Its edge: the silhouette of the two bites (a double-width stroke with the bites cleared
    # out of it), kept where the candy was.
    ctx.save()
    d.clip_to(ctx, body)
    ctx.push_group()
    ctx.new_path()
    _bite(ctx)
    d.rgba(ctx, d.OUT)
    ctx.set_line_width(lw * 2)
    ctx.stroke_preserve()
    ctx.set_operator(cairo.OPERATOR_CLEAR)
    ctx.fill()
    ctx.pop_group_to_source()
    ctx.paint()
    ctx.restore()
    ctx.restore()

    if detailed:
        d.paint(ctx, d.star(402, 300, 34, 13, n=4), C["white"], lw=lw * 0.6, shade=0, shine=0)
        d.paint(ctx, d.star(118, 292, 22, 8, n=4), C["lemon"], lw=lw * 0.6, shade=0, shine=0)
    ctx.restore()


def write_icon(path, size):
    surf, ctx = d.new(size, size)
    draw_icon(ctx, size)
    surf.flush()
    tmp = path + ".part"
    surf.write_to_png(tmp)
    os.replace(tmp, path)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True, help="folder that receives hicolor/NxN/apps/")
    ap.add_argument("--name", default="quillamon", help="icon name (file name without .png)")
    ap.add_argument("--sizes", type=int, nargs="*", default=list(SIZES))
    args = ap.parse_args(argv)
    for size in args.sizes:
        if size < 16 or size > 1024:
            print("icon: size %d is outside 16..1024" % size, file=sys.stderr)
            return 2
        folder = os.path.join(args.out, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        write_icon(os.path.join(folder, args.name + ".png"), size)
    return 0


if __name__ == "__main__":
    sys.exit(main())

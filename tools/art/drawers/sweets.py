"""Decoration items (sprinkles, fruits, sweets, toppers) and the level buttons."""
import math

import cairo

from .. import draw as d
from ..palette import C, FRUIT_KINDS, darker, lighter
from .food import slice_face, whole_fruit

# Item names per decoration category (category 4 = level-four toppers).
CATEGORY_ITEMS = {
    1: ["star", "heart", "candy", "jellybean", "swirl", "flower", "sprinkles", "moon"],
    2: ["cherry", "strawberry", "blueberry", "kiwi", "orange", "banana", "grape", "raspberry"],
    3: ["cookie", "marshmallow", "gummy", "chip", "wafer", "macaron", "cane", "donut"],
    4: ["t_wafer", "t_choc", "t_umbrella", "t_flag", "t_cherry", "t_lolly"],
}
CATEGORY_TAB = {1: ("star", "button_purple"), 2: ("strawberry", "button_green"),
                3: ("cookie", "button_orange"), 4: ("t_lolly", "button_blue")}


def draw_item(ctx, item, cx, cy, s, lw=4):
    r = s / 2
    if item == "star":
        d.paint(ctx, d.star(cx, cy, r, r * 0.48), C["yellow"], lw=lw, shade=0.2, shine=0.5)
    elif item == "heart":
        d.paint(ctx, d.heart(cx, cy + r * 0.05, r * 0.9), C["pink"], lw=lw, shade=0.2, shine=0.5)
    elif item == "candy":
        for sgn in (-1, 1):
            d.paint(ctx, d.poly([(cx + sgn * r * 0.45, cy), (cx + sgn * r, cy - r * 0.45),
                                 (cx + sgn * r, cy + r * 0.45)]), C["teal"], lw=lw, shade=0.1, shine=0)
        d.paint(ctx, d.circle(cx, cy, r * 0.5), C["red"], lw=lw, shade=0.2, shine=0.5)
        d.stroke(ctx, d.circle(cx, cy, r * 0.28), C["white"], lw=lw * 0.9, alpha=0.9)
    elif item == "jellybean":
        d.paint(ctx, d.ellipse(cx, cy, r * 0.85, r * 0.5, -0.4), C["button_green"], lw=lw, shade=0.2, shine=0.6)
    elif item == "swirl":
        d.paint(ctx, d.circle(cx, cy, r * 0.9), C["pink_light"], lw=lw, shade=0.15, shine=0.3)
        ctx.save()
        ctx.new_path()
        for k in range(60):
            a = k * 0.22
            rr = r * 0.8 * k / 60
            ctx.line_to(cx + math.cos(a) * rr, cy + math.sin(a) * rr)
        d.rgba(ctx, C["red"])
        ctx.set_line_width(lw * 1.3)
        ctx.stroke()
        ctx.restore()
    elif item == "flower":
        for k in range(5):
            a = k * 2 * math.pi / 5 - math.pi / 2
            d.paint(ctx, d.circle(cx + math.cos(a) * r * 0.52, cy + math.sin(a) * r * 0.52, r * 0.4),
                    C["white"], lw=lw, shade=0.1, shine=0)
        d.paint(ctx, d.circle(cx, cy, r * 0.32), C["yellow"], lw=lw, shade=0.15, shine=0.4)
    elif item == "sprinkles":
        cols = (C["pink"], C["yellow"], C["teal"], C["purple"], C["orange"], C["white"])
        for k, p in enumerate(((-0.5, -0.3, 0.5), (0.1, -0.55, -0.4), (0.45, -0.1, 1.1), (-0.2, 0.15, 2.0),
                               (0.3, 0.45, 0.3), (-0.5, 0.45, -1.0), (0.0, -0.05, 0.8))):
            ctx.save()
            ctx.translate(cx + p[0] * r, cy + p[1] * r)
            ctx.rotate(p[2])
            d.paint(ctx, d.rrect(-r * 0.28, -r * 0.09, r * 0.56, r * 0.18, r * 0.09), cols[k % 6], lw=lw * 0.6,
                    shade=0, shine=0)
            ctx.restore()
    elif item == "moon":
        ctx.save()
        ctx.push_group()
        d.paint(ctx, d.circle(cx, cy, r * 0.85), C["lemon"], lw=lw, shade=0.2, shine=0.3)
        ctx.set_operator(cairo.OPERATOR_CLEAR)
        d.circle(cx + r * 0.42, cy - r * 0.28, r * 0.68)(ctx)
        ctx.fill()
        ctx.set_operator(cairo.OPERATOR_OVER)
        d.clip_to(ctx, d.circle(cx, cy, r * 0.85))
        d.stroke(ctx, d.circle(cx + r * 0.42, cy - r * 0.28, r * 0.68), d.OUT, lw=lw)
        ctx.pop_group_to_source()
        ctx.paint()
        ctx.restore()
    elif item == "cherry":
        d.line(ctx, [(cx - r * 0.25, cy + r * 0.1), (cx + r * 0.05, cy - r * 0.85)], C["leaf_dark"], lw=lw * 1.2,
                smooth=True)
        d.line(ctx, [(cx + r * 0.35, cy + r * 0.2), (cx + r * 0.05, cy - r * 0.85)], C["leaf_dark"], lw=lw * 1.2)
        d.paint(ctx, d.circle(cx - r * 0.32, cy + r * 0.38, r * 0.42), C["red"], lw=lw, shade=0.25, shine=0.6)
        d.paint(ctx, d.circle(cx + r * 0.4, cy + r * 0.45, r * 0.38), C["red"], lw=lw, shade=0.25, shine=0.6)
    elif item in ("strawberry", "blueberry", "grape"):
        info = FRUIT_KINDS[item]
        whole_fruit(ctx, cx, cy, r * 0.85, info, lw=lw, face=False)
    elif item in ("kiwi", "orange"):
        info = FRUIT_KINDS[item]
        slice_face(ctx, cx, cy, r * 0.85, info, lw=lw)
    elif item == "banana":
        d.paint(ctx, d.circle(cx, cy, r * 0.8), C["lemon"], lw=lw, shade=0.15, shine=0.3)
        d.flat(ctx, d.circle(cx, cy, r * 0.62), lighter(C["lemon"], 0.6))
        for k in range(3):
            a = k * 2 * math.pi / 3
            d.flat(ctx, d.circle(cx + math.cos(a) * r * 0.2, cy + math.sin(a) * r * 0.2, r * 0.06), C["wood_dark"])
    elif item == "raspberry":
        for k, (bx, by) in enumerate(((-0.35, -0.3), (0.0, -0.4), (0.35, -0.3), (-0.4, 0.05), (0.0, 0.0),
                                      (0.4, 0.05), (-0.2, 0.4), (0.2, 0.4))):
            d.paint(ctx, d.circle(cx + bx * r, cy + by * r, r * 0.28), C["red"], lw=lw * 0.7, shade=0.2, shine=0.5)
    elif item == "cookie":
        d.paint(ctx, d.circle(cx, cy, r * 0.85), C["wood"], lw=lw, shade=0.25, shine=0.3)
        for p in ((-0.3, -0.3), (0.3, -0.1), (-0.1, 0.35), (0.35, 0.4), (-0.45, 0.2)):
            d.flat(ctx, d.ellipse(cx + p[0] * r, cy + p[1] * r, r * 0.12, r * 0.09), C["choc"])
    elif item == "marshmallow":
        d.paint(ctx, d.rrect(cx - r * 0.7, cy - r * 0.55, r * 1.4, r * 1.1, r * 0.4), C["pink_light"], lw=lw,
                shade=0.2, shine=0.5)
        d.stroke(ctx, d.ellipse(cx, cy - r * 0.3, r * 0.55, r * 0.18), C["white"], lw=lw * 0.8)
    elif item == "gummy":
        col = C["button_orange"]
        d.paint(ctx, d.union(d.circle(cx, cy - r * 0.45, r * 0.38), d.circle(cx - r * 0.3, cy - r * 0.78, r * 0.16),
                             d.circle(cx + r * 0.3, cy - r * 0.78, r * 0.16), d.ellipse(cx, cy + r * 0.25, r * 0.48, r * 0.55)),
                col, lw=lw, shade=0.2, shine=0.6)
        d.flat(ctx, d.circle(cx - r * 0.12, cy - r * 0.5, r * 0.06), d.OUT)
        d.flat(ctx, d.circle(cx + r * 0.12, cy - r * 0.5, r * 0.06), d.OUT)
    elif item == "chip":
        d.paint(ctx, d.poly([(cx, cy - r * 0.9), (cx + r * 0.7, cy + r * 0.6), (cx - r * 0.7, cy + r * 0.6)],
                            smooth=True, tension=0.35), C["choc"], lw=lw, shade=0.25, shine=0.5)
    elif item == "wafer":
        ctx.save()
        ctx.translate(cx, cy)
        ctx.rotate(-0.6)
        d.paint(ctx, d.rrect(-r * 0.95, -r * 0.25, r * 1.9, r * 0.5, r * 0.25), C["wood_light"], lw=lw, shade=0.2)
        for k in range(5):
            d.line(ctx, [(-r * 0.7 + k * r * 0.35, -r * 0.25), (-r * 0.55 + k * r * 0.35, r * 0.25)],
                   C["wood_dark"], lw=lw * 0.6)
        ctx.restore()
    elif item == "macaron":
        d.paint(ctx, d.ellipse(cx, cy + r * 0.3, r * 0.85, r * 0.35), C["mint"], lw=lw, shade=0.2, shine=0)
        d.paint(ctx, d.rrect(cx - r * 0.75, cy - r * 0.12, r * 1.5, r * 0.26, r * 0.12), C["cream"], lw=lw * 0.8,
                shade=0, shine=0)
        d.paint(ctx, d.ellipse(cx, cy - r * 0.3, r * 0.85, r * 0.38), C["mint"], lw=lw, shade=0.15, shine=0.4)
    elif item == "cane":
        pts = [(cx - r * 0.1, cy + r * 0.9), (cx - r * 0.1, cy - r * 0.3), (cx + r * 0.15, cy - r * 0.8),
               (cx + r * 0.55, cy - r * 0.55), (cx + r * 0.55, cy - r * 0.25)]
        d.line(ctx, pts, d.OUT, lw=r * 0.42 + lw, smooth=True)
        d.line(ctx, pts, C["white"], lw=r * 0.42, smooth=True)
        d.line(ctx, pts, C["red"], lw=r * 0.42, smooth=True, dash=[r * 0.22, r * 0.22])
    elif item == "donut":
        d.paint(ctx, d.circle(cx, cy, r * 0.88), C["wood"], lw=lw, shade=0.25, shine=0)
        d.paint(ctx, d.star(cx, cy, r * 0.78, r * 0.68, n=9, smooth=True), C["pink"], lw=lw * 0.8, shade=0.1,
                shine=0.4)
        d.paint(ctx, d.circle(cx, cy, r * 0.26), C["cream"], lw=lw, shade=0, shine=0)
        for k in range(6):
            a = k * 1.05
            ctx.save()
            ctx.translate(cx + math.cos(a) * r * 0.52, cy + math.sin(a) * r * 0.52)
            ctx.rotate(a * 2)
            d.flat(ctx, d.rrect(-r * 0.1, -r * 0.03, r * 0.2, r * 0.06, r * 0.03),
                   (C["yellow"], C["teal"], C["white"])[k % 3])
            ctx.restore()
    elif item.startswith("t_"):
        from .candy import topper

        n = {"t_wafer": 1, "t_choc": 2, "t_umbrella": 3, "t_flag": 4, "t_cherry": 5, "t_lolly": 6}[item]
        # toppers stand in the upper part of a 220 x 560 picture; icons show them lying down
        k = s * 1.9 / 290.0
        ctx.save()
        ctx.translate(cx, cy)
        ctx.rotate(-math.pi / 2)
        ctx.scale(k, k)
        ctx.translate(-110, -155)
        topper(ctx, 220, 560, n=n)
        ctx.restore()
    else:
        d.paint(ctx, d.star(cx, cy, r, r * 0.5), C["yellow"], lw=lw, shade=0.2, shine=0.5)


def decoration(ctx, w, h, cat=1, n=1, **_):
    items = CATEGORY_ITEMS.get(cat, CATEGORY_ITEMS[1])
    draw_item(ctx, items[(n - 1) % len(items)], w / 2, h / 2, min(w, h) - 10, lw=max(3.0, min(w, h) * 0.05))


# ------------------------------------------------------------------ level buttons (500 x 640)


def level_button(ctx, w, h, n=1, **_):
    """A round candy island for level n, the level's treat standing on it."""
    from .candy import cream4, cup4, l1_piece, l2_candy, l3_candy

    lw = 7
    cx = w / 2
    d.soft_shadow(ctx, cx, h - 70, w * 0.42, 34, 0.3)
    ring = (C["button_orange"], C["button_green"], C["button_purple"], C["button_blue"])[(n - 1) % 4]
    d.paint(ctx, d.ellipse(cx, h - 110, w * 0.44, 70), darker(ring, 0.2), lw=lw, shade=0, shine=0)
    d.paint(ctx, d.ellipse(cx, h - 128, w * 0.44, 66), ring, lw=lw, shade=0.2, shine=0.3)
    d.paint(ctx, d.ellipse(cx, h - 134, w * 0.34, 44), lighter(ring, 0.45), lw=lw - 2, shade=0, shine=0)
    ctx.save()
    # The treat stands in the plate: nothing of it below the plate's top (the inner disc and
    # what lies behind it), so a stick never pokes through the plate's front rim.
    ctx.new_path()
    ctx.rectangle(0, 0, w, h - 134)
    ctx.new_sub_path()
    d.ellipse(cx, h - 134, w * 0.34 - 4, 40)(ctx)
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    ctx.clip()
    if n == 1:
        ctx.translate(cx - 120 * 0.95, 150)
        ctx.scale(0.95, 0.8)
        l1_piece(ctx, 240, 500, shape=1, part="stick")
        l1_piece(ctx, 240, 500, shape=1, part="frozen")
        l1_piece(ctx, 240, 500, shape=1, part="coat", choco=1)
    elif n == 2:
        ctx.translate(cx - 159 * 0.78, 150)
        ctx.scale(0.78, 0.72)
        l2_candy(ctx, 318, 570, flavour=1, part="candy")
    elif n == 3:
        ctx.translate(cx - 130 * 0.85, 110)
        ctx.scale(0.85, 0.85)
        from .candy import stick
        ctx.save()
        ctx.translate(260, 600)
        ctx.rotate(math.pi)
        stick(ctx, 260, 600, n=2)
        ctx.restore()
        l3_candy(ctx, 260, 600, fruit=1)
    else:
        ctx.translate(cx - 130 * 1.3, 120)
        ctx.scale(1.3, 1.3)
        cream4(ctx, 260, 300, flavour=3)
        cup4(ctx, 260, 300, n=1)
    ctx.restore()
    for k, (sx, sy) in enumerate(((0.12, 0.32), (0.88, 0.4), (0.8, 0.75), (0.18, 0.68))):
        d.paint(ctx, d.star(w * sx, h * sy, 20, 8, n=4), C["white"], lw=3.5, shade=0)


def choco_option(ctx, w, h, n=1, **_):
    """A chocolate bar of coating n (squares, no letters)."""
    from ..palette import CHOCOLATES

    lw = 5
    base = CHOCOLATES.get(n, CHOCOLATES[1])
    ctx.save()
    ctx.translate(w / 2, h / 2)
    ctx.rotate(-0.12)
    bw, bh = w * 0.78, h * 0.62
    d.paint(ctx, d.rrect(-bw / 2, -bh / 2 + 6, bw, bh, 12), darker(base, 0.25), lw=lw, shade=0, shine=0)
    d.paint(ctx, d.rrect(-bw / 2, -bh / 2, bw, bh, 12), base, lw=lw, shade=0.2, shine=0.3)
    for i in range(3):
        for j in range(2):
            x = -bw / 2 + 10 + i * (bw - 20) / 3
            y = -bh / 2 + 8 + j * (bh - 16) / 2
            d.paint(ctx, d.rrect(x + 3, y + 3, (bw - 20) / 3 - 6, (bh - 16) / 2 - 6, 6), lighter(base, 0.12),
                    lw=2.5, shade=0.1, shine=0.3, out=darker(base, 0.35))
    ctx.restore()


def category_button(ctx, w, h, n=1, **_):
    from .ui import category_tab

    item, colour = CATEGORY_TAB.get(n, CATEGORY_TAB[1])
    category_tab(ctx, w, h, item=item, colour=colour)


def item_button(ctx, w, h, cat=1, n=1, **_):
    from .ui import item_tile

    items = CATEGORY_ITEMS.get(cat, CATEGORY_ITEMS[1])
    item_tile(ctx, w, h, item=items[(n - 1) % len(items)],
              colour=("cream", "pink_light", "sky_low", "mint")[(cat - 1) % 4])

"""Moulds, ice candies, coats and sticks of the four levels.

Pictures that the game hit-tests pixel by pixel (the candies and creams) are transparent
everywhere outside the object.
"""
import math

import cairo

from .. import draw as d
from ..palette import (APPLE_JUICE, C, CARROT_JUICE, CHOCOLATES, CREAMS, CREAM_LAYER, CUPS, FLAVOURS,
                       FRUITS, STICKS, darker, lighter, mix)

# ------------------------------------------------------------------ level one (240 x 500)
# Shapes: 1 classic rounded lolly, 2 star, 3 heart. The body's lower edge sits at the height
# where the pouring starts (26, 27 and 31 % of the picture), the stick pokes out below it.

L1_BOTTOM = {1: 370, 2: 365, 3: 345}
L1_TOP = 18
# The shapes are drawn this narrow about the canvas's middle, so that the three moulds on the
# shelf of shape selection (250 apart) stand clearly apart and no shell reaches its canvas edge.
L1_NARROW = 0.8


def l1_body(shape):
    shape_path = _l1_body(shape)

    def narrow(ctx):
        ctx.save()
        ctx.translate(120, 0)
        ctx.scale(L1_NARROW, 1.0)
        ctx.translate(-120, 0)
        shape_path(ctx)
        ctx.restore()

    narrow.is_union = getattr(shape_path, "is_union", False)
    return narrow


def _l1_body(shape):
    if shape == 2:
        return d.union(d.star(120, 132, 116, 58, n=5, smooth=True),
                       d.rrect(52, 150, 136, L1_BOTTOM[2] - 150, 60))
    if shape == 3:
        def heart(ctx):
            ctx.save()
            ctx.translate(120, 176)
            ctx.scale(1.0, 1.7)
            d.heart(0, -4, 108)(ctx)
            ctx.restore()
        return heart
    return d.rrect(32, L1_TOP, 176, L1_BOTTOM[1] - L1_TOP, 88)


def _l1_grow(ctx, shape, k=(1.08, 1.04)):
    cy = (L1_TOP + L1_BOTTOM.get(shape, 370)) / 2
    ctx.translate(120, cy)
    ctx.scale(*k)
    ctx.translate(-120, -cy)


def _l1_rim(ctx, shape, body):
    """A band of blue just inside the shell's outline: the shell with a smaller copy taken out."""
    cy = (L1_TOP + L1_BOTTOM.get(shape, 370)) / 2
    ctx.push_group()
    d.flat(ctx, body, C["button_blue"])
    ctx.save()
    ctx.translate(120, cy)
    ctx.scale(0.9, 0.95)
    ctx.translate(-120, -cy)
    ctx.set_operator(cairo.OPERATOR_DEST_OUT)
    d.flat(ctx, body, C["white"])
    ctx.restore()
    ctx.pop_group_to_source()
    ctx.paint_with_alpha(0.35)


def _l1_shine(ctx, shape):
    """The glint down the left of the clear shell, kept inside the shell."""
    ctx.save()
    outer = ctx.get_matrix()
    _l1_grow(ctx, shape)
    d.clip_to(ctx, l1_body(shape))
    ctx.set_matrix(outer)
    d.line(ctx, [(82, 120), (78, 280)], C["white"], lw=9, alpha=0.75, smooth=True)
    ctx.restore()


def _stick(ctx, x, y0, y1, wdt, colour, stripe=None, lw=5):
    d.paint(ctx, d.rrect(x - wdt / 2, y0, wdt, y1 - y0, wdt / 2), colour, lw=lw, shade=0.2, shine=0.3)
    if stripe:
        ctx.save()
        d.clip_to(ctx, d.rrect(x - wdt / 2, y0, wdt, y1 - y0, wdt / 2))
        for k in range(int((y1 - y0) / 28) + 2):
            yy = y0 + k * 28
            d.flat(ctx, d.poly([(x - wdt, yy), (x + wdt, yy - 14), (x + wdt, yy - 4), (x - wdt, yy + 10)]),
                   stripe, 0.9)
        ctx.restore()
        d.stroke(ctx, d.rrect(x - wdt / 2, y0, wdt, y1 - y0, wdt / 2), d.OUT, lw=lw)


def _frost(ctx, pathf, seed, n=14):
    ctx.save()
    d.clip_to(ctx, pathf)
    x0, y0, x1, y1 = ctx.clip_extents()
    for p in d.rand_points(seed, n, x0 + 10, y0 + 10, x1 - 10, y1 - 10):
        d.flat(ctx, d.star(p[0], p[1], 7, 2.5, n=4), C["white"], 0.75)
    ctx.restore()


def _drip_coat(ctx, body, top, bottom, colour, lw, seed=1, sprinkles=False):
    """Chocolate coat over the upper part of a candy body, with round drips."""
    ctx.save()
    d.clip_to(ctx, body)
    x0, _, x1, _ = ctx.clip_extents()
    d.paint(ctx, d.drip(x0 - 10, x1 + 10, top - 40, bottom, n=5, seed=seed, dmin=0.25, dmax=0.9),
            colour, lw=lw, shade=0.25, shine=0.45)
    ctx.restore()
    d.stroke(ctx, body, d.OUT, lw=lw)


def l1_piece(ctx, w, h, shape=1, part="frozen", choco=1, **_):
    lw = 6
    body = l1_body(shape)
    bottom = L1_BOTTOM.get(shape, 370)
    if part == "stick":
        _stick(ctx, 120, bottom - 70, 490, 44, C["wood_light"], lw=lw)
        return
    if part == "shadow":
        ctx.save()
        ctx.translate(8, 12)
        d.flat(ctx, body, C["shadow"], 0.18)
        ctx.restore()
        d.soft_shadow(ctx, 128, 470, 70, 12, 0.2)
        return
    if part == "cover":
        # Clear plastic mould shell, a little larger than the candy. Its middle is only lightly
        # tinted, so the candy inside keeps the colour that was poured; the blue rim and the
        # outline make it read as a mould on the shelf.
        ctx.save()
        _l1_grow(ctx, shape)
        d.flat(ctx, body, C["glass"], 0.08)
        _l1_rim(ctx, shape, body)
        d.stroke(ctx, body, d.OUT, lw=lw + 1)
        ctx.restore()
        _l1_shine(ctx, shape)
        d.paint(ctx, d.rrect(78, bottom - 6, 84, 24, 12), C["button_blue"], lw=lw, shade=0.2, shine=0.2)
        return
    if part == "back":
        # mould cavity seen through the clear shell while pouring
        ctx.save()
        _l1_grow(ctx, shape)
        d.paint(ctx, body, lighter(C["button_blue"], 0.6), lw=lw, shade=0.25, shine=0)
        ctx.restore()
        return
    if part == "shell":
        ctx.save()
        _l1_grow(ctx, shape)
        d.stroke(ctx, body, d.OUT, lw=lw + 1)
        d.stroke(ctx, body, C["button_blue"], lw=4, alpha=0.8)
        ctx.restore()
        _l1_shine(ctx, shape)
        d.paint(ctx, d.rrect(78, bottom - 6, 84, 24, 12), C["button_blue"], lw=lw, shade=0.2, shine=0.2)
        return
    if part == "liquid":
        d.paint(ctx, body, CARROT_JUICE, lw=lw, shade=0.2, shine=0.35)
        return
    if part == "coat":
        _drip_coat(ctx, body, 0, L1_TOP + (bottom - L1_TOP) * 0.5, CHOCOLATES.get(choco, CHOCOLATES[1]), lw,
                   seed=shape * 7 + choco)
        return
    # frozen candy
    d.paint(ctx, body, lighter(CARROT_JUICE, 0.05), lw=lw, shade=0.3, shine=0.5)
    _frost(ctx, body, shape)
    ctx.save()
    d.clip_to(ctx, body)
    d.stroke(ctx, body, C["white"], lw=12, alpha=0.2)
    ctx.restore()
    d.stroke(ctx, body, d.OUT, lw=lw)


# ------------------------------------------------------------------ level two cup (280 x 480)
# Tall clear cup; the juice fills x 42..238, y 56..448 (cairo), the rounded end at the bottom.


def _cup2_juice():
    return d.rrect(44, 56, 192, 394, 90)


def _cup2_glass():
    return d.rrect(30, 40, 220, 424, 104)


def cup2(ctx, w, h, part="front", flavour=1, **_):
    lw = 6
    if part == "back":
        d.flat(ctx, _cup2_glass(), C["glass"], 0.55)
        d.paint(ctx, d.ellipse(140, 44, 110, 16), lighter(C["glass"], 0.3), lw=lw - 1, shade=0,
                shine=0, alpha=0.9)
        return
    if part == "juice":
        colour = FLAVOURS.get(flavour, FLAVOURS[1])["juice"]
        d.paint(ctx, _cup2_juice(), colour, lw=0, outline=False, shade=0.25, shine=0.3, alpha=0.95)
        return
    d.flat(ctx, _cup2_glass(), C["white"], 0.1)
    d.stroke(ctx, _cup2_glass(), d.OUT, lw=lw)
    d.stroke(ctx, d.ellipse(140, 44, 110, 16), d.OUT, lw=lw - 1)
    d.line(ctx, [(62, 90), (56, 360)], C["white"], lw=12, alpha=0.6, smooth=True)
    d.line(ctx, [(84, 100), (82, 150)], C["white"], lw=7, alpha=0.55)
    for k in range(4):
        d.flat(ctx, d.star(214, 140 + k * 80, 8, 3.5, n=4), C["white"], 0.9)


def cup2_lid(ctx, w, h, **_):
    """Cup lid with its stick pointing up; the cap sits in the lower part of the picture."""
    lw = 6
    cx = w / 2
    _stick(ctx, cx, 4, h * 0.72, 36, C["wood_light"], lw=lw)
    d.paint(ctx, d.rrect(10, h * 0.56, w - 20, h * 0.24, h * 0.1), C["button_red"], lw=lw, shade=0.25,
            shine=0.35)
    for k in range(5):
        d.flat(ctx, d.circle(30 + k * (w - 60) / 4, h * 0.68, 6), C["white"])


def fruit_set(ctx, w, h, fruit=1, **_):
    """Slices of the chosen fruit floating inside the juice."""
    from .food import fruit_slice

    for x, y, r, a in ((0.36, 0.2, 0.17, 0.3), (0.66, 0.38, 0.16, -0.4), (0.38, 0.58, 0.17, 0.8),
                       (0.64, 0.78, 0.15, 0.1)):
        fruit_slice(ctx, w * x, h * y, w * r, fruit, a, lw=4)


def l2_candy(ctx, w, h, flavour=1, part="candy", choco=1, **_):
    """Juice ice (318 x 570): the cup's juice turned over, stick at the bottom."""
    lw = 6
    body = d.rrect(63, 14, 192, 400, 92)
    if part == "stick":
        # Drawn over the candy where it is eaten: only the part below the candy's body (and its
        # outline), so the stick never shows over the ice.
        ctx.save()
        ctx.new_path()
        ctx.rectangle(0, 0, w, h)
        d.rrect(63 - lw / 2, 14 - lw / 2, 192 + lw, 400 + lw, 92 + lw / 2)(ctx)
        ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        ctx.clip()
        _stick(ctx, 159, 380, 560, 44, C["wood_light"], lw=lw)
        ctx.restore()
        return
    if part == "candy":
        _stick(ctx, 159, 380, 560, 44, C["wood_light"], lw=lw)
        colour = FLAVOURS.get(flavour, FLAVOURS[1])["juice"]
        d.paint(ctx, body, colour, lw=lw, shade=0.3, shine=0.5)
        _frost(ctx, body, flavour + 20)
        return
    _drip_coat(ctx, body, 0, 200, CHOCOLATES.get(choco, CHOCOLATES[1]), lw, seed=40 + choco)


# ------------------------------------------------------------------ level three mould (260 x 600)
# The mould body fills the lower 60 % of the picture (cairo y 236..592), so the three fill bars
# (60, 45 and 30 %) fill it to the brim; the stick picture covers the upper half.


def _m3_cavity():
    return d.rrect(36, 236, 188, 356, 94)


def mould3(ctx, w, h, part="back", fruit=1, **_):
    lw = 6
    if part == "back":
        d.paint(ctx, d.rrect(14, 222, 232, 28, 14), C["button_purple"], lw=lw, shade=0.2)
        d.paint(ctx, _m3_cavity(), lighter(C["lilac"], 0.5), lw=lw, shade=0.3, shine=0)
        return
    if part == "front":
        d.flat(ctx, _m3_cavity(), C["white"], 0.08)
        d.stroke(ctx, _m3_cavity(), d.OUT, lw=lw)
        d.line(ctx, [(60, 280), (56, 540)], C["white"], lw=11, alpha=0.55, smooth=True)
        d.paint(ctx, d.rrect(14, 222, 232, 28, 14), C["button_purple"], lw=lw, shade=0.2, shine=0.3,
                alpha=0.9)
        return
    colour = {"apple": APPLE_JUICE, "cream": CREAM_LAYER}.get(part)
    if colour is None:
        colour = FRUITS.get(fruit, FRUITS[1])["juice"]
    ctx.save()
    d.clip_to(ctx, _m3_cavity())
    d.paint(ctx, d.rrect(0, 0, w, h, 0), colour, lw=0, outline=False, shade=0.2, shine=0)
    ctx.restore()


def l3_candy(ctx, w, h, fruit=1, part="candy", choco=1, **_):
    """Layered ice (the mould turned over): fruit on top, cream, apple near the stick."""
    lw = 6
    body = d.rrect(36, 8, 188, 356, 94)
    if part == "coat":
        _drip_coat(ctx, body, 0, 170, CHOCOLATES.get(choco, CHOCOLATES[1]), lw, seed=60 + choco)
        return
    bands = ((0, 180, FRUITS.get(fruit, FRUITS[1])["juice"]), (180, 270, CREAM_LAYER),
             (270, 380, APPLE_JUICE))
    ctx.save()
    d.clip_to(ctx, body)
    for y0, y1, c in bands:
        d.paint(ctx, d.poly([(0, y0 - 6), (w, y0 + 6), (w, y1 + 6), (0, y1 - 6)]), c, lw=0, outline=False,
                shade=0.15, shine=0)
    d.flat(ctx, d.ellipse(88, 70, 22, 44, 0.3), C["white"], 0.45)
    ctx.restore()
    _frost(ctx, body, fruit + 30, n=12)
    d.stroke(ctx, body, d.OUT, lw=lw)


def stick(ctx, w, h, n=1, **_):
    """Candy stick in the upper half of a mould-sized picture, handle end at the top."""
    colour, stripe = STICKS.get(n, STICKS[1])
    wdt = 44
    _stick(ctx, w / 2, 16, h / 2 + 10, wdt, colour, stripe, lw=5)
    if n == 5:
        d.paint(ctx, d.star(w / 2, 36, wdt * 0.55, wdt * 0.25), C["white"], lw=3, shade=0)
    if n == 3:
        d.paint(ctx, d.heart(w / 2, 38, wdt * 0.3), C["white"], lw=3, shade=0)


# ------------------------------------------------------------------ level four cup (260 x 300)
# Cup body in the lower half (cairo y 150..296), the cream swirl rises above it; toppers
# (220 x 560, same centre) stand in the swirl.


def _cup4_body():
    return d.poly([(16, 150), (244, 150), (214, 294), (46, 294)], smooth=False)


def cup4(ctx, w, h, n=1, part="cup", **_):
    lw = 6
    colour, pattern_c, pattern = CUPS.get(n, CUPS[1])
    if part == "back":
        d.paint(ctx, d.ellipse(130, 150, 112, 18), darker(colour, 0.35), lw=lw, shade=0, shine=0)
        return
    if part == "base":
        d.soft_shadow(ctx, w / 2, h / 2 + 4, w * 0.46, h * 0.36, 0.3)
        d.paint(ctx, d.ellipse(w / 2, h / 2, w * 0.44, h * 0.3), C["white"], lw=4, shade=0.2, shine=0)
        return
    body = _cup4_body()
    d.paint(ctx, body, colour, lw=lw, shade=0.3, shine=0.3)
    ctx.save()
    d.clip_to(ctx, body)
    if pattern == "dots":
        for j in range(4):
            for i in range(6):
                d.flat(ctx, d.circle(30 + i * 42 + (j % 2) * 21, 176 + j * 36, 8), pattern_c)
    elif pattern == "stripes":
        for i in range(8):
            d.flat(ctx, d.rrect(18 + i * 32, 140, 14, 170, 0), pattern_c, 0.85)
    elif pattern == "stars":
        for j in range(3):
            for i in range(5):
                d.flat(ctx, d.star(40 + i * 46 + (j % 2) * 23, 184 + j * 44, 12, 5.5), pattern_c)
    elif pattern == "hearts":
        for j in range(3):
            for i in range(5):
                d.flat(ctx, d.heart(40 + i * 46 + (j % 2) * 23, 182 + j * 44, 10), pattern_c)
    else:
        for j in range(3):
            pts = [(10 + i * 24, 186 + j * 42 + (10 if i % 2 else -10)) for i in range(11)]
            d.line(ctx, pts, pattern_c, lw=6)
    ctx.restore()
    d.stroke(ctx, body, d.OUT, lw=lw)
    d.paint(ctx, d.rrect(8, 138, 244, 26, 13), lighter(colour, 0.35), lw=lw, shade=0.2, shine=0.3)


def cream4(ctx, w, h, flavour=1, **_):
    """Soft cream in the cup and a big swirl on top (fully transparent around it)."""
    lw = 6
    colour = CREAMS.get(flavour, CREAMS[1])
    light = lighter(colour, 0.3)
    d.paint(ctx, d.poly([(24, 152), (236, 152), (212, 290), (48, 290)]), colour, lw=lw, shade=0.2, shine=0)
    tiers = ((130, 140, 110, 30), (130, 106, 88, 28), (130, 76, 64, 26), (130, 50, 42, 22))
    for k, (cx, cy, rx, ry) in enumerate(tiers):
        d.paint(ctx, d.ellipse(cx, cy, rx, ry), colour if k % 2 == 0 else light, lw=lw, shade=0.25,
                shine=0.35)
    d.paint(ctx, d.poly([(114, 38), (130, 8), (148, 40)], smooth=True), light, lw=lw, shade=0.2, shine=0.3)


def topper(ctx, w, h, n=1, **_):
    """Level-four cup toppers (220 x 560): they rise out of the cream, lower end hidden in it."""
    lw = 6
    cx = w / 2
    if n == 1:  # wafer roll
        ctx.save()
        ctx.translate(cx + 20, 170)
        ctx.rotate(0.3)
        d.paint(ctx, d.rrect(-20, -150, 40, 260, 12), C["wood_light"], lw=lw, shade=0.2)
        for k in range(9):
            d.line(ctx, [(-20, -138 + k * 28), (20, -124 + k * 28)], C["wood_dark"], lw=3)
        ctx.restore()
    elif n == 2:  # chocolate stick
        ctx.save()
        ctx.translate(cx - 20, 170)
        ctx.rotate(-0.28)
        d.paint(ctx, d.rrect(-10, -150, 20, 210, 10), C["choc"], lw=lw, shade=0.2, shine=0.4)
        d.paint(ctx, d.rrect(-10, 50, 20, 70, 10), C["wood_light"], lw=lw, shade=0.1)
        ctx.restore()
    elif n == 3:  # umbrella
        d.line(ctx, [(cx + 10, 300), (cx + 30, 60)], d.OUT, lw=13)
        d.line(ctx, [(cx + 10, 300), (cx + 30, 60)], C["wood_light"], lw=7)
        d.paint(ctx, d.poly([(cx - 80, 96), (cx + 30, 20), (cx + 105, 80), (cx + 30, 66)], smooth=True),
                C["pink"], lw=lw, shade=0.2)
    elif n == 4:  # flag (plain colours and a star, no letters)
        d.line(ctx, [(cx, 300), (cx, 30)], d.OUT, lw=13)
        d.line(ctx, [(cx, 300), (cx, 30)], C["wood_light"], lw=7)
        d.paint(ctx, d.poly([(cx + 4, 34), (cx + 96, 62), (cx + 4, 94)]), C["button_green"], lw=lw, shade=0.1)
        d.paint(ctx, d.star(cx + 36, 63, 14, 6), C["yellow"], lw=3, shade=0)
    elif n == 5:  # cherry
        d.line(ctx, [(cx, 130), (cx + 14, 80), (cx + 34, 50)], C["leaf_dark"], lw=8, smooth=True)
        d.paint(ctx, d.ellipse(cx + 44, 52, 20, 9, -0.5), C["leaf"], lw=4, shade=0, shine=0)
        d.paint(ctx, d.circle(cx, 150, 32), C["red"], lw=lw, shade=0.25, shine=0.5)
    else:  # lollipop
        d.paint(ctx, d.rrect(cx - 6, 100, 12, 200, 6), C["white"], lw=4, shade=0, shine=0)
        d.paint(ctx, d.circle(cx, 82, 56), C["teal"], lw=lw, shade=0.2)
        for k in range(3):
            d.stroke(ctx, d.circle(cx, 82, 14 + k * 13), C["white"], lw=6, alpha=0.85)

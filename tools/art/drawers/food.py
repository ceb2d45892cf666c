"""Fruits (whole, sliced, in pieces), the apple and its peel, plates."""
import math

from .. import draw as d
from ..palette import C, FLAVOURS, FRUITS, darker, lighter

# ------------------------------------------------------------------ whole fruits


def whole_fruit(ctx, cx, cy, r, info, lw=5, face=True):
    kind = info["kind"]
    skin, flesh, seed = info["skin"], info["flesh"], info["seed"]
    if kind == "strawberry":
        body = d.poly([(cx, cy + r * 1.0), (cx - r * 0.9, cy - r * 0.15), (cx - r * 0.7, cy - r * 0.7),
                       (cx, cy - r * 0.78), (cx + r * 0.7, cy - r * 0.7), (cx + r * 0.9, cy - r * 0.15)],
                      smooth=True, tension=0.55)
        d.paint(ctx, body, skin, lw=lw, shade=0.25, shine=0.4)
        for p in d.rand_points(2, 12, cx - r * 0.6, cy - r * 0.5, cx + r * 0.6, cy + r * 0.6):
            d.dots_in(ctx, body, [p], r * 0.06, seed)
        d.paint(ctx, d.star(cx, cy - r * 0.74, r * 0.5, r * 0.2, n=5), C["leaf"], lw=lw * 0.8, shade=0.1,
                shine=0)
    elif kind in ("orange", "lemon", "mango"):
        ry = r * (0.82 if kind == "lemon" else 0.95)
        rx = r * (1.05 if kind == "lemon" else 0.95)
        body = d.ellipse(cx, cy, rx, ry, -0.3 if kind == "mango" else 0.0)
        d.paint(ctx, body, skin, lw=lw, shade=0.3, shine=0.4)
        if kind == "orange":
            d.dots_in(ctx, body, d.rand_points(4, 14, cx - r, cy - r, cx + r, cy + r), r * 0.035,
                      darker(skin, 0.15))
        d.paint(ctx, d.ellipse(cx + r * 0.25, cy - ry * 0.95, r * 0.3, r * 0.13, -0.4), C["leaf"],
                lw=lw * 0.8, shade=0.1, shine=0)
    elif kind == "kiwi":
        body = d.ellipse(cx, cy, r, r * 0.85)
        d.paint(ctx, body, skin, lw=lw, shade=0.3, shine=0.15)
        d.paint(ctx, d.ellipse(cx + r * 0.25, cy - r * 0.1, r * 0.55, r * 0.5), flesh, lw=lw * 0.8,
                shade=0.15, shine=0.2)
        d.flat(ctx, d.ellipse(cx + r * 0.25, cy - r * 0.1, r * 0.18, r * 0.14), lighter(flesh, 0.5))
        for k in range(10):
            a = k * math.pi / 5
            d.flat(ctx, d.ellipse(cx + r * 0.25 + math.cos(a) * r * 0.33, cy - r * 0.1 + math.sin(a) * r * 0.3,
                                  r * 0.04, r * 0.06, a), seed)
    elif kind == "watermelon":
        body = d.ellipse(cx, cy, r, r * 0.82, -0.2)
        d.paint(ctx, body, skin, lw=lw, shade=0.3, shine=0.35)
        ctx.save()
        d.clip_to(ctx, body)
        for k in range(-3, 4):
            d.line(ctx, [(cx + k * r * 0.3 - r * 0.2, cy - r), (cx + k * r * 0.3 + r * 0.1, cy),
                         (cx + k * r * 0.3 - r * 0.1, cy + r)], darker(skin, 0.3), lw=r * 0.1, smooth=True)
        ctx.restore()
        d.stroke(ctx, body, d.OUT, lw=lw)
    elif kind in ("grape", "blueberry"):
        if kind == "grape":
            berries = [(0, -0.55), (-0.38, -0.3), (0.38, -0.3), (0, -0.05), (-0.4, 0.2), (0.4, 0.2),
                       (-0.15, 0.45), (0.2, 0.45), (0, 0.78)]
            br = r * 0.3
        else:
            berries = [(-0.4, 0.1), (0.42, 0.05), (0.0, -0.4), (0.05, 0.45)]
            br = r * 0.45
        for bx, by in berries:
            d.paint(ctx, d.circle(cx + bx * r, cy + by * r, br), skin, lw=lw * 0.8, shade=0.3, shine=0.4)
            if kind == "blueberry":
                d.paint(ctx, d.star(cx + bx * r, cy + by * r - br * 0.3, br * 0.3, br * 0.12, n=5),
                        darker(skin, 0.3), lw=2, shade=0, shine=0)
        if kind == "grape":
            d.paint(ctx, d.ellipse(cx + r * 0.3, cy - r * 0.9, r * 0.35, r * 0.16, -0.3), C["leaf"],
                    lw=lw * 0.8, shade=0.1, shine=0)
    elif kind == "pineapple":
        for k, a in enumerate((-0.5, -0.2, 0.15, 0.45)):
            ctx.save()
            ctx.translate(cx, cy - r * 0.6)
            ctx.rotate(a)
            d.paint(ctx, d.poly([(-r * 0.13, 0), (0, -r * 0.75), (r * 0.13, 0)], smooth=True), C["leaf"],
                    lw=lw * 0.8, shade=0.1, shine=0)
            ctx.restore()
        body = d.ellipse(cx, cy + r * 0.15, r * 0.72, r * 0.85)
        d.paint(ctx, body, skin, lw=lw, shade=0.3, shine=0.35)
        ctx.save()
        d.clip_to(ctx, body)
        for k in range(-4, 5):
            d.line(ctx, [(cx + k * r * 0.3 - r, cy - r), (cx + k * r * 0.3 + r, cy + r * 1.5)],
                   darker(skin, 0.2), lw=3)
            d.line(ctx, [(cx + k * r * 0.3 + r, cy - r), (cx + k * r * 0.3 - r, cy + r * 1.5)],
                   darker(skin, 0.2), lw=3)
        ctx.restore()
        d.stroke(ctx, body, d.OUT, lw=lw)
    elif kind == "banana":
        def crescent(c):
            c.move_to(cx - r * 1.0, cy - r * 0.55)
            c.curve_to(cx - r * 0.7, cy + r * 1.0, cx + r * 0.7, cy + r * 1.0, cx + r * 1.0, cy - r * 0.6)
            c.curve_to(cx + r * 0.6, cy - r * 0.05, cx - r * 0.5, cy - r * 0.05, cx - r * 1.0, cy - r * 0.55)
            c.close_path()
        d.paint(ctx, crescent, skin, lw=lw, shade=0.3, shine=0.35)
        d.paint(ctx, d.rrect(cx + r * 0.9, cy - r * 0.82, r * 0.16, r * 0.26, r * 0.05), C["wood_dark"],
                lw=lw * 0.7, shade=0, shine=0)
        d.flat(ctx, d.circle(cx - r * 1.0, cy - r * 0.55, r * 0.07), C["wood_dark"])
        cy += r * 0.2
    elif kind == "apple":
        body = d.poly([(cx, cy - r * 0.6), (cx + r * 0.5, cy - r * 0.88), (cx + r * 0.95, cy - r * 0.4),
                       (cx + r * 0.9, cy + r * 0.45), (cx + r * 0.45, cy + r * 0.92), (cx, cy + r * 0.8),
                       (cx - r * 0.45, cy + r * 0.92), (cx - r * 0.9, cy + r * 0.45), (cx - r * 0.95, cy - r * 0.4),
                       (cx - r * 0.5, cy - r * 0.88)], smooth=True, tension=0.5)
        d.paint(ctx, d.rrect(cx - r * 0.06, cy - r * 1.05, r * 0.12, r * 0.45, r * 0.05), C["wood_dark"],
                lw=lw * 0.7, shade=0, shine=0)
        d.paint(ctx, body, skin, lw=lw, shade=0.3, shine=0.45)
        d.paint(ctx, d.ellipse(cx + r * 0.3, cy - r * 0.85, r * 0.28, r * 0.12, -0.4), C["leaf"],
                lw=lw * 0.8, shade=0.1, shine=0)
    else:
        d.paint(ctx, d.circle(cx, cy, r), skin, lw=lw, shade=0.3, shine=0.4)
    if face and r > 30:
        d.face(ctx, cx, cy + r * 0.15, r * 0.32, lw=max(2.5, lw * 0.6))


def flavour_fruit(ctx, w, h, n=1, **_):
    whole_fruit(ctx, w / 2, h / 2 + 2, min(w, h) * 0.4, FLAVOURS.get(n, FLAVOURS[1]), lw=5)


def panel_fruit(ctx, w, h, n=1, **_):
    whole_fruit(ctx, w / 2, h / 2 + 2, min(w, h) * 0.42, FRUITS.get(n, FRUITS[1]), lw=5)


# ------------------------------------------------------------------ cross sections


def slice_path(cx, cy, r, kind):
    if kind == "strawberry":
        return d.poly([(cx, cy + r), (cx - r * 0.92, cy - r * 0.1), (cx - r * 0.62, cy - r * 0.72),
                       (cx, cy - r * 0.8), (cx + r * 0.62, cy - r * 0.72), (cx + r * 0.92, cy - r * 0.1)],
                      smooth=True, tension=0.55)
    if kind == "kiwi":
        return d.ellipse(cx, cy, r, r * 0.8)
    if kind == "apple":
        return d.poly([(cx, cy - r * 0.62), (cx + r * 0.55, cy - r * 0.9), (cx + r * 0.98, cy - r * 0.35),
                       (cx + r * 0.85, cy + r * 0.5), (cx + r * 0.4, cy + r * 0.92), (cx, cy + r * 0.8),
                       (cx - r * 0.4, cy + r * 0.92), (cx - r * 0.85, cy + r * 0.5), (cx - r * 0.98, cy - r * 0.35),
                       (cx - r * 0.55, cy - r * 0.9)], smooth=True, tension=0.5)
    if kind == "watermelon":
        def half_moon(ctx):
            ctx.move_to(cx - r, cy - r * 0.35)
            ctx.line_to(cx + r, cy - r * 0.35)
            ctx.save()
            ctx.translate(cx, cy - r * 0.35)
            ctx.scale(r, r * 1.15)
            ctx.arc(0, 0, 1, 0, math.pi)
            ctx.restore()
            ctx.close_path()
        return half_moon
    return d.circle(cx, cy, r)


def slice_face(ctx, cx, cy, r, info, lw=5, half=False):
    kind = info["kind"]
    if half and kind == "watermelon":
        kind = "round_melon"
    skin, flesh, seed = info["skin"], info["flesh"], info["seed"]
    path = slice_path(cx, cy, r, kind)
    d.paint(ctx, path, skin, lw=lw, shade=0.15, shine=0)
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(0.84, 0.84)
    ctx.translate(-cx, -cy)
    inner = slice_path(cx, cy, r, kind)
    d.paint(ctx, inner, flesh, lw=0, outline=False, shade=0.12, shine=0.35)
    ctx.restore()
    if kind in ("orange", "lemon", "mango", "grape", "blueberry"):
        for k in range(8):
            a = k * math.pi / 4
            d.line(ctx, [(cx, cy), (cx + math.cos(a) * r * 0.78, cy + math.sin(a) * r * 0.78)],
                   lighter(flesh, 0.55), lw=max(2, r * 0.05))
        d.flat(ctx, d.circle(cx, cy, r * 0.1), lighter(flesh, 0.6))
    elif kind == "kiwi":
        d.flat(ctx, d.ellipse(cx, cy, r * 0.28, r * 0.22), lighter(flesh, 0.6))
        for k in range(12):
            a = k * math.pi / 6
            d.flat(ctx, d.ellipse(cx + math.cos(a) * r * 0.45, cy + math.sin(a) * r * 0.36, r * 0.04,
                                  r * 0.07, a), seed)
    elif kind == "strawberry":
        d.flat(ctx, d.poly([(cx, cy + r * 0.6), (cx - r * 0.3, cy - r * 0.1), (cx, cy - r * 0.45),
                            (cx + r * 0.3, cy - r * 0.1)], smooth=True), lighter(flesh, 0.5))
    elif kind in ("watermelon", "round_melon"):
        for k in range(5):
            x = cx - r * 0.5 + k * r * 0.25
            d.flat(ctx, d.ellipse(x, cy + r * 0.1 + (k % 2) * r * 0.15, r * 0.05, r * 0.08), seed)
    elif kind == "banana":
        for k in range(6):
            a = k * math.pi / 3
            d.flat(ctx, d.ellipse(cx + math.cos(a) * r * 0.28, cy + math.sin(a) * r * 0.28, r * 0.05, r * 0.08, a),
                   seed)
        d.flat(ctx, d.circle(cx, cy, r * 0.12), lighter(flesh, 0.5))
    elif kind == "apple":
        d.stroke(ctx, d.star(cx, cy + r * 0.05, r * 0.3, r * 0.16, n=5, smooth=True), darker(flesh, 0.12), lw=4)
        for k in range(5):
            a = -math.pi / 2 + k * 2 * math.pi / 5
            d.flat(ctx, d.drop(cx + math.cos(a) * r * 0.2, cy + r * 0.05 + math.sin(a) * r * 0.2, r * 0.05), seed)
    elif kind == "pineapple":
        d.flat(ctx, d.circle(cx, cy, r * 0.22), darker(flesh, 0.08))
        for k in range(10):
            a = k * math.pi / 5
            d.line(ctx, [(cx + math.cos(a) * r * 0.3, cy + math.sin(a) * r * 0.3),
                         (cx + math.cos(a) * r * 0.72, cy + math.sin(a) * r * 0.72)], lighter(flesh, 0.5),
                   lw=max(2, r * 0.04))
    d.stroke(ctx, path, d.OUT, lw=lw)


def fruit_slice(ctx, cx, cy, r, fruit, angle=0.0, lw=4):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    ctx.translate(-cx, -cy)
    slice_face(ctx, cx, cy, r, FRUITS.get(fruit, FRUITS[1]), lw=lw)
    ctx.restore()


# Cut offsets of the two cuts of a half (relative to the half's centre), per fruit.
HALF_CUTS = {1: (25, -60), 2: (19, -51), 3: (23, -50), 4: (14, -55), 5: (31, -50), 6: (47, -44)}


def fruit_half_layer(ctx, w, h, fruit=1, layer=1, **_):
    """One of the three slices of a fruit half."""
    info = FRUITS.get(fruit, FRUITS[1])
    c1, c2 = HALF_CUTS.get(fruit, (25, -60))
    cx, cy = w / 2, h / 2
    # picture 3 is the right-most piece (the first cut takes it off), 1 the left-most
    edges = {3: (cx + c1, w + 10), 2: (cx + c2, cx + c1), 1: (-10, cx + c2)}
    x0, x1 = edges.get(layer, (-10, w + 10))
    ctx.save()
    ctx.rectangle(x0, 0, x1 - x0, h)
    ctx.clip()
    slice_face(ctx, cx, cy, min(w, h) * 0.45, info, lw=5, half=True)
    ctx.restore()


def fruit_piece(ctx, w, h, fruit=1, **_):
    info = FRUITS.get(fruit, FRUITS[1])
    lw = 3.5
    body = d.poly([(w * 0.12, h * 0.32), (w * 0.5, h * 0.1), (w * 0.9, h * 0.3), (w * 0.86, h * 0.75),
                   (w * 0.45, h * 0.9), (w * 0.1, h * 0.7)], smooth=True, tension=0.35)
    d.paint(ctx, body, info["flesh"], lw=lw, shade=0.3, shine=0.4)
    d.stroke(ctx, d.poly([(w * 0.12, h * 0.66), (w * 0.45, h * 0.86), (w * 0.86, h * 0.72)],
                         smooth=True, closed=False), info["skin"], lw=6)
    for p in d.rand_points(fruit, 3, w * 0.3, h * 0.3, w * 0.7, h * 0.6):
        d.flat(ctx, d.ellipse(p[0], p[1], 2.5, 3.5), info["seed"])


def plate(ctx, w, h, **_):
    lw = 5
    d.soft_shadow(ctx, w / 2, h * 0.78, w * 0.46, h * 0.16, 0.25)
    d.paint(ctx, d.ellipse(w / 2, h * 0.7, w * 0.46, h * 0.22), C["white"], lw=lw, shade=0.15, shine=0)
    d.stroke(ctx, d.ellipse(w / 2, h * 0.68, w * 0.32, h * 0.13), C["button_blue"], lw=4, alpha=0.7)


# ------------------------------------------------------------------ the apple (300 x 300)


def _apple_path(cx=150, cy=162, r=124):
    return d.poly([(cx, cy - r * 0.72), (cx + r * 0.55, cy - r * 0.98), (cx + r * 1.0, cy - r * 0.5),
                   (cx + r * 0.98, cy + r * 0.4), (cx + r * 0.5, cy + r * 0.95), (cx, cy + r * 0.85),
                   (cx - r * 0.5, cy + r * 0.95), (cx - r * 0.98, cy + r * 0.4), (cx - r * 1.0, cy - r * 0.5),
                   (cx - r * 0.55, cy - r * 0.98)], smooth=True, tension=0.5)


APPLE_BANDS = [(0, 64), (64, 106), (106, 170), (170, 236), (236, 300)]


def apple(ctx, w, h, part="peeled", n=1, **_):
    lw = 6
    path = _apple_path()
    if part == "peeled":
        d.paint(ctx, path, C["apple_flesh"], lw=lw, shade=0.25, shine=0.3)
        return
    if part == "stem":
        d.paint(ctx, d.rrect(142, 12, 14, 52, 6), C["wood_dark"], lw=5, shade=0.1, shine=0)
        d.paint(ctx, d.ellipse(186, 34, 32, 14, -0.4), C["leaf"], lw=5, shade=0.15, shine=0.3)
        return
    # peel strip n: the red skin in one band
    y0, y1 = APPLE_BANDS[n - 1]
    ctx.save()
    ctx.rectangle(0, y0, w, y1 - y0 + (1 if n < 5 else 0))
    ctx.clip()
    d.paint(ctx, path, C["apple_red"], lw=lw, shade=0.3, shine=0.45 if n == 1 else 0.0)
    if n == 2 or n == 1:
        d.flat(ctx, d.ellipse(96, 90, 26, 14, -0.6), C["white"], 0.35)
    ctx.restore()


def apple_cut(ctx, w, h, part="base", **_):
    """Apple cross-section (180 x 260): "upper" and "lower" quarters split at y 100."""
    lw = 5
    cx, cy = w / 2, h * 0.5
    body = d.poly([(cx, cy - h * 0.36), (cx + w * 0.34, cy - h * 0.42), (cx + w * 0.46, cy - h * 0.1),
                   (cx + w * 0.4, cy + h * 0.3), (cx, cy + h * 0.44), (cx - w * 0.4, cy + h * 0.3),
                   (cx - w * 0.46, cy - h * 0.1), (cx - w * 0.34, cy - h * 0.42)], smooth=True, tension=0.5)
    if part == "base":
        d.flat(ctx, body, C["shadow"], 0.12)
        return
    split = 100
    ctx.save()
    if part == "upper":
        ctx.rectangle(0, 0, w, split)
    else:
        ctx.rectangle(0, split, w, h - split)
    ctx.clip()
    d.paint(ctx, body, C["apple_red"], lw=lw, shade=0.2, shine=0)
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(0.88, 0.9)
    ctx.translate(-cx, -cy)
    d.paint(ctx, body, C["apple_flesh"], lw=0, outline=False, shade=0.1, shine=0.3)
    ctx.restore()
    d.stroke(ctx, d.ellipse(cx, cy, w * 0.16, h * 0.2), darker(C["apple_flesh"], 0.12), lw=4)
    for sy in (-0.08, 0.08):
        d.flat(ctx, d.drop(cx, cy + h * sy, 6), C["wood_dark"])
    d.stroke(ctx, d.rrect(-10, split - 1, w + 20, 2, 0), d.OUT, lw=lw * 0.8)
    ctx.restore()


def fruit_bottle(ctx, w, h, n=1, **_):
    """Juice bottle of flavour n: the fruit on its belly, the neck at the top (it pours from there
    when the game tips it over on its side)."""
    info = FLAVOURS.get(n, FLAVOURS[1])
    lw = 5
    cx = w / 2
    body = d.poly([(cx - w * 0.14, h * 0.06), (cx + w * 0.14, h * 0.06), (cx + w * 0.15, h * 0.26),
                   (cx + w * 0.44, h * 0.42), (cx + w * 0.44, h * 0.94), (cx - w * 0.44, h * 0.94),
                   (cx - w * 0.44, h * 0.42), (cx - w * 0.15, h * 0.26)], smooth=True, tension=0.25)
    d.paint(ctx, body, C["glass"], lw=lw, shade=0.1, shine=0)
    ctx.save()
    d.clip_to(ctx, body)
    d.flat(ctx, d.rrect(0, h * 0.3, w, h, 0), info["juice"], 0.95)
    ctx.restore()
    d.stroke(ctx, body, d.OUT, lw=lw)
    d.line(ctx, [(cx - w * 0.3, h * 0.46), (cx - w * 0.32, h * 0.88)], C["white"], lw=7, alpha=0.55)
    d.paint(ctx, d.rrect(cx - w * 0.19, h * 0.02, w * 0.38, h * 0.07, 6), info["skin"], lw=lw, shade=0.2)
    d.paint(ctx, d.circle(cx, h * 0.66, w * 0.36), C["white"], lw=4, shade=0.05, shine=0)
    whole_fruit(ctx, cx, h * 0.665, w * 0.26, info, lw=3.5, face=False)

"""Kitchen tools: board, knife, bowls, jug, kettle, stove, spoon, strainer, blender jar, mixer,
sugar spoon, lemon, bottles, pan and chocolate stove.

Layered tools share one canvas per object (back, contents, front are children placed at the
parent's centre), so every part of one object is drawn here with the same geometry.
"""
import math

import cairo

from .. import draw as d
from ..palette import C, CARROT_JUICE, CHOCOLATES, darker, lighter, mix

# ------------------------------------------------------------------ board and knife


def board(ctx, w, h, **_):
    lw = 6
    d.soft_shadow(ctx, w / 2, h * 0.8, w * 0.46, h * 0.16, 0.2)
    body = d.union(d.rrect(lw, h * 0.12, w * 0.86, h * 0.76, 50),
                   d.rrect(w * 0.8, h * 0.36, w * 0.19, h * 0.28, 40))
    d.paint(ctx, body, C["wood"], lw=lw, shade=0.3, shine=0.25)
    d.paint(ctx, d.circle(w * 0.925, h * 0.5, h * 0.055), C["wall"], lw=4, shade=0, shine=0)
    for k in range(5):
        y = h * (0.24 + k * 0.13)
        d.line(ctx, [(w * 0.08, y), (w * 0.3, y + 6), (w * 0.55, y - 4), (w * 0.78, y + 3)],
               C["wood_dark"], lw=3, alpha=0.45, smooth=True)
    d.stroke(ctx, d.rrect(lw + 14, h * 0.12 + 14, w * 0.86 - 28, h * 0.76 - 28, 38),
             C["wood_light"], lw=4, alpha=0.8)


def knife(ctx, w, h, **_):
    """Upright knife: blade down (edge on the left), handle up; grip near (0.6 w, 0.3 h)."""
    lw = 5
    bx0, bx1 = w * 0.32, w * 0.76
    blade = d.poly([(bx0, h * 0.38), (bx1, h * 0.38), (bx1, h * 0.86), (bx0 + 6, h * 0.98),
                    (bx0 - 4, h * 0.9)], smooth=False)
    d.paint(ctx, blade, C["steel"], lw=lw, shade=0.3, shine=0.5)
    d.line(ctx, [(bx0 + 8, h * 0.42), (bx0 + 6, h * 0.88)], C["white"], lw=4, alpha=0.8)
    d.paint(ctx, d.rrect(w * 0.28, h * 0.33, w * 0.52, h * 0.07, 6), C["steel_dark"], lw=lw, shine=0)
    d.paint(ctx, d.rrect(w * 0.4, h * 0.03, w * 0.3, h * 0.32, w * 0.14), C["red"], lw=lw, shade=0.3)
    for k in range(2):
        d.flat(ctx, d.circle(w * 0.55, h * (0.12 + k * 0.12), 5), C["white"], 0.9)


def dot_line(ctx, w, h, vertical=True, width=None, **_):
    lw = 4
    width = width or min(w, h) * 0.5
    if vertical:
        pts = [(w / 2, 8), (w / 2, h - 8)]
    else:
        pts = [(8, h / 2), (w - 8, h / 2)]
    d.line(ctx, pts, d.OUT, lw=width, dash=[18, 14])
    d.line(ctx, pts, C["white"], lw=width - lw * 1.6, dash=[18, 14])


# ------------------------------------------------------------------ carrot


def _carrot_path(w, h):
    cy = h * 0.5
    return d.poly([(64, cy - 42), (200, cy - 40), (330, cy - 30), (440, cy - 14), (488, cy),
                   (440, cy + 14), (330, cy + 30), (200, cy + 40), (64, cy + 42), (52, cy)],
                  smooth=True)


CARROT_CUTS = [402, 369, 336, 300, 261, 216, 163, 93]  # canvas x of the eight cut lines


def carrot_slice(ctx, w, h, n=1, **_):
    """Slice n of the carrot (1 = tip taken by the first cut, 9 = top with leaves)."""
    lw = 5
    edges = [w + 10] + CARROT_CUTS + [-10]
    x1, x0 = edges[n - 1], edges[n]
    cy = h * 0.5
    ctx.save()
    ctx.rectangle(x0, 0, x1 - x0, h)
    ctx.clip()
    if n == 9:
        for k, (tx, ty, rot) in enumerate(((8, cy - 70, -0.5), (0, cy - 20, -0.1), (14, cy + 40, 0.35))):
            ctx.save()
            # rooted well inside the canvas, so the leaves end before its left edge
            ctx.translate(70, cy)
            ctx.rotate(rot)
            ctx.scale(0.85, 0.85)
            d.paint(ctx, d.poly([(0, -6), (-40, -22), (-66, -10), (-60, 6), (-30, 10), (0, 6)],
                                smooth=True), C["leaf"] if k != 1 else C["leaf_dark"], lw=lw,
                    shade=0.15, shine=0.2)
            ctx.restore()
    d.paint(ctx, _carrot_path(w, h), C["carrot"], lw=lw, shade=0.3, shine=0.35)
    for x in (110, 170, 240, 300, 370, 430):
        half = 34 - (x - 100) * 0.07
        d.line(ctx, [(x, cy - half * 0.6), (x + 8, cy - half * 0.35)], C["carrot_dark"], lw=3.5)
        d.line(ctx, [(x + 20, cy + half * 0.3), (x + 28, cy + half * 0.55)], C["carrot_dark"], lw=3.5)
    ctx.restore()


def carrot_piece(ctx, w, h, **_):
    """Round carrot coin lying in the bowl: bright, with a thin outline so it stays orange when small."""
    lw = 2.5
    d.paint(ctx, d.ellipse(w / 2, h / 2 + 3, w / 2 - 3, h / 2 - 6), C["carrot_dark"], lw=lw, shade=0, shine=0)
    d.paint(ctx, d.ellipse(w / 2, h / 2 - 1, w / 2 - 3, h / 2 - 6), C["carrot"], lw=lw, shade=0, shine=0)
    d.stroke(ctx, d.ellipse(w / 2, h / 2 - 1, w * 0.28, h * 0.2), C["yellow"], lw=2.5, alpha=0.8)


# ------------------------------------------------------------------ bowl (V1_CB*)
# Canvas 420 x 260: rim ellipse centred at (210, 118), pieces lie between y 80 and 160 (from
# the bottom) and the front body hides their lower part.

BOWL_RIM = (210, 118, 196, 62)
BOWL_COLOUR = (0.56, 0.78, 1.0)




def _bowl_body(w, h):
    """Outer body: rim's upper half plus the round bottom."""
    cx, cy, rx, ry = BOWL_RIM

    def f(ctx):
        ctx.save()
        ctx.translate(cx, cy)
        ctx.scale(rx, ry)
        ctx.arc(0, 0, 1, math.pi, 2 * math.pi)
        ctx.restore()
        ctx.curve_to(cx + rx, cy + 110, cx + rx * 0.45, h - 8, cx, h - 8)
        ctx.curve_to(cx - rx * 0.45, h - 8, cx - rx, cy + 110, cx - rx, cy)
        ctx.close_path()

    return f


def _bowl_front(w, h):
    cx, cy, rx, ry = BOWL_RIM

    def f(ctx):
        d.bowl_front_path(ctx, cx, cy, rx, ry, h - 8, 110, 0.45)

    return f


def bowl(ctx, w, h, part="back", frame=0, colour=None, **_):
    lw = 6
    cx, cy, rx, ry = BOWL_RIM
    base = colour or BOWL_COLOUR
    if part == "shadow":
        d.soft_shadow(ctx, cx, h - 16, rx * 0.85, 20, 0.3)
    elif part == "back":
        d.paint(ctx, _bowl_body(w, h), base, lw=lw, shade=0.3, shine=0)
        d.paint(ctx, d.ellipse(cx, cy, rx, ry), lighter(base, 0.55), lw=lw, shade=0, shine=0)
        d.flat(ctx, d.ellipse(cx, cy + ry * 0.35, rx * 0.8, ry * 0.55), lighter(base, 0.35))
    elif part == "front":
        d.paint(ctx, _bowl_front(w, h), base, lw=lw, shade=0.35, shine=0.0)
        for k in range(5):
            x = cx - rx * 0.62 + k * rx * 0.31
            y = cy + ry + 34 + (k % 2) * 14
            d.paint(ctx, d.heart(x, y, 12), C["white"], lw=3, shade=0, shine=0)
        d.flat(ctx, d.ellipse(cx - rx * 0.55, cy + ry + 20, 26, 9, -0.3), C["white"], 0.45)
        # rim lip on top of everything that lies in the bowl
        ctx.save()
        ctx.new_path()
        ctx.translate(cx, cy)
        ctx.scale(rx, ry)
        ctx.arc_negative(0, 0, 1, math.pi, 0)
        ctx.restore()
        d.rgba(ctx, d.OUT)
        ctx.set_line_width(lw)
        ctx.stroke()
    elif part == "water":
        _bowl_water(ctx, w, h, frame)


def _bowl_water(ctx, w, h, frame):
    cx, cy, rx, ry = BOWL_RIM
    if frame <= 5:
        t = [0.3, 0.3, 0.45, 0.6, 0.75, 0.9][frame]
        colour = C["water_light"]
        alpha = 0.16  # clear enough to see the carrot pieces through
    else:
        t = 0.9
        colour = mix(C["water_light"], CARROT_JUICE, 0.35 + 0.2 * (frame - 6))
        alpha = 0.8
    ey = cy + ry * (1.0 - t) * 0.9
    erx, ery = rx * (0.62 + 0.34 * t), ry * (0.45 + 0.45 * t)
    d.flat(ctx, d.ellipse(cx, ey, erx, ery), colour, alpha)
    d.stroke(ctx, d.ellipse(cx, ey, erx, ery), lighter(colour, 0.4), lw=4, alpha=0.9)
    if frame >= 6:
        ph = (frame - 6) * math.pi / 2
        for k in range(3):
            a0 = ph + k * 2 * math.pi / 3
            ctx.save()
            ctx.translate(cx, ey)
            ctx.scale(erx * 0.75, ery * 0.75)
            ctx.new_path()
            ctx.arc(0, 0, 0.45 + 0.2 * k, a0, a0 + 2.0)
            ctx.restore()
            ctx.set_source_rgba(1, 1, 1, 0.7)
            ctx.set_line_width(4)
            ctx.stroke()
    else:
        for k in range(frame):
            x = cx - erx * 0.6 + k * erx * 0.3
            d.flat(ctx, d.ellipse(x, ey - ery * 0.2, 14, 4), C["white"], 0.6)


# ------------------------------------------------------------------ jug (Jug_*, Water_*)
# Canvas 260 x 320, spout at the top right (236, 27 in cairo), handle at the left.


def _jug_body(w, h):
    return d.poly([(46, 44), (200, 44), (214, 30), (246, 22), (226, 58), (214, 80), (220, 250),
                   (206, 296), (60, 296), (44, 250), (50, 80)], smooth=True, tension=0.35)


def jug(ctx, w, h, part="front", level=5, n=None, **_):
    lw = 6
    if n is not None:  # Water_1 is the full jug, Water_5 the last drops
        level = {1: 5, 2: 3.6, 3: 2.3, 4: 1.1, 5: 0.35}.get(n, 5)
    if part == "shadow":
        d.soft_shadow(ctx, 134, 302, 100, 14, 0.3)
        return
    if part == "back":
        d.flat(ctx, _jug_body(w, h), C["glass"], 0.55)
        return
    if part == "water":
        if level <= 0:
            return
        top = 300 - level * 48
        ctx.save()
        d.clip_to(ctx, _jug_body(w, h))
        d.flat(ctx, d.rrect(0, top, w, h, 0), C["water"], 0.85)
        d.flat(ctx, d.ellipse(132, top, 90, 8), C["water_light"], 0.9)
        ctx.restore()
        return
    # front: handle, glass rim and shine
    d.stroke(ctx, d.poly([(52, 90), (8, 110), (8, 200), (52, 226)], smooth=True, closed=False),
             d.OUT, lw=26)
    d.stroke(ctx, d.poly([(52, 90), (8, 110), (8, 200), (52, 226)], smooth=True, closed=False),
             C["button_blue"], lw=15)
    d.flat(ctx, _jug_body(w, h), C["white"], 0.12)
    d.stroke(ctx, _jug_body(w, h), d.OUT, lw=lw)
    d.line(ctx, [(72, 80), (66, 250)], C["white"], lw=9, alpha=0.7)
    d.line(ctx, [(92, 90), (90, 130)], C["white"], lw=6, alpha=0.6)
    for k in range(3):
        d.line(ctx, [(180, 120 + k * 50), (200, 120 + k * 50)], C["white"], lw=4, alpha=0.8)


# ------------------------------------------------------------------ kettle (V1_Ketli_*)
# Canvas 330 x 370; the opening is at (150, 58) in cairo coordinates under a lid that hinges on
# its bottom-right corner at (205, 45).

KETTLE_OPEN = (150, 60, 52, 13)


def _kettle_body():
    return d.poly([(150, 52), (230, 66), (280, 150), (290, 250), (262, 338), (160, 352),
                   (58, 338), (30, 250), (40, 150), (76, 66)], smooth=True, tension=0.45)


def kettle(ctx, w, h, part="body", level=0, **_):
    lw = 6
    ox, oy, orx, ory = KETTLE_OPEN
    if part == "body":
        d.soft_shadow(ctx, 160, 352, 120, 14, 0.25)
        # spout (left, it pours when tilted that way)
        d.paint(ctx, d.poly([(60, 200), (22, 150), (6, 108), (26, 104), (48, 138), (84, 170)],
                            smooth=True, tension=0.3), C["red"], lw=lw, shade=0.2, shine=0)
        # side handle
        d.stroke(ctx, d.poly([(270, 130), (312, 168), (312, 250), (278, 282)], smooth=True,
                             closed=False), d.OUT, lw=30)
        d.stroke(ctx, d.poly([(270, 130), (312, 168), (312, 250), (278, 282)], smooth=True,
                             closed=False), C["yellow"], lw=18)
        d.paint(ctx, _kettle_body(), C["red"], lw=lw, shade=0.3, shine=0.4)
        d.paint(ctx, d.rrect(44, 250, 240, 22, 10), C["white"], lw=4, shade=0, shine=0)
        for k in range(4):
            d.flat(ctx, d.circle(80 + k * 55, 261, 6), C["red"])
        d.paint(ctx, d.ellipse(ox, oy, orx + 8, ory + 4), C["steel"], lw=lw, shade=0, shine=0)
        d.flat(ctx, d.ellipse(ox, oy + 2, orx, ory), darker(C["navy"], 0.4))
    elif part == "inside":
        ctx.save()
        ctx.new_path()
        ctx.translate(ox, oy)
        ctx.scale(orx + 8, ory + 4)
        ctx.arc(0, 0, 1, 0, math.pi)
        ctx.restore()
        d.rgba(ctx, d.OUT)
        ctx.set_line_width(lw)
        ctx.stroke()
    elif part == "water":
        t = [0, 0.45, 0.75, 1.0][max(0, min(3, level))]
        d.flat(ctx, d.ellipse(ox, oy + 2 + (1 - t) * 4, orx * (0.5 + 0.5 * t), ory * (0.5 + 0.5 * t)),
               C["water"], 0.95)
        d.flat(ctx, d.ellipse(ox - 12, oy, orx * 0.3 * t + 2, 3), C["white"], 0.8)
        if level < 3:
            for k in range(level + 1):
                d.paint(ctx, d.drop(ox - 20 + k * 20, oy - 14 - k * 4, 5), C["water"], lw=2.5, shade=0)


def kettle_lid(ctx, w, h, **_):
    """Lid; the hinge point (1, 0.18) is its bottom-right corner."""
    lw = 5
    d.paint(ctx, d.rrect(4, h * 0.62, w - 8, h * 0.24, 8), C["red"], lw=lw, shade=0.2, shine=0)
    d.paint(ctx, d.ellipse(w / 2, h * 0.62, w * 0.4, h * 0.32), C["red"], lw=lw, shade=0.2, shine=0.4)
    d.paint(ctx, d.ellipse(w / 2, h * 0.24, w * 0.12, h * 0.16), C["yellow"], lw=lw, shade=0.1)


# ------------------------------------------------------------------ stoves


def gas_stove(ctx, w, h, **_):
    """Low single-burner cooker; the burner is near the right end (x = 0.865 w)."""
    lw = 6
    bx = w * 0.865
    d.soft_shadow(ctx, w / 2, h - 12, w * 0.48, 14, 0.25)
    d.paint(ctx, d.rrect(lw, h * 0.45, w - 2 * lw, h * 0.5, 26), C["steel"], lw=lw, shade=0.3,
            shine=0.25)
    d.paint(ctx, d.rrect(lw + 10, h * 0.36, w - 2 * lw - 20, h * 0.14, 14), C["grey_light"], lw=lw,
            shade=0.1, shine=0)
    for k in range(3):
        x = w * 0.18 + k * w * 0.16
        d.paint(ctx, d.circle(x, h * 0.72, h * 0.1), C["white"], lw=4, shade=0.2)
        d.line(ctx, [(x, h * 0.72), (x, h * 0.64)], C["red"], lw=5)
    # flames and grate
    for k in range(5):
        fx = bx - 44 + k * 22
        d.paint(ctx, d.drop(fx, h * 0.32, 8), C["button_blue"], lw=3, shade=0, shine=0.3)
    d.paint(ctx, d.rrect(bx - 70, h * 0.33, 140, 16, 8), C["grey_dark"], lw=lw, shade=0.1, shine=0)
    d.paint(ctx, d.rrect(bx - 60, h * 0.2, 12, 30, 4), C["grey_dark"], lw=4, shine=0)
    d.paint(ctx, d.rrect(bx + 48, h * 0.2, 12, 30, 4), C["grey_dark"], lw=4, shine=0)


def choc_stove(ctx, w, h, **_):
    """Chocolate stove (454 x 346): back panel, hob plate the pan stands on (y about 150..206),
    front with the knob at (378, 53 from the bottom) between its two lamps."""
    lw = 7
    d.soft_shadow(ctx, w / 2, h - 8, w * 0.48, 12, 0.25)
    d.paint(ctx, d.rrect(30, 16, w - 60, 160, 30), lighter(C["button_blue"], 0.45), lw=lw, shade=0.15, shine=0.2)
    for k in range(4):
        d.flat(ctx, d.heart(80 + k * 98, 60, 13), C["white"], 0.8)
    d.paint(ctx, d.rrect(lw, 196, w - 2 * lw, h - 202, 30), C["button_blue"], lw=lw, shade=0.3, shine=0.2)
    d.paint(ctx, d.rrect(lw + 2, 150, w - 2 * lw - 4, 60, 24), C["grey_light"], lw=lw, shade=0.15, shine=0)
    d.paint(ctx, d.ellipse(w / 2, 176, 150, 20), C["grey_dark"], lw=lw - 1, shade=0, shine=0)
    d.stroke(ctx, d.ellipse(w / 2, 176, 100, 12), C["red"], lw=5, alpha=0.7)
    d.paint(ctx, d.rrect(296, h - 88, 144, 72, 26), C["white"], lw=lw - 1, shade=0.1, shine=0)
    for sx in (70, 160):
        d.paint(ctx, d.circle(sx, h - 60, 26), C["yellow"], lw=5, shade=0.2)
        d.paint(ctx, d.star(sx, h - 60, 14, 6), C["white"], lw=3, shade=0)


def pan(ctx, w, h, part="back", **_):
    """Chocolate pan, handle to the right; its inside is at (0.495 w, 0.53 h from the top)."""
    lw = 6
    cx, cy, rx, ry = w * 0.42, h * 0.38, w * 0.38, h * 0.2
    if part == "back":
        d.soft_shadow(ctx, cx, h - 12, rx * 0.9, 12, 0.25)
        d.paint(ctx, d.rrect(w * 0.74, cy + 4, w * 0.25, h * 0.12, h * 0.06), C["choc"], lw=lw,
                shade=0.2)
        d.paint(ctx, d.union(d.ellipse(cx, cy, rx, ry), d.rrect(cx - rx, cy, 2 * rx, h * 0.4, 0),
                             d.ellipse(cx, cy + h * 0.4, rx, ry * 0.8)), C["grey_dark"], lw=lw,
                shade=0.2, shine=0)
        d.flat(ctx, d.ellipse(cx, cy, rx - 8, ry - 6), darker(C["grey_dark"], 0.35))
    else:
        ctx.save()
        ctx.new_path()
        ctx.translate(cx, cy)
        ctx.scale(rx, ry)
        ctx.arc_negative(0, 0, 1, math.pi, 0)
        ctx.restore()
        ctx.line_to(cx + rx, cy + h * 0.4)
        ctx.save()
        ctx.translate(cx, cy + h * 0.4)
        ctx.scale(rx, ry * 0.8)
        ctx.arc(0, 0, 1, 0, math.pi)
        ctx.restore()
        ctx.close_path()
        path = ctx.copy_path()
        ctx.new_path()
        d.paint(ctx, lambda c: c.append_path(path), C["steel"], lw=lw, shade=0.35, shine=0.3)
        d.stroke(ctx, d.ellipse(cx, cy, rx, ry), d.OUT, lw=lw)


def pan_content(ctx, w, h, choco=1, frame=1, **_):
    """Chocolate in the pan: 1 pieces, 2-5 melting, 6-9 stirred swirl."""
    lw = 4
    base = CHOCOLATES.get(choco, CHOCOLATES[1])
    cx, cy, rx, ry = w / 2, h * 0.55, w / 2 - 6, h * 0.4
    if frame == 1:
        melt = 0.0
    elif frame <= 5:
        melt = (frame - 1) / 4.0
    else:
        melt = 1.0
    if melt > 0:
        d.paint(ctx, d.ellipse(cx, cy, rx * (0.45 + 0.55 * melt), ry * (0.45 + 0.55 * melt)), base, lw=lw,
                shade=0.15, shine=0.3)
    if melt < 1:
        pieces = [(-0.45, -0.1), (0.0, -0.25), (0.42, -0.05), (-0.2, 0.3), (0.25, 0.3)]
        s = 1.0 - melt * 0.8
        for k, (px, py) in enumerate(pieces):
            x, y = cx + px * rx, cy + py * ry
            ctx.save()
            ctx.translate(x, y)
            ctx.rotate(0.3 * (k - 2))
            d.paint(ctx, d.rrect(-30 * s, -20 * s, 60 * s, 40 * s, 6), base, lw=lw, shade=0.25, shine=0.3)
            d.line(ctx, [(0, -18 * s), (0, 18 * s)], darker(base, 0.25), lw=3)
            ctx.restore()
    if frame >= 6:
        ph = (frame - 6) * math.pi / 2
        for k in range(3):
            ctx.save()
            ctx.translate(cx, cy)
            ctx.scale(rx * 0.8, ry * 0.8)
            ctx.new_path()
            ctx.arc(0, 0, 0.35 + 0.25 * k, ph + k * 2, ph + k * 2 + 2.2)
            ctx.restore()
            lc = lighter(base, 0.35)
            ctx.set_source_rgba(lc[0], lc[1], lc[2], 0.9)
            ctx.set_line_width(5)
            ctx.stroke()


# ------------------------------------------------------------------ spoons


def wooden_spoon(ctx, w, h, wet=False, **_):
    lw = 5
    ctx.save()
    ctx.translate(w / 2, h / 2)
    ctx.rotate(0.12)
    ctx.translate(-w / 2, -h / 2)
    d.paint(ctx, d.rrect(w / 2 - 11, 10, 22, h * 0.68, 11), C["wood"], lw=lw, shade=0.2, shine=0.3)
    d.paint(ctx, d.ellipse(w / 2, h * 0.82, w * 0.3, h * 0.14), C["wood"], lw=lw, shade=0.3, shine=0.35)
    d.flat(ctx, d.ellipse(w / 2, h * 0.83, w * 0.2, h * 0.095), C["wood_dark"], 0.45)
    if wet:
        wc = mix(C["carrot"], C["choc"], 0.5)
        d.paint(ctx, d.union(d.ellipse(w / 2, h * 0.87, w * 0.28, h * 0.09),
                             d.drop(w / 2 + 10, h * 0.96, 7)), wc, lw=lw, shade=0.1, shine=0.5)
    d.flat(ctx, d.circle(w / 2, 26, 5), C["wood_dark"])
    ctx.restore()


# ------------------------------------------------------------------ strainer (V1_Net, V1_Crush)


def strainer(ctx, w, h, part="net", **_):
    lw = 6
    cx, cy, rx = w * 0.6, h * 0.32, w * 0.38
    if part == "crush":
        ctx.save()
        d.clip_to(ctx, d.ellipse(cx, cy + 6, rx - 10, h * 0.5))
        d.paint(ctx, d.ellipse(cx, cy + 24, rx - 14, h * 0.3), C["carrot"], lw=lw, shade=0.2)
        for p in d.rand_points(3, 22, cx - rx + 20, cy + 4, cx + rx - 20, cy + 60):
            d.flat(ctx, d.circle(p[0], p[1], 6), C["carrot_dark"], 0.8)
        ctx.restore()
        return
    d.paint(ctx, d.rrect(4, cy - 10, w * 0.26, 20, 10), C["red"], lw=lw, shade=0.2)
    mesh = d.poly([(cx - rx, cy), (cx - rx * 0.8, cy + h * 0.45), (cx, cy + h * 0.62),
                   (cx + rx * 0.8, cy + h * 0.45), (cx + rx, cy)], smooth=True)
    d.flat(ctx, mesh, C["steel"], 0.45)
    ctx.save()
    d.clip_to(ctx, mesh)
    for k in range(-12, 13):
        d.line(ctx, [(cx + k * 14 - 80, cy), (cx + k * 14 + 80, h)], C["steel_dark"], lw=2)
        d.line(ctx, [(cx + k * 14 + 80, cy), (cx + k * 14 - 80, h)], C["steel_dark"], lw=2)
    ctx.restore()
    d.stroke(ctx, mesh, d.OUT, lw=lw)
    d.paint(ctx, d.ellipse(cx, cy, rx, 12), C["steel"], lw=lw, shade=0, shine=0)
    d.flat(ctx, d.ellipse(cx, cy, rx - 8, 6), darker(C["steel"], 0.2), 0.6)


# ------------------------------------------------------------------ blender jar (V1_CL*)
# Canvas 300 x 380: glass jug with the spout on the right and the handle on the left; the
# liquid sits between y 90 and 352 (cairo).


def _jar_glass():
    return d.poly([(62, 56), (226, 56), (256, 30), (276, 36), (248, 84), (244, 330), (226, 356),
                   (72, 356), (54, 330), (52, 84)], smooth=True, tension=0.3)


def _jar_fill(top, bottom):
    def f(ctx):
        ctx.save()
        d.clip_to(ctx, _jar_glass())
        ctx.rectangle(0, top, 300, bottom - top)
        ctx.restore()

    return f


def blender_jar(ctx, w, h, part="front", frame=0, **_):
    lw = 6
    if part == "shadow":
        d.soft_shadow(ctx, 150, 360, 120, 16, 0.3)
        return
    if part == "back":
        d.stroke(ctx, d.poly([(56, 110), (14, 130), (14, 260), (56, 290)], smooth=True, closed=False),
                 d.OUT, lw=28)
        d.stroke(ctx, d.poly([(56, 110), (14, 130), (14, 260), (56, 290)], smooth=True, closed=False),
                 C["button_orange"], lw=16)
        d.flat(ctx, _jar_glass(), C["glass"], 0.6)
        return
    layers = {"carrot": (262, CARROT_JUICE), "first": (196, mix(CARROT_JUICE, C["yellow"], 0.5))}
    if part in layers:
        top, colour = layers[part]
        bottom = 356 if part == "carrot" else 262
        ctx.save()
        d.clip_to(ctx, _jar_glass())
        d.flat(ctx, d.rrect(0, top, w, bottom - top + 2, 0), colour, 0.95)
        d.flat(ctx, d.ellipse(150, top, 100, 8), lighter(colour, 0.35), 0.95)
        ctx.restore()
        return
    if part == "sugar":
        d.paint(ctx, d.poly([(96, 198), (150, 172), (204, 198)], smooth=True), C["white"], lw=4,
                shade=0.15, shine=0)
        for p in d.rand_points(5, 16, 100, 180, 200, 198):
            d.flat(ctx, d.circle(p[0], p[1], 2.5), C["grey"])
        return
    if part == "mix":
        colour = mix(CARROT_JUICE, C["cream"], 0.3)
        ctx.save()
        d.clip_to(ctx, _jar_glass())
        d.flat(ctx, d.rrect(0, 186, w, h, 0), colour, 0.97)
        ph = frame * 2 * math.pi / 3  # three frames, one full turn
        d.swirl(ctx, 150, 270, 95, 60, ph, 0.2, 2.4, 0.6)
        for p in d.rand_points(frame, 8, 80, 200, 220, 340):
            d.flat(ctx, d.circle(p[0], p[1], 6), C["white"], 0.5)
        ctx.restore()
        return
    # front glass
    d.flat(ctx, _jar_glass(), C["white"], 0.1)
    d.stroke(ctx, _jar_glass(), d.OUT, lw=lw)
    d.line(ctx, [(78, 90), (74, 320)], C["white"], lw=10, alpha=0.6)
    for k in range(4):
        d.line(ctx, [(206, 130 + k * 50), (226, 130 + k * 50)], C["white"], lw=5, alpha=0.85)


# ------------------------------------------------------------------ hand mixer


def hand_mixer(ctx, w, h, part="body", frame=0, **_):
    """Hand mixer: body at the top, two beaters reaching down (part "beaters")."""
    lw = 6
    if part in ("body", "rest"):
        d.paint(ctx, d.rrect(w * 0.2, h * 0.06, w * 0.62, h * 0.13, h * 0.06), C["button_purple"], lw=lw,
                shade=0.2)
        d.paint(ctx, d.rrect(w * 0.12, h * 0.16, w * 0.76, h * 0.24, h * 0.1), C["pink"], lw=lw,
                shade=0.3, shine=0.4)
        d.paint(ctx, d.circle(w * 0.3, h * 0.28, w * 0.06), C["yellow"], lw=4, shade=0.1)
        for k in range(3):
            d.flat(ctx, d.rrect(w * 0.48 + k * 22, h * 0.23, 10, h * 0.1, 5), darker(C["pink"], 0.25))
        d.paint(ctx, d.rrect(w * 0.3, h * 0.38, w * 0.4, h * 0.05, 8), C["grey_light"], lw=lw, shine=0)
        if part == "body":
            return
    # beaters
    spin = frame
    for k, x in enumerate((w * 0.4, w * 0.6)):
        d.paint(ctx, d.rrect(x - 5, h * 0.42, 10, h * 0.28, 5), C["steel"], lw=4, shade=0.1, shine=0)
        wob = (math.sin(spin * 1.7 + k) * 0.25) if spin else 0.0
        ctx.save()
        ctx.translate(x, h * 0.84)
        ctx.scale(1.0 + wob, 1.0)
        d.stroke(ctx, d.ellipse(0, 0, w * 0.09, h * 0.14), d.OUT, lw=12)
        d.stroke(ctx, d.ellipse(0, 0, w * 0.09, h * 0.14), C["steel"], lw=6)
        d.stroke(ctx, d.ellipse(0, 0, w * 0.035, h * 0.14), C["steel_dark"], lw=4)
        ctx.restore()
    if spin:
        for k in range(4):
            a = spin * 0.9 + k * 1.6
            d.line(ctx, [(w / 2 + math.cos(a) * w * 0.3, h * 0.8 + math.sin(a) * 20),
                         (w / 2 + math.cos(a + 0.5) * w * 0.34, h * 0.8 + math.sin(a + 0.5) * 24)],
                   C["white"], lw=5, alpha=0.85, smooth=False)


# ------------------------------------------------------------------ sugar bowl and spoon


def sugar_bowl(ctx, w, h, **_):
    lw = 5
    cx = w * 0.45
    d.soft_shadow(ctx, cx, h - 10, w * 0.38, 10, 0.25)
    d.paint(ctx, d.ellipse(cx, h * 0.52, w * 0.38, h * 0.1), C["white"], lw=lw, shade=0.15, shine=0)
    d.paint(ctx, d.poly([(cx - w * 0.4, h * 0.55), (cx - w * 0.3, h * 0.9), (cx + w * 0.3, h * 0.9),
                         (cx + w * 0.4, h * 0.55)], smooth=True, tension=0.2), C["button_blue"], lw=lw,
            shade=0.3, shine=0.3)
    for k in range(4):
        d.flat(ctx, d.star(cx - w * 0.24 + k * w * 0.16, h * 0.74, 9, 4), C["white"])


def sugar_spoon(ctx, w, h, part="back", **_):
    """Spoon with the scoop at the lower left and the handle to the upper right."""
    lw = 5
    sx, sy = w * 0.3, h * 0.56
    if part == "back":
        d.paint(ctx, d.poly([(sx + 30, sy - 10), (w - 14, 16), (w - 4, 30), (sx + 40, sy + 8)],
                            smooth=True, tension=0.2), C["steel"], lw=lw, shade=0.2, shine=0)
        d.paint(ctx, d.ellipse(sx, sy, w * 0.2, h * 0.14, -0.4), C["steel"], lw=lw, shade=0.3, shine=0)
        d.flat(ctx, d.ellipse(sx, sy, w * 0.16, h * 0.1, -0.4), C["steel_dark"], 0.6)
    elif part == "sugar":
        d.paint(ctx, d.ellipse(sx, sy - 6, w * 0.15, h * 0.1, -0.4), C["white"], lw=4, shade=0.12, shine=0)
        for p in d.rand_points(11, 10, sx - 24, sy - 18, sx + 24, sy + 4):
            d.flat(ctx, d.circle(p[0], p[1], 2.2), C["grey"])
    else:
        ctx.save()
        ctx.new_path()
        ctx.translate(sx, sy)
        ctx.rotate(-0.4)
        ctx.scale(w * 0.2, h * 0.14)
        ctx.arc(0, 0, 1, 0.1, math.pi - 0.1)
        ctx.restore()
        d.rgba(ctx, d.OUT)
        ctx.set_line_width(lw)
        ctx.stroke()
        d.flat(ctx, d.ellipse(sx - 14, sy + 8, 10, 4, -0.4), C["white"], 0.7)


# ------------------------------------------------------------------ lemon


def lemon(ctx, w, h, squeezed=False, **_):
    lw = 5
    cx, cy = w / 2, h * 0.55
    rx, ry = (w * 0.46, h * 0.3) if squeezed else (w * 0.4, h * 0.36)
    d.paint(ctx, d.ellipse(cx, cy, rx, ry), C["yellow"], lw=lw, shade=0.25, shine=0.3)
    d.paint(ctx, d.ellipse(cx, cy - ry * 0.35, rx * 0.85, ry * 0.55), C["lemon"], lw=lw * 0.7, shade=0,
            shine=0)
    for k in range(8):
        a = k * math.pi / 4
        d.line(ctx, [(cx, cy - ry * 0.35),
                     (cx + math.cos(a) * rx * 0.75, cy - ry * 0.35 + math.sin(a) * ry * 0.45)],
               C["white"], lw=3, alpha=0.9)
    if squeezed:
        for k in range(3):
            d.paint(ctx, d.drop(cx - 30 + k * 30, cy + ry + 8, 6), C["lemon"], lw=3, shade=0)


def lemon_squirt(ctx, w, h, frame=1, **_):
    cx, cy = w / 2, h * 0.6
    n = 5 if frame == 1 else 8
    for k in range(n):
        a = math.pi * (0.15 + 0.7 * k / (n - 1))
        r = w * (0.22 if frame == 1 else 0.38)
        d.paint(ctx, d.drop(cx + math.cos(a) * r, cy + math.sin(a) * r * 0.6, 6 + frame), C["lemon"],
                lw=3, shade=0, shine=0.4)
    d.paint(ctx, d.star(cx, cy, w * 0.14 * frame, w * 0.07 * frame, n=8), C["lemon"], lw=3, shade=0)


def lemon_drop(ctx, w, h, **_):
    d.paint(ctx, d.drop(w / 2, h * 0.65, min(w, h * 0.5) * 0.38), C["lemon"], lw=4, shade=0.1,
            shine=0.5)


# ------------------------------------------------------------------ bottles, cartons, tubs


def bottle(ctx, w, h, liquid="orange", cap="button_green", tilt_ready=False, **_):
    """Juice / milk / vanilla bottle with a fruit-dot label (pictures, not words)."""
    lw = 5
    liq = C.get(liquid, C["orange"])
    cx = w / 2
    body = d.poly([(cx - w * 0.3, h * 0.4), (cx - w * 0.16, h * 0.2), (cx - w * 0.14, h * 0.1),
                   (cx + w * 0.14, h * 0.1), (cx + w * 0.16, h * 0.2), (cx + w * 0.3, h * 0.4),
                   (cx + w * 0.34, h * 0.9), (cx - w * 0.34, h * 0.9)], smooth=True, tension=0.3)
    d.soft_shadow(ctx, cx, h * 0.94, w * 0.34, 8, 0.25)
    d.paint(ctx, body, C["glass"], lw=lw, shade=0.1, shine=0)
    ctx.save()
    d.clip_to(ctx, body)
    d.flat(ctx, d.rrect(0, h * 0.34, w, h, 0), liq, 0.95)
    ctx.restore()
    d.stroke(ctx, body, d.OUT, lw=lw)
    d.paint(ctx, d.rrect(cx - w * 0.17, h * 0.03, w * 0.34, h * 0.09, 6), C[cap], lw=lw, shade=0.2)
    d.paint(ctx, d.rrect(cx - w * 0.28, h * 0.5, w * 0.56, h * 0.26, 10), C["white"], lw=4, shade=0,
            shine=0)
    d.paint(ctx, d.circle(cx, h * 0.63, w * 0.1), liq, lw=3.5, shade=0.2)
    d.paint(ctx, d.ellipse(cx + w * 0.05, h * 0.54, w * 0.06, w * 0.03, 0.6), C["leaf"], lw=2.5,
            shade=0, shine=0)
    d.line(ctx, [(cx - w * 0.2, h * 0.42), (cx - w * 0.22, h * 0.84)], C["white"], lw=6, alpha=0.55)


def carton(ctx, w, h, colour="button_blue", liquid="milk", **_):
    lw = 5
    base = C[colour]
    d.soft_shadow(ctx, w / 2, h * 0.95, w * 0.38, 8, 0.25)
    d.paint(ctx, d.poly([(w * 0.18, h * 0.3), (w * 0.5, h * 0.1), (w * 0.82, h * 0.3)]), lighter(base, 0.3),
            lw=lw, shade=0, shine=0)
    d.paint(ctx, d.rrect(w * 0.18, h * 0.3, w * 0.64, h * 0.62, 10), C["white"], lw=lw, shade=0.15)
    d.paint(ctx, d.rrect(w * 0.18, h * 0.56, w * 0.64, h * 0.36, 10), base, lw=lw, shade=0.2, shine=0)
    d.paint(ctx, d.rrect(w * 0.42, h * 0.04, w * 0.16, h * 0.09, 4), C["button_red"], lw=4, shine=0)
    d.paint(ctx, d.drop(w * 0.5, h * 0.47, w * 0.09), C[liquid], lw=3.5, shade=0.1)
    for k in range(3):
        d.flat(ctx, d.heart(w * (0.32 + k * 0.18), h * 0.74, 9), C["white"])


def tub(ctx, w, h, colour="pink", content="cream", **_):
    lw = 5
    base = C[colour]
    d.soft_shadow(ctx, w / 2, h * 0.93, w * 0.4, 8, 0.25)
    d.paint(ctx, d.poly([(w * 0.1, h * 0.35), (w * 0.9, h * 0.35), (w * 0.8, h * 0.9), (w * 0.2, h * 0.9)]),
            base, lw=lw, shade=0.25, shine=0.3)
    d.paint(ctx, d.ellipse(w / 2, h * 0.35, w * 0.42, h * 0.1), C[content], lw=lw, shade=0.1, shine=0)
    d.paint(ctx, d.poly([(w * 0.3, h * 0.33), (w * 0.5, h * 0.12), (w * 0.7, h * 0.33)], smooth=True),
            C[content], lw=lw, shade=0.1, shine=0.2)
    for k in range(3):
        d.flat(ctx, d.star(w * (0.32 + k * 0.18), h * 0.62, 10, 4.5), C["white"])


def shelf_disc(ctx, w, h, colour="yellow", **_):
    """Round coloured stand behind an ingredient."""
    lw = 5
    d.paint(ctx, d.ellipse(w / 2, h * 0.88, w * 0.46, h * 0.1), C[colour], lw=lw, shade=0.25)
    d.flat(ctx, d.ellipse(w / 2, h * 0.86, w * 0.3, h * 0.05), lighter(C[colour], 0.4))


# ------------------------------------------------------------------ peeler


def peeler(ctx, w, h, on_panel=False, lying=False, **_):
    if lying:
        # Held in the hand and drawn over the apple: handle left under the finger, blade to the
        # right, where the strokes' target points lie.
        ctx.save()
        ctx.translate(w, 0)
        ctx.rotate(math.pi / 2)
        peeler(ctx, h, w)
        ctx.restore()
        return
    lw = 5
    if on_panel:
        d.paint(ctx, d.rrect(lw, lw, w - 2 * lw, h - 2 * lw, 28), C["mint"], lw=lw, shade=0.2, shine=0.2)
    cx = w / 2
    ctx.save()
    if on_panel:
        ctx.translate(cx, h / 2)
        ctx.rotate(-0.5)
        ctx.scale(0.8, 0.8)
        ctx.translate(-cx, -h / 2)
    d.paint(ctx, d.rrect(cx - w * 0.12, h * 0.42, w * 0.24, h * 0.52, w * 0.12), C["button_orange"],
            lw=lw, shade=0.3, shine=0.4)
    d.stroke(ctx, d.poly([(cx - w * 0.2, h * 0.44), (cx - w * 0.24, h * 0.1), (cx + w * 0.24, h * 0.1),
                          (cx + w * 0.2, h * 0.44)], smooth=True, closed=False), d.OUT, lw=16)
    d.stroke(ctx, d.poly([(cx - w * 0.2, h * 0.44), (cx - w * 0.24, h * 0.1), (cx + w * 0.24, h * 0.1),
                          (cx + w * 0.2, h * 0.44)], smooth=True, closed=False), C["steel"], lw=8)
    d.paint(ctx, d.rrect(cx - w * 0.2, h * 0.2, w * 0.4, h * 0.07, 5), C["steel_dark"], lw=4, shine=0)
    ctx.restore()

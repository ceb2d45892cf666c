"""Freezer, blender, jars, ice bowl, mixing bowl and the cream machine."""
import math

from .. import draw as d
from ..palette import APPLE_JUICE, C, CREAMS, CREAM_LAYER, FRUITS, darker, lighter, mix
from .food import whole_fruit

# ------------------------------------------------------------------ freezer (560 x 620)
COMPART = (60, 160, 440, 410)  # x, y, w, h (cairo)


def fridge(ctx, w, h, part="body", on=False, **_):
    lw = 7
    x, y, cw, ch = COMPART
    if part == "shadow":
        d.soft_shadow(ctx, w / 2, h - 14, w * 0.48, 20, 0.3)
        return
    if part == "body":
        d.paint(ctx, d.rrect(16, 16, w - 32, h - 30, 46), C["fridge"], lw=lw, shade=0.3, shine=0.3)
        d.paint(ctx, d.rrect(36, 34, w - 72, 100, 30), lighter(C["fridge"], 0.4), lw=lw - 1, shade=0.1,
                shine=0)
        for k in range(3):
            d.snowflake(ctx, 90 + k * 70, 84, 22, lw=4)
        d.paint(ctx, d.rrect(x, y, cw, ch, 30), darker(C["fridge_dark"], 0.25), lw=lw, shade=0.2, shine=0)
        d.flat(ctx, d.rrect(x + 14, y + 14, cw - 28, 24, 12), C["white"], 0.25)
        for k in range(2):
            d.line(ctx, [(x + 20, y + 150 + k * 150), (x + cw - 20, y + 150 + k * 150)], C["fridge"], lw=6,
                   alpha=0.6)
        for p in d.rand_points(9, 10, x + 30, y + 40, x + cw - 30, y + ch - 30):
            d.snowflake(ctx, p[0], p[1], 8, lw=2, outline=False)
        for fx in (70, w - 130):
            d.paint(ctx, d.rrect(fx, h - 36, 60, 26, 10), C["grey_dark"], lw=5, shine=0)
        return
    if part == "door_shut":
        d.paint(ctx, d.rrect(x - 6, y - 6, cw + 12, ch + 12, 34), C["fridge"], lw=lw, shade=0.25, shine=0.4)
        d.paint(ctx, d.rrect(x + cw - 60, y + 120, 26, 150, 13), C["white"], lw=5, shade=0.15)
        d.snowflake(ctx, x + cw / 2 - 20, y + ch / 2, 80, lw=9)
        d.paint(ctx, d.circle(x + cw / 2 - 20, y + ch / 2, 16), C["sky"], lw=4, shade=0)
        return
    if part == "door_open":
        pts = [(x - 4, y - 6), (x - 44, y - 30), (x - 44, y + ch + 30), (x - 4, y + ch + 6)]
        d.paint(ctx, d.poly(pts), lighter(C["fridge"], 0.2), lw=lw, shade=0.3, shine=0.2)
        d.paint(ctx, d.rrect(x - 36, y + 150, 12, 110, 6), C["white"], lw=4, shine=0)
        return
    # freeze button (its own small picture)
    base = C["button_green"] if on else C["button_blue"]
    d.paint(ctx, d.circle(w / 2, h / 2 + 3, min(w, h) / 2 - 6), darker(base, 0.25), lw=5, shade=0, shine=0)
    d.paint(ctx, d.circle(w / 2, h / 2 - 2, min(w, h) / 2 - 8), base, lw=5, shade=0.25, shine=0.5)
    d.snowflake(ctx, w / 2, h / 2 - 2, min(w, h) * 0.27, lw=4)
    if on:
        d.glow(ctx, w / 2, h / 2, min(w, h) / 2, C["white"], 0.35)


# ------------------------------------------------------------------ blender (V3_Mixer, 300 x 300)


def blender_base(ctx, w, h, **_):
    lw = 7
    d.soft_shadow(ctx, w / 2, h - 12, w * 0.44, 14, 0.3)
    d.paint(ctx, d.poly([(40, 60), (w - 40, 60), (w - 20, h - 20), (20, h - 20)], smooth=True, tension=0.15),
            C["button_red"], lw=lw, shade=0.3, shine=0.35)
    d.paint(ctx, d.rrect(60, 22, w - 120, 46, 16), C["grey_light"], lw=lw, shade=0.2, shine=0)
    d.paint(ctx, d.rrect(56, 130, w - 112, 90, 30), C["white"], lw=lw - 1, shade=0.1, shine=0)
    for k, c in enumerate((C["button_green"], C["yellow"])):
        d.paint(ctx, d.circle(210 + k * 0, 150 + k * 44, 12), c, lw=4, shade=0.1)


def blender_knob(ctx, w, h, **_):
    lw = 5
    r = min(w, h) / 2 - 5
    d.paint(ctx, d.circle(w / 2, h / 2, r), C["grey_dark"], lw=lw, shade=0.25, shine=0.3)
    d.paint(ctx, d.rrect(w / 2 - 6, h / 2 - r + 4, 12, r, 6), C["yellow"], lw=3, shade=0, shine=0)


def blender_switch(ctx, w, h, **_):
    lw = 4
    d.paint(ctx, d.rrect(lw, lw, w - 2 * lw, h - 2 * lw, (h - 2 * lw) / 2), C["grey_light"], lw=lw,
            shade=0.15, shine=0)
    d.paint(ctx, d.circle(w * 0.32, h / 2, h * 0.3), C["button_red"], lw=lw, shade=0.2)


# ------------------------------------------------------------------ blender jar (V3_J*, 240 x 300)


def _v3_glass():
    return d.poly([(26, 56), (214, 56), (206, 250), (186, 288), (54, 288), (34, 250)], smooth=True,
                  tension=0.25)


def v3_jar(ctx, w, h, part="front", fruit=1, frame=1, layer=1, **_):
    lw = 6
    if part == "back":
        d.flat(ctx, _v3_glass(), C["glass"], 0.6)
        d.stroke(ctx, d.poly([(212, 90), (236, 110), (236, 200), (210, 220)], smooth=True, closed=False),
                 d.OUT, lw=22)
        d.stroke(ctx, d.poly([(212, 90), (236, 110), (236, 200), (210, 220)], smooth=True, closed=False),
                 C["button_red"], lw=12)
        return
    if part == "front":
        d.flat(ctx, _v3_glass(), C["white"], 0.1)
        d.stroke(ctx, _v3_glass(), d.OUT, lw=lw)
        d.line(ctx, [(50, 80), (56, 250)], C["white"], lw=9, alpha=0.6)
        for k in range(3):
            d.line(ctx, [(170, 110 + k * 50), (190, 110 + k * 50)], C["white"], lw=4, alpha=0.8)
        d.paint(ctx, d.rrect(60, 284, 120, 14, 6), C["grey_dark"], lw=4, shine=0)
        return
    if part in ("juice", "layer"):
        if part == "juice":
            colour = APPLE_JUICE if fruit == 6 and frame < 0 else FRUITS.get(fruit, FRUITS[1])["juice"]
            top = 104
        else:
            colour = {1: C["milk"], 2: C["white"], 3: CREAM_LAYER}.get(layer, C["milk"])
            top = {1: 210, 2: 170, 3: 130}.get(layer, 200)
        ctx.save()
        d.clip_to(ctx, _v3_glass())
        d.flat(ctx, d.rrect(0, top, w, h, 0), colour, 0.95)
        d.flat(ctx, d.ellipse(120, top, 92, 8), lighter(colour, 0.4), 0.95)
        if part == "juice":
            ph = frame * math.pi / 2  # four frames make one full turn: the loop is seamless
            d.swirl(ctx, 120, 200, 80, 70, ph, 0.22, 2.2, 0.55)
            for p in d.rand_points(frame + fruit * 5, 6, 50, top + 20, 190, 270):
                d.flat(ctx, d.circle(p[0], p[1], 5), C["white"], 0.5)
        elif layer == 2:
            for p in d.rand_points(17, 30, 40, top + 4, 200, top + 60):
                d.flat(ctx, d.circle(p[0], p[1], 3), C["grey_light"])
        ctx.restore()


def jar_lid(ctx, w, h, **_):
    lw = 6
    d.paint(ctx, d.rrect(8, h * 0.35, w - 16, h * 0.5, 14), C["grey_dark"], lw=lw, shade=0.2, shine=0.25)
    d.paint(ctx, d.rrect(w / 2 - 26, h * 0.08, 52, h * 0.34, 10), C["button_red"], lw=lw, shade=0.2)


# ------------------------------------------------------------------ ice (V3_Ice_*, Use_Ice)


def ice_cube(ctx, w, h, **_):
    lw = 3.5
    s = min(w, h) - 10
    d.paint(ctx, d.rrect((w - s) / 2, (h - s) / 2, s, s, s * 0.22), C["ice"], lw=lw, shade=0.2, shine=0.7)
    d.flat(ctx, d.rrect(w / 2 - s * 0.3, h / 2 - s * 0.3, s * 0.25, s * 0.12, 3), C["white"], 0.9)


def ice_bowl(ctx, w, h, part="back", **_):
    lw = 6
    cx, cy, rx, ry = w / 2, h * 0.4, w / 2 - 8, h * 0.16
    if part == "back":
        d.paint(ctx, d.union(d.ellipse(cx, cy, rx, ry),
                             d.poly([(cx - rx, cy), (cx - rx * 0.7, h - 10), (cx + rx * 0.7, h - 10),
                                     (cx + rx, cy)], smooth=True, tension=0.2)), C["teal"], lw=lw,
                shade=0.3, shine=0)
        d.flat(ctx, d.ellipse(cx, cy, rx - 8, ry - 5), lighter(C["teal"], 0.55))
    elif part == "heap":
        for k, p in enumerate(((-0.45, 0.05), (-0.15, -0.12), (0.2, -0.05), (0.45, 0.06), (0.0, 0.1),
                               (-0.25, -0.35), (0.15, -0.4), (0.35, -0.28))):
            ctx.save()
            ctx.translate(cx + p[0] * rx, cy + p[1] * rx * 0.6)
            ctx.rotate(k * 0.5)
            s = 40
            d.paint(ctx, d.rrect(-s / 2, -s / 2, s, s, 9), C["ice"], lw=3.5, shade=0.2, shine=0.7)
            ctx.restore()
    else:
        ctx.save()
        ctx.new_path()
        ctx.translate(cx, cy)
        ctx.scale(rx, ry)
        ctx.arc_negative(0, 0, 1, math.pi, 0)
        ctx.restore()
        ctx.curve_to(cx + rx, cy + h * 0.3, cx + rx * 0.7, h - 10, cx, h - 10)
        ctx.curve_to(cx - rx * 0.7, h - 10, cx - rx, cy + h * 0.3, cx - rx, cy)
        ctx.close_path()
        path = ctx.copy_path()
        ctx.new_path()
        d.paint(ctx, lambda c: c.append_path(path), C["teal"], lw=lw, shade=0.3, shine=0)
        for k in range(4):
            d.snowflake(ctx, cx - rx * 0.5 + k * rx * 0.33, cy + ry + 28, 10, lw=2.5, outline=False)


# ------------------------------------------------------------------ mixing bowl (V3_B*, 420 x 280)
MB = (210, 104, 196, 58)


def mixing_bowl(ctx, w, h, part="back", frame=1, **_):
    lw = 6
    cx, cy, rx, ry = MB
    base = C["button_yellow"]
    if part == "back":
        d.soft_shadow(ctx, cx, h - 14, rx * 0.8, 16, 0.3)
        d.paint(ctx, d.union(d.ellipse(cx, cy, rx, ry),
                             d.poly([(cx - rx, cy), (cx - rx * 0.55, h - 10), (cx + rx * 0.55, h - 10),
                                     (cx + rx, cy)], smooth=True, tension=0.2)), base, lw=lw, shade=0.3,
                shine=0)
        d.paint(ctx, d.ellipse(cx, cy, rx, ry), lighter(base, 0.6), lw=lw, shade=0, shine=0)
        return
    if part == "front":
        ctx.new_path()
        d.bowl_front_path(ctx, cx, cy, rx, ry, h - 10, 120, 0.55)
        path = ctx.copy_path()
        ctx.new_path()
        d.paint(ctx, lambda c: c.append_path(path), base, lw=lw, shade=0.3, shine=0)
        for k in range(5):
            d.paint(ctx, d.circle(cx - rx * 0.6 + k * rx * 0.3, cy + ry + 50 + (k % 2) * 16, 11), C["white"],
                    lw=3, shade=0, shine=0)
        return
    if part == "milk":
        t = 0.35 + 0.16 * frame
        d.flat(ctx, d.ellipse(cx, cy + ry * (1 - t) * 0.6, rx * (0.5 + 0.42 * t), ry * (0.45 + 0.45 * t)),
               C["milk"], 0.97)
        d.stroke(ctx, d.ellipse(cx, cy + ry * (1 - t) * 0.6, rx * (0.5 + 0.42 * t), ry * (0.45 + 0.45 * t)),
                 C["grey_light"], lw=4)
        return
    if part == "cream_layer":
        d.paint(ctx, d.ellipse(cx, cy + 8, rx * 0.82, ry * 0.8), C["white"], lw=4, shade=0.15, shine=0.2)
        return
    if part == "vanilla":
        for p in d.rand_points(23, 18, cx - rx * 0.6, cy - ry * 0.4, cx + rx * 0.6, cy + ry * 0.6):
            d.flat(ctx, d.ellipse(p[0], p[1], 5, 3), C["wood_dark"], 0.85)
        d.flat(ctx, d.ellipse(cx + 30, cy + 4, 40, 12), lighter(C["yellow"], 0.4), 0.8)
        return
    if part == "cream_top":
        d.paint(ctx, d.poly([(cx - 90, cy + 20), (cx - 40, cy - 40), (cx, cy - 90), (cx + 30, cy - 40),
                             (cx + 90, cy + 20)], smooth=True), C["white"], lw=5, shade=0.15, shine=0.3)
        return
    # beaten cream: frame 1 is runny with lumps, frame 5 a fluffy mound with a curl on top
    t = (frame - 1) / 4.0
    base = mix(C["milk"], CREAM_LAYER, 0.5)
    d.paint(ctx, d.ellipse(cx, cy + 8, rx * 0.86, ry * 0.8), base, lw=5, shade=0.1, shine=0)
    lumps = d.rand_points(40 + frame, 7 - frame, cx - rx * 0.55, cy - ry * 0.2, cx + rx * 0.55, cy + ry * 0.5)
    for p in lumps:
        d.paint(ctx, d.ellipse(p[0], p[1], 22, 12), C["white"], lw=4, shade=0.1, shine=0.3)
    if frame >= 2:
        mh = 20 + 60 * t   # mound height above the rim
        mw = rx * (0.35 + 0.4 * t)
        parts = [d.ellipse(cx, cy + 4, mw, ry * 0.6)]
        for k in range(3 + frame):
            a = math.pi + k * math.pi / (2 + frame)
            parts.append(d.circle(cx + math.cos(a) * mw * 0.75, cy + 4 + math.sin(a) * mh * 0.8, 16 + 10 * t))
        parts.append(d.circle(cx, cy - mh * 0.7, 18 + 12 * t))
        if frame >= 4:
            parts.append(d.poly([(cx - 16, cy - mh * 0.7 - 4), (cx + 4, cy - mh - 26 * t),
                                 (cx + 18, cy - mh * 0.7 - 2)], smooth=True))
        d.paint(ctx, d.union(*parts), C["white"], lw=5, shade=0.15, shine=0.3)


# ------------------------------------------------------------------ cream machine (400 x 340)
# The button sits at (centre, 75 from the bottom); the nozzle at the bottom centre.


def cream_machine(ctx, w, h, flavour=1, made=True, **_):
    lw = 7
    colour = CREAMS.get(flavour, CREAMS[1])
    body = C["white"] if made else C["grey_light"]
    accent = colour if made else mix(colour, C["grey"], 0.65)
    d.paint(ctx, d.poly([(w / 2 - 24, 282), (w / 2 + 24, 282), (w / 2 + 12, 334), (w / 2 - 12, 334)]),
            C["steel"], lw=lw - 2, shade=0.2, shine=0)
    d.paint(ctx, d.rrect(26, 84, w - 52, 210, 36), body, lw=lw, shade=0.25, shine=0.3)
    d.paint(ctx, d.rrect(26, 236, w - 52, 58, 28), accent, lw=lw, shade=0.25, shine=0.2)
    for k, (cy, rx, ry) in enumerate(((88, 150, 30), (62, 112, 28), (38, 76, 24), (18, 42, 16))):
        c = accent if k % 2 == 0 else lighter(accent, 0.3)
        d.paint(ctx, d.ellipse(w / 2, cy, rx, ry), c, lw=lw, shade=0.25, shine=0.35)
    d.paint(ctx, d.circle(w / 2, 162, 62), lighter(accent, 0.55), lw=lw, shade=0.15, shine=0)
    info = dict(FRUITS.get(flavour, FRUITS[1]))
    if not made:
        info = {k: (mix(v, C["grey"], 0.6) if isinstance(v, tuple) else v) for k, v in info.items()}
    whole_fruit(ctx, w / 2, 164, 42, info, lw=5, face=made)
    if not made:
        # a "make it first" badge: a little blender sign
        d.paint(ctx, d.circle(w / 2 + 100, 150, 30), C["button_orange"], lw=5, shade=0.2)
        d.paint(ctx, d.rrect(w / 2 + 88, 128, 24, 30, 6), C["white"], lw=3, shade=0, shine=0)
        d.paint(ctx, d.rrect(w / 2 + 84, 160, 32, 12, 4), C["white"], lw=3, shade=0, shine=0)
    else:
        for k in range(3):
            d.paint(ctx, d.star(68 + k * 28, 120, 11, 5), C["yellow"], lw=3, shade=0)
            d.paint(ctx, d.star(w - 68 - k * 28, 120, 11, 5), C["yellow"], lw=3, shade=0)


def machine_button(ctx, w, h, on=False, **_):
    lw = 5
    base = C["button_green"] if on else C["button_red"]
    d.paint(ctx, d.rrect(lw, lw + 5, w - 2 * lw, h - 2 * lw - 5, (h - 2 * lw) / 2), darker(base, 0.3), lw=lw,
            shade=0, shine=0)
    d.paint(ctx, d.rrect(lw, lw + (4 if on else 0), w - 2 * lw, h - 2 * lw - 5, (h - 2 * lw) / 2), base, lw=lw,
            shade=0.2, shine=0.5)
    d.paint(ctx, d.drop(w / 2, h / 2 + 4, h * 0.14), C["white"], lw=3, shade=0, shine=0)

"""The loading screen's skeletal animation: a bouncing ice-candy buddy.

Writes skeleton.json (bones, slots, skin, one looping animation named
"animation"), skeleton.atlas (text atlas) and its page skeleton.png. The
regions are drawn here with cairo in the game's flat cartoon style. The
format subset is described in assets/skeleton/README.md.
"""

import io
import json
import math
import os

import cairo

PAGE = "skeleton.png"
PAGE_SIZE = (512, 512)
LENGTH = 1.2  # seconds; the last key of every timeline equals its first, so the loop is seamless

INK = (0.36, 0.16, 0.22)
PINK = (1.0, 0.44, 0.57)
PINK_LIGHT = (1.0, 0.66, 0.75)
CREAM = (1.0, 0.96, 0.9)
WOOD = (0.91, 0.72, 0.47)
WHITE = (1.0, 1.0, 1.0)


def _rounded(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def _fill_stroke(ctx, fill, width=5):
    ctx.set_source_rgb(*fill)
    ctx.fill_preserve()
    ctx.set_source_rgb(*INK)
    ctx.set_line_width(width)
    ctx.stroke()


def draw_bg(ctx, w, h):
    g = cairo.LinearGradient(0, 0, 0, h)
    g.set_extend(cairo.EXTEND_PAD)
    g.add_color_stop_rgb(0, 0.55, 0.84, 1.0)
    g.add_color_stop_rgb(0.65, 0.86, 0.95, 1.0)
    g.add_color_stop_rgb(1, 1.0, 0.93, 0.78)
    ctx.set_source(g)
    ctx.paint()


def draw_body(ctx, w, h):
    # the ice block with a rounded top and a cream drip over it
    _rounded(ctx, 8, 8, w - 16, h - 16, (w - 16) / 2.2)
    _fill_stroke(ctx, PINK, 6)
    ctx.save()
    _rounded(ctx, 8, 8, w - 16, h - 16, (w - 16) / 2.2)
    ctx.clip()
    ctx.move_to(0, 0)
    ctx.line_to(w, 0)
    ctx.line_to(w, h * 0.30)
    for i in range(5, -1, -1):
        x0 = w * i / 5
        ctx.curve_to(x0 + w * 0.05, h * (0.42 if i % 2 else 0.34), x0 - w * 0.15,
                     h * (0.42 if i % 2 else 0.34), x0 - w * 0.1, h * 0.30)
    ctx.close_path()
    ctx.set_source_rgb(*CREAM)
    ctx.fill_preserve()
    ctx.set_source_rgb(*INK)
    ctx.set_line_width(4)
    ctx.stroke()
    ctx.restore()
    _rounded(ctx, 8, 8, w - 16, h - 16, (w - 16) / 2.2)
    ctx.set_source_rgb(*INK)
    ctx.set_line_width(6)
    ctx.stroke()
    # shine
    ctx.set_source_rgba(1, 1, 1, 0.55)
    _rounded(ctx, w * 0.16, h * 0.48, w * 0.1, h * 0.34, w * 0.05)
    ctx.fill()


def draw_stick(ctx, w, h):
    _rounded(ctx, 5, 5, w - 10, h - 10, (w - 10) / 2)
    _fill_stroke(ctx, WOOD, 5)


def draw_shadow(ctx, w, h):
    ctx.save()
    ctx.translate(w / 2, h / 2)
    ctx.scale(w / 2, h / 2)
    g = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
    g.add_color_stop_rgba(0, 0.2, 0.1, 0.2, 0.35)
    g.add_color_stop_rgba(1, 0.2, 0.1, 0.2, 0)
    ctx.set_source(g)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.fill()
    ctx.restore()


def draw_arm(ctx, w, h):
    _rounded(ctx, 4, 4, w - 8, h - 8, (h - 8) / 2)
    _fill_stroke(ctx, PINK_LIGHT, 5)


def draw_eyes_open(ctx, w, h):
    for cx in (w * 0.25, w * 0.75):
        ctx.save()
        ctx.translate(cx, h / 2)
        ctx.scale(w * 0.17, h * 0.42)
        ctx.arc(0, 0, 1, 0, 2 * math.pi)
        ctx.restore()
        ctx.set_source_rgb(*INK)
        ctx.fill()
        ctx.set_source_rgb(*WHITE)
        ctx.arc(cx - w * 0.05, h * 0.35, w * 0.055, 0, 2 * math.pi)
        ctx.fill()


def draw_eyes_closed(ctx, w, h):
    ctx.set_source_rgb(*INK)
    ctx.set_line_width(6)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for cx in (w * 0.25, w * 0.75):
        ctx.arc_negative(cx, h * 0.2, w * 0.15, math.pi * 0.9, math.pi * 0.1)
        ctx.stroke()


def draw_mouth(ctx, w, h):
    ctx.move_to(w * 0.1, h * 0.2)
    ctx.curve_to(w * 0.25, h * 1.05, w * 0.75, h * 1.05, w * 0.9, h * 0.2)
    ctx.close_path()
    _fill_stroke(ctx, (0.85, 0.25, 0.35), 5)
    ctx.set_source_rgb(1.0, 0.6, 0.65)
    ctx.arc(w * 0.5, h * 0.68, w * 0.16, 0, math.pi)
    ctx.fill()


def draw_cheek(ctx, w, h):
    ctx.save()
    ctx.translate(w / 2, h / 2)
    ctx.scale(w / 2 - 1, h / 2 - 1)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source_rgba(1.0, 0.3, 0.45, 0.6)
    ctx.fill()


def draw_sparkle(ctx, w, h):
    c = w / 2
    ctx.move_to(c, 2)
    for i in range(1, 8):
        r = c - 2 if i % 2 == 0 else c * 0.25
        a = -math.pi / 2 + i * math.pi / 4
        ctx.line_to(c + r * math.cos(a), c + r * math.sin(a))
    ctx.close_path()
    _fill_stroke(ctx, (1.0, 0.88, 0.3), 3)


def draw_banner(ctx, w, h):
    # A candy-striped pill: the game is text-free, the three dots beside it bounce in turn.
    _rounded(ctx, 5, 5, w - 10, h - 10, (h - 10) / 2)
    _fill_stroke(ctx, WHITE, 5)
    ctx.save()
    _rounded(ctx, 14, 14, w - 88, h - 28, (h - 28) / 2)
    ctx.clip()
    ctx.set_source_rgb(*PINK)
    stripe = h * 0.32
    x = -h
    while x < w:
        ctx.move_to(x, h)
        ctx.line_to(x + stripe, h)
        ctx.line_to(x + stripe + h, 0)
        ctx.line_to(x + h, 0)
        ctx.close_path()
        ctx.fill()
        x += stripe * 2
    ctx.restore()
    _rounded(ctx, 14, 14, w - 88, h - 28, (h - 28) / 2)
    ctx.set_source_rgb(*PINK)
    ctx.set_line_width(3)
    ctx.stroke()


def draw_dot(ctx, w, h):
    ctx.arc(w / 2, h / 2, w / 2 - 2, 0, 2 * math.pi)
    ctx.set_source_rgb(*PINK)
    ctx.fill()


def draw_bubble(ctx, w, h):
    ctx.arc(w / 2, h / 2, w / 2 - 3, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.35)
    ctx.fill_preserve()
    ctx.set_source_rgba(1, 1, 1, 0.9)
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.arc(w * 0.35, h * 0.35, w * 0.1, 0, 2 * math.pi)
    ctx.fill()


# region name -> (drawing, width, height)
REGIONS = {
    "bg": (draw_bg, 16, 128),
    "body": (draw_body, 220, 320),
    "stick": (draw_stick, 46, 170),
    "shadow": (draw_shadow, 240, 50),
    "arm": (draw_arm, 84, 34),
    "eyes_open": (draw_eyes_open, 120, 56),
    "eyes_closed": (draw_eyes_closed, 120, 30),
    "mouth": (draw_mouth, 80, 44),
    "cheek": (draw_cheek, 34, 20),
    "sparkle": (draw_sparkle, 48, 48),
    "banner": (draw_banner, 360, 86),
    "dot": (draw_dot, 18, 18),
    "bubble": (draw_bubble, 60, 60),
}

# name, parent, x, y, rotation (degrees, counter-clockwise), scaleX, scaleY, length
BONES = [
    ("root", None, 384, 480, 0, 1, 1, 0),
    ("bg", "root", 0, 32, 0, 1, 1, 0),
    ("buddy", "root", 0, 0, 0, 1.35, 1.35, 0),
    ("shadow", "buddy", 0, -215, 0, 1, 1, 0),
    ("hop", "buddy", 0, 0, 0, 1, 1, 0),
    ("stick", "hop", 0, -150, 90, 1, 1, 160),
    ("body", "hop", 0, -90, 90, 1, 1, 300),
    ("face", "body", 115, 0, -90, 1, 1, 0),
    ("arm_l", "body", 140, 108, 110, 1, 1, 80),
    ("arm_r", "body", 140, -108, -110, 1, 1, 80),
    ("banner", "root", 0, -380, 0, 1, 1, 0),
    ("sparkle1", "root", -270, 300, 0, 1.5, 1.5, 0),
    ("sparkle2", "root", 270, 200, 0, 1.2, 1.2, 0),
    ("sparkle3", "root", 230, 430, 0, 1.8, 1.8, 0),
    ("bubble1", "root", -290, -60, 0, 1.4, 1.4, 0),
    ("bubble2", "root", 290, -160, 0, 1, 1, 0),
]

# slot name, bone, attachment at setup (or None), colour (rrggbbaa); drawn in this order
SLOTS = [
    ("bg", "bg", "bg", "ffffffff"),
    ("bubble1", "bubble1", "bubble", "ffffffff"),
    ("bubble2", "bubble2", "bubble", "ffffffff"),
    ("shadow", "shadow", "shadow", "ffffffff"),
    ("arm_l", "arm_l", "arm", "ffffffff"),
    ("arm_r", "arm_r", "arm", "ffffffff"),
    ("stick", "stick", "stick", "ffffffff"),
    ("body", "body", "body", "ffffffff"),
    ("cheek_l", "face", "cheek", "ffffffff"),
    ("cheek_r", "face", "cheek", "ffffffff"),
    ("eyes", "face", "eyes_open", "ffffffff"),
    ("mouth", "face", "mouth", "ffffffff"),
    ("banner", "banner", "banner", "ffffffff"),
    ("dot1", "banner", None, "ffffffff"),
    ("dot2", "banner", None, "ffffffff"),
    ("dot3", "banner", None, "ffffffff"),
    ("sparkle1", "sparkle1", "sparkle", "ffffffff"),
    ("sparkle2", "sparkle2", "sparkle", "ffffffff"),
    ("sparkle3", "sparkle3", "sparkle", "ffffffff"),
]

# slot -> attachment name -> (region, x, y, rotation, width, height) in the bone's space
SKIN = {
    "bg": {"bg": ("bg", 0, 0, 0, 768, 1024)},
    "bubble1": {"bubble": ("bubble", 0, 0, 0, 60, 60)},
    "bubble2": {"bubble": ("bubble", 0, 0, 0, 60, 60)},
    "shadow": {"shadow": ("shadow", 0, 0, 0, 240, 50)},
    "arm_l": {"arm": ("arm", 36, 0, 0, 84, 34)},
    "arm_r": {"arm": ("arm", 36, 0, 0, 84, 34)},
    "stick": {"stick": ("stick", 60, 0, -90, 46, 170)},
    "body": {"body": ("body", 150, 0, -90, 220, 320)},
    "cheek_l": {"cheek": ("cheek", -62, -22, 0, 34, 20)},
    "cheek_r": {"cheek": ("cheek", 62, -22, 0, 34, 20)},
    "eyes": {"eyes_open": ("eyes_open", 0, 18, 0, 120, 56),
             "eyes_closed": ("eyes_closed", 0, 14, 0, 120, 30)},
    "mouth": {"mouth": ("mouth", 0, -36, 0, 80, 44)},
    "banner": {"banner": ("banner", 0, 0, 0, 360, 86)},
    "dot1": {"dot": ("dot", 100, -12, 0, 18, 18)},
    "dot2": {"dot": ("dot", 124, -12, 0, 18, 18)},
    "dot3": {"dot": ("dot", 148, -12, 0, 18, 18)},
    "sparkle1": {"sparkle": ("sparkle", 0, 0, 0, 48, 48)},
    "sparkle2": {"sparkle": ("sparkle", 0, 0, 0, 48, 48)},
    "sparkle3": {"sparkle": ("sparkle", 0, 0, 0, 48, 48)},
}

RISE = [0.2, 0.6, 0.45, 1.0]  # leaves the ground fast, slows at the top
FALL = [0.55, 0.0, 0.8, 0.4]  # starts slow, speeds up towards the ground
SOFT = [0.25, 0.0, 0.75, 1.0]


def _k(time, curve=None, **values):
    key = {"time": time}
    key.update(values)
    if curve is not None:
        key["curve"] = curve
    return key


def animation():
    L = LENGTH
    bones = {
        "hop": {"translate": [
            _k(0, RISE, x=0, y=0), _k(0.55, FALL, x=0, y=110), _k(1.05, x=0, y=0),
            _k(L, x=0, y=0)]},
        "body": {"scale": [
            _k(0, SOFT, x=0.86, y=1.14), _k(0.15, SOFT, x=1.06, y=0.94), _k(0.55, SOFT, x=1, y=1),
            _k(0.95, SOFT, x=1.04, y=0.96), _k(1.05, SOFT, x=1.14, y=0.86),
            _k(L, x=0.86, y=1.14)],
            "rotate": [_k(0, SOFT, angle=0), _k(0.3, SOFT, angle=4), _k(0.8, SOFT, angle=-4),
                       _k(L, angle=0)]},
        "stick": {"scale": [
            _k(0, SOFT, x=0.92, y=1), _k(0.55, SOFT, x=1.04, y=1), _k(L, x=0.92, y=1)]},
        "shadow": {"scale": [
            _k(0, SOFT, x=1.1, y=1.1), _k(0.55, SOFT, x=0.62, y=0.62), _k(1.05, x=1.1, y=1.1),
            _k(L, x=1.1, y=1.1)]},
        "arm_l": {"rotate": [_k(0, SOFT, angle=0), _k(0.55, SOFT, angle=-45), _k(L, angle=0)]},
        "arm_r": {"rotate": [_k(0, SOFT, angle=0), _k(0.55, SOFT, angle=45), _k(L, angle=0)]},
        "face": {"translate": [_k(0, SOFT, x=0, y=-6), _k(0.55, SOFT, x=0, y=6), _k(L, x=0, y=-6)]},
        "banner": {"scale": [_k(0, SOFT, x=1, y=1), _k(0.6, SOFT, x=1.05, y=1.05), _k(L, x=1, y=1)]},
        "bubble1": {"translate": [_k(0, SOFT, x=0, y=0), _k(0.6, SOFT, x=8, y=24), _k(L, x=0, y=0)]},
        "bubble2": {"translate": [_k(0, SOFT, x=0, y=20), _k(0.6, SOFT, x=-6, y=0), _k(L, x=0, y=20)]},
    }
    for i in (1, 2, 3):
        # sparkles turn in 45-degree steps, a twinkle rather than a spin
        steps = [_k(round(t, 2), "stepped", angle=a)
                 for t, a in ((0, 0), (0.3, 45), (0.6, 90), (0.9, 135))]
        bones[f"sparkle{i}"] = {"rotate": steps + [_k(L, angle=0)],
                                "scale": [_k(0, SOFT, x=1, y=1), _k(0.6, SOFT, x=0.6, y=0.6),
                                          _k(L, x=1, y=1)]}
    slots = {}
    twinkle = {  # alpha keys per sparkle, so the three twinkle one after another
        1: [(0, "ff"), (0.6, "30"), (L, "ff")],
        2: [(0, "30"), (0.6, "ff"), (L, "30")],
        3: [(0, "80"), (0.3, "ff"), (0.9, "30"), (L, "80")],
    }
    for i, keys in twinkle.items():
        slots[f"sparkle{i}"] = {"color": [_k(t, SOFT if t < L else None, color="ffffff" + a)
                                          for t, a in keys]}
    for i, t in enumerate((0.3, 0.6, 0.9), 1):
        slots[f"dot{i}"] = {"attachment": [{"time": 0, "name": None}, {"time": t, "name": "dot"},
                                           {"time": L, "name": None}]}
    slots["eyes"] = {"attachment": [{"time": 0, "name": "eyes_open"},
                                    {"time": 0.85, "name": "eyes_closed"},
                                    {"time": 0.97, "name": "eyes_open"},
                                    {"time": L, "name": "eyes_open"}]}
    slots["cheek_l"] = {"color": [_k(0, SOFT, color="ffffffff"), _k(0.55, SOFT, color="ffffff80"),
                                  _k(L, color="ffffffff")]}
    slots["cheek_r"] = {"color": [_k(0, SOFT, color="ffffffff"), _k(0.55, SOFT, color="ffffff80"),
                                  _k(L, color="ffffffff")]}
    return {"bones": bones, "slots": slots}


def skeleton_json():
    bones = []
    for name, parent, x, y, rot, sx, sy, length in BONES:
        b = {"name": name}
        if parent:
            b["parent"] = parent
        b.update(x=x, y=y, rotation=rot, scaleX=sx, scaleY=sy, length=length)
        bones.append(b)
    slots = []
    for name, bone, att, color in SLOTS:
        s = {"name": name, "bone": bone, "color": color}
        if att:
            s["attachment"] = att
        slots.append(s)
    skin = {}
    for slot, atts in SKIN.items():
        skin[slot] = {}
        for att, (region, x, y, rot, w, h) in atts.items():
            a = {"x": x, "y": y, "rotation": rot, "width": w, "height": h}
            if region != att:
                a["name"] = region
            skin[slot][att] = a
    doc = {
        "skeleton": {"width": 768, "height": 1024, "images": "./"},
        "bones": bones,
        "slots": slots,
        "skins": {"default": skin},
        "animations": {"animation": animation()},
    }
    return json.dumps(doc, indent=1, sort_keys=False) + "\n"


def pack():
    """Shelf packing, tallest first; returns region -> (x, y) from the page's top-left."""
    order = sorted(REGIONS, key=lambda n: (-REGIONS[n][2], n))
    pos, x, y, shelf = {}, 2, 2, 0
    for n in order:
        _, w, h = REGIONS[n]
        if x + w + 2 > PAGE_SIZE[0]:
            x, y, shelf = 2, y + shelf + 2, 0
        pos[n] = (x, y)
        x += w + 2
        shelf = max(shelf, h)
        if y + h + 2 > PAGE_SIZE[1]:
            raise ValueError("skeleton regions do not fit the atlas page")
    return pos


def page_png(pos):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, *PAGE_SIZE)
    ctx = cairo.Context(surface)
    for name, (x, y) in sorted(pos.items()):
        draw, w, h = REGIONS[name]
        ctx.save()
        # The stretched background also fills its padding, so filtering at its edges
        # picks up its own colours rather than the transparent page.
        bleed = 2 if name == "bg" else 0
        ctx.rectangle(x - bleed, y - bleed, w + 2 * bleed, h + 2 * bleed)
        ctx.clip()
        ctx.translate(x, y)
        draw(ctx, w, h)
        ctx.restore()
    out = io.BytesIO()
    surface.write_to_png(out)
    return out.getvalue()


def atlas_text(pos):
    lines = ["", PAGE, f"size: {PAGE_SIZE[0]},{PAGE_SIZE[1]}", "format: RGBA8888",
             "filter: Linear,Linear", "repeat: none"]
    for name in sorted(pos):
        _, w, h = REGIONS[name]
        x, y = pos[name]
        lines += [name, "  rotate: false", f"  xy: {x}, {y}", f"  size: {w}, {h}",
                  f"  orig: {w}, {h}", "  offset: 0, 0", "  index: -1"]
    return "\n".join(lines) + "\n"


def _write(path, data):
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def build(outdir):
    pos = pack()
    _write(os.path.join(outdir, PAGE), page_png(pos))
    _write(os.path.join(outdir, "skeleton.atlas"), atlas_text(pos).encode())
    _write(os.path.join(outdir, "skeleton.json"), skeleton_json().encode())
    return [PAGE, "skeleton.atlas", "skeleton.json"]

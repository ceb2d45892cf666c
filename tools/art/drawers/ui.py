"""Buttons, icons, panels, the pointing hand and other interface pieces (no letters anywhere)."""
import math

import cairo

from .. import draw as d
from ..palette import C, darker, lighter


# ------------------------------------------------------------------ icons
# Icons are drawn white with an outline, centred on (cx, cy) with size s.


def _white(ctx, pathf, lw):
    d.paint(ctx, pathf, C["white"], lw=lw, shade=0.08, shine=0)


def icon_play(ctx, cx, cy, s, lw):
    _white(ctx, d.poly([(cx - s * 0.32, cy - s * 0.42), (cx + s * 0.45, cy),
                        (cx - s * 0.32, cy + s * 0.42)], smooth=False), lw)


def icon_arrow(ctx, cx, cy, s, lw, direction=1):
    k = direction
    pts = [(cx - k * s * 0.45, cy - s * 0.16), (cx + k * s * 0.02, cy - s * 0.16),
           (cx + k * s * 0.02, cy - s * 0.4), (cx + k * s * 0.48, cy),
           (cx + k * s * 0.02, cy + s * 0.4), (cx + k * s * 0.02, cy + s * 0.16),
           (cx - k * s * 0.45, cy + s * 0.16)]
    _white(ctx, d.poly(pts), lw)


def icon_home(ctx, cx, cy, s, lw):
    pts = [(cx, cy - s * 0.48), (cx + s * 0.5, cy - s * 0.02), (cx + s * 0.34, cy - s * 0.02),
           (cx + s * 0.34, cy + s * 0.42), (cx - s * 0.34, cy + s * 0.42),
           (cx - s * 0.34, cy - s * 0.02), (cx - s * 0.5, cy - s * 0.02)]
    _white(ctx, d.poly(pts), lw)
    d.paint(ctx, d.rrect(cx - s * 0.1, cy + s * 0.12, s * 0.2, s * 0.3, s * 0.05), C["orange"],
            lw=lw * 0.7, shade=0, shine=0)


def icon_grid(ctx, cx, cy, s, lw, n=3):
    step = s * 0.32
    r = s * 0.11
    for i in range(n):
        for j in range(n):
            x = cx + (i - (n - 1) / 2) * step
            y = cy + (j - (n - 1) / 2) * step
            d.paint(ctx, d.circle(x, y, r), C["white"], lw=lw * 0.6, shade=0, shine=0)


def icon_tiles(ctx, cx, cy, s, lw):
    """Four tiles: the level map."""
    t = s * 0.36
    for i, (dx, dy) in enumerate(((-1, -1), (1, -1), (-1, 1), (1, 1))):
        d.paint(ctx, d.rrect(cx + dx * t * 0.6 - t / 2, cy + dy * t * 0.6 - t / 2, t, t, t * 0.25),
                C["white"], lw=lw * 0.7, shade=0, shine=0)
        d.paint(ctx, d.star(cx + dx * t * 0.6, cy + dy * t * 0.6, t * 0.28, t * 0.12),
                (C["yellow"], C["pink"], C["mint"], C["orange"])[i], lw=lw * 0.35, shade=0, shine=0)


def icon_speaker(ctx, cx, cy, s, lw, mute=False):
    pts = [(cx - s * 0.42, cy - s * 0.14), (cx - s * 0.2, cy - s * 0.14), (cx + s * 0.05, cy - s * 0.38),
           (cx + s * 0.05, cy + s * 0.38), (cx - s * 0.2, cy + s * 0.14), (cx - s * 0.42, cy + s * 0.14)]
    _white(ctx, d.poly(pts), lw)
    if mute:
        icon_cross(ctx, cx + s * 0.28, cy, s * 0.42, lw * 0.8, colour=C["red"])
    else:
        for k, r in enumerate((0.2, 0.36)):
            ctx.save()
            ctx.new_path()
            ctx.arc(cx + s * 0.1, cy, s * r, -0.9, 0.9)
            d.rgba(ctx, d.OUT)
            ctx.set_line_width(lw * 2.2)
            ctx.stroke_preserve()
            ctx.set_source_rgb(1, 1, 1)
            ctx.set_line_width(lw * 1.0)
            ctx.stroke()
            ctx.restore()


def icon_check(ctx, cx, cy, s, lw, colour=None):
    pts = [(cx - s * 0.36, cy), (cx - s * 0.1, cy + s * 0.28), (cx + s * 0.4, cy - s * 0.32)]
    d.line(ctx, pts, d.OUT, lw=s * 0.26 + lw)
    d.line(ctx, pts, colour or C["white"], lw=s * 0.26)


def icon_cross(ctx, cx, cy, s, lw, colour=None):
    for a, b in (((-1, -1), (1, 1)), ((-1, 1), (1, -1))):
        pts = [(cx + a[0] * s * 0.3, cy + a[1] * s * 0.3), (cx + b[0] * s * 0.3, cy + b[1] * s * 0.3)]
        d.line(ctx, pts, d.OUT, lw=s * 0.22 + lw)
    for a, b in (((-1, -1), (1, 1)), ((-1, 1), (1, -1))):
        pts = [(cx + a[0] * s * 0.3, cy + a[1] * s * 0.3), (cx + b[0] * s * 0.3, cy + b[1] * s * 0.3)]
        d.line(ctx, pts, colour or C["white"], lw=s * 0.22)


def icon_camera(ctx, cx, cy, s, lw):
    _white(ctx, d.rrect(cx - s * 0.46, cy - s * 0.26, s * 0.92, s * 0.6, s * 0.12), lw)
    _white(ctx, d.rrect(cx - s * 0.16, cy - s * 0.38, s * 0.32, s * 0.16, s * 0.05), lw * 0.8)
    d.paint(ctx, d.circle(cx, cy + s * 0.04, s * 0.2), C["button_blue"], lw=lw * 0.8, shade=0.2)
    d.flat(ctx, d.circle(cx - s * 0.06, cy - s * 0.02, s * 0.06), C["white"])
    d.paint(ctx, d.circle(cx + s * 0.32, cy - s * 0.14, s * 0.05), C["yellow"], lw=lw * 0.4,
            shade=0, shine=0)


def icon_share(ctx, cx, cy, s, lw):
    pts = [(cx + s * 0.3, cy - s * 0.3), (cx - s * 0.3, cy), (cx + s * 0.3, cy + s * 0.3)]
    d.line(ctx, [pts[0], pts[1], pts[2]], d.OUT, lw=s * 0.12 + lw)
    d.line(ctx, [pts[0], pts[1], pts[2]], C["white"], lw=s * 0.12)
    for p in pts:
        d.paint(ctx, d.circle(p[0], p[1], s * 0.16), C["white"], lw=lw, shade=0, shine=0)


def icon_heart(ctx, cx, cy, s, lw):
    d.paint(ctx, d.heart(cx, cy, s * 0.4), C["white"], lw=lw, shade=0.05, shine=0)


ICONS = {
    "play": icon_play, "next": lambda c, x, y, s, lw: icon_arrow(c, x, y, s, lw, 1),
    "back": lambda c, x, y, s, lw: icon_arrow(c, x, y, s, lw, -1), "home": icon_home,
    "more": icon_grid, "level": icon_tiles, "sound": icon_speaker,
    "mute": lambda c, x, y, s, lw: icon_speaker(c, x, y, s, lw, mute=True),
    "yes": icon_check, "no": icon_cross, "camera": icon_camera, "share": icon_share,
    "close": icon_cross, "heart": icon_heart,
}


# ------------------------------------------------------------------ buttons


def round_button(ctx, w, h, icon="play", colour="button_green", **_):
    lw = d.std_lw(w, h) * 1.1
    r = min(w, h) / 2 - lw - 2
    cx, cy = w / 2, h / 2
    base = C[colour]
    d.soft_shadow(ctx, cx, cy + r * 0.12, r * 1.0, r * 0.98, 0.25)
    d.paint(ctx, d.circle(cx, cy + r * 0.08, r), darker(base, 0.25), lw=lw, shade=0, shine=0)
    d.paint(ctx, d.circle(cx, cy - r * 0.02, r * 0.94), base, lw=lw, shade=0.25, shine=0.45)
    d.stroke(ctx, d.circle(cx, cy - r * 0.02, r * 0.78), lighter(base, 0.35), lw=lw * 0.6, alpha=0.7)
    ICONS[icon](ctx, cx, cy - r * 0.02, r * 1.05, lw * 0.75)


def pill_button(ctx, w, h, icon="yes", colour="button_green", **_):
    lw = d.std_lw(w, h) * 1.2
    base = C[colour]
    x, y, bw, bh = lw, lw, w - 2 * lw, h - 2 * lw - 6
    d.paint(ctx, d.rrect(x, y + 6, bw, bh, bh / 2), darker(base, 0.25), lw=lw, shade=0, shine=0)
    d.paint(ctx, d.rrect(x, y, bw, bh, bh / 2), base, lw=lw, shade=0.25, shine=0.45)
    ICONS[icon](ctx, w / 2, y + bh / 2, bh * 0.95, lw * 0.7)


def arrow_button(ctx, w, h, colour="button_orange", **_):
    """Big page arrow, pointing left (the game mirrors it for the other side)."""
    lw = d.std_lw(w, h) * 1.1
    cy = h / 2
    base = C[colour]
    pts = [(lw + 2, cy), (w * 0.55, lw + 2), (w * 0.55, h * 0.3), (w - lw - 2, h * 0.3),
           (w - lw - 2, h * 0.7), (w * 0.55, h * 0.7), (w * 0.55, h - lw - 2)]
    d.paint(ctx, d.poly(pts, smooth=False), base, lw=lw, shade=0.25, shine=0.4)


def probe(ctx, w, h, **_):
    """Small round hit probe (usually hidden)."""
    d.paint(ctx, d.circle(w / 2, h / 2, min(w, h) / 2 - 3), C["white"], lw=3, shade=0.1, shine=0)
    d.flat(ctx, d.circle(w / 2, h / 2, min(w, h) * 0.18), C["red"])


def bite_brush(ctx, w, h, **_):
    """Bite shape: a round mouthful with tooth scallops; fully opaque inside."""
    cx, cy = w / 2, h / 2
    r = min(w, h) / 2 - 2
    pts = []
    for i in range(40):
        a = i * 2 * math.pi / 40
        rr = r * (0.9 + 0.1 * math.cos(a * 8))
        pts.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr))
    d.flat(ctx, d.poly(pts, smooth=True), C["white"], 1.0)


def transparent(ctx, w, h, **_):
    pass


def hand(ctx, w, h, **_):
    """Pointing hand, fingertip at (0.4 w, 0.1 h from the top), cuff at the bottom."""
    lw = 5
    skin = (1.0, 0.85, 0.7)
    tipx, tipy = w * 0.4, h * 0.1
    d.paint(ctx, d.rrect(w * 0.22, h * 0.8, w * 0.64, h * 0.18, 12), C["button_blue"], lw=lw, shade=0.2)
    # palm with the folded fingers, one outlined shape
    palm = d.union(d.rrect(w * 0.18, h * 0.44, w * 0.7, h * 0.4, w * 0.2),
                   d.circle(w * 0.62, h * 0.47, w * 0.11), d.circle(w * 0.8, h * 0.52, w * 0.1))
    d.paint(ctx, palm, skin, lw=lw, shade=0.2, shine=0.2)
    for x in (w * 0.56, w * 0.72):
        d.line(ctx, [(x, h * 0.5), (x + w * 0.02, h * 0.58)], darker(skin, 0.25), lw=3)
    d.paint(ctx, d.ellipse(w * 0.2, h * 0.62, w * 0.11, h * 0.12, 0.5), skin, lw=lw, shade=0.1, shine=0)
    d.paint(ctx, d.rrect(tipx - w * 0.12, tipy - 2, w * 0.24, h * 0.48, w * 0.12), skin, lw=lw,
            shade=0.15, shine=0.3)
    d.paint(ctx, d.rrect(tipx - w * 0.07, tipy + 5, w * 0.14, h * 0.09, w * 0.05), (1.0, 0.95, 0.92),
            lw=2.5, shade=0, shine=0)


def tap_hint(ctx, w, h, **_):
    """Finger tapping with rings: "tap the candy"."""
    cx, cy = w * 0.42, h * 0.3
    for k, r in enumerate((0.16, 0.26)):
        d.stroke(ctx, d.circle(cx, cy, w * r), C["white"], lw=7)
        d.stroke(ctx, d.circle(cx, cy, w * r), C["button_orange"], lw=3.5)
    ctx.save()
    ctx.translate(w * 0.1, h * 0.2)
    hand(ctx, w * 0.75, h * 0.78)
    ctx.restore()


def panel(ctx, w, h, colour="cream", border="button_orange", radius=0.18, **_):
    lw = d.std_lw(w, h) * 1.1
    r = min(w, h) * radius
    d.paint(ctx, d.rrect(lw, lw + 6, w - 2 * lw, h - 2 * lw - 6, r), darker(C[border], 0.2), lw=lw,
            shade=0, shine=0)
    d.paint(ctx, d.rrect(lw, lw, w - 2 * lw, h - 2 * lw - 6, r), C[border], lw=lw, shade=0.2,
            shine=0.3)
    inset = lw * 2.5
    d.paint(ctx, d.rrect(inset, inset, w - 2 * inset, h - 2 * inset - 6, r * 0.7), C[colour], lw=lw * 0.7,
            shade=0.1, shine=0)


def question_panel(ctx, w, h, **_):
    """Leave-the-level question without words: the treat heads out through an open door.

    The upper part holds the picture; the lower part is a tray the yes and no buttons sit in
    (the popup puts them 150 below the panel's centre, 184 left and 116 right of it), so they lie
    inside the panel, clear of its border.
    """
    panel(ctx, w, h, colour="cream", border="button_purple")
    lw = 6
    # the tray for the buttons
    tray = (w * 0.04, h * 0.58, w * 0.92, h * 0.36)
    d.paint(ctx, d.rrect(*tray, 34), lighter(C["button_purple"], 0.72), lw=lw * 0.7, shade=0, shine=0)
    # an open door on the right, the sunny outside seen through it
    dx, dy, dw, dh = w * 0.56, h * 0.09, w * 0.2, h * 0.43
    d.paint(ctx, d.rrect(dx - 12, dy - 12, dw + 24, dh + 16, 16), C["wood_dark"], lw=lw, shade=0.2, shine=0)
    ctx.save()
    d.clip_to(ctx, d.rrect(dx, dy, dw, dh, 10))
    d.flat(ctx, d.rrect(dx, dy, dw, dh, 0), C["sky"])
    d.paint(ctx, d.circle(dx + dw * 0.7, dy + dh * 0.25, dw * 0.16), C["button_yellow"], lw=3, shade=0, shine=0)
    d.paint(ctx, d.ellipse(dx + dw * 0.3, dy + dh * 1.05, dw * 0.9, dh * 0.35), C["grass"], lw=4,
            shade=0, shine=0)
    ctx.restore()
    d.stroke(ctx, d.rrect(dx, dy, dw, dh, 10), d.OUT, lw=lw * 0.8)
    # the door leaf swung open to the right
    x1 = dx + dw
    d.paint(ctx, d.poly([(x1, dy), (x1 + dw * 0.5, dy + dh * 0.1), (x1 + dw * 0.5, dy + dh * 1.02),
                         (x1, dy + dh)]), C["wood"], lw=lw, shade=0.25, shine=0.2)
    d.paint(ctx, d.circle(x1 + dw * 0.4, dy + dh * 0.56, 7), C["button_yellow"], lw=3, shade=0, shine=0)
    # the treat on its way out ...
    cx, cy = w * 0.19, h * 0.28
    d.paint(ctx, d.rrect(cx - 13, cy + 46, 26, 62, 11), C["wood_light"], lw=lw * 0.7)
    d.paint(ctx, d.rrect(cx - 42, cy - 78, 84, 134, 42), C["pink"], lw=lw, shade=0.25, shine=0.5)
    # ... following a bold arrow into the doorway
    ax0, ax1, ay = w * 0.3, dx + dw * 0.45, h * 0.3
    d.paint(ctx, d.poly([(ax0, ay - 15), (ax1 - 34, ay - 15), (ax1 - 34, ay - 38), (ax1, ay),
                         (ax1 - 34, ay + 38), (ax1 - 34, ay + 15), (ax0, ay + 15)]),
            C["button_orange"], lw=lw * 0.8, shade=0.2, shine=0.3)


def choose_prompt(ctx, w, h, **_):
    """Choose-one prompt: a ribbon with a pointing finger and three tiny moulds."""
    lw = 6
    d.paint(ctx, d.rrect(lw, lw, w - 2 * lw, h - 2 * lw, (h - 2 * lw) / 2), C["button_yellow"], lw=lw,
            shade=0.2)
    for k, c in enumerate((C["pink"], C["orange"], C["mint"])):
        x = w * (0.45 + k * 0.17)
        d.paint(ctx, d.rrect(x - 18, h * 0.25, 36, h * 0.45, 18), c, lw=4, shade=0.2)
        d.paint(ctx, d.rrect(x - 5, h * 0.62, 10, h * 0.2, 4), C["wood_light"], lw=3, shade=0, shine=0)
    ctx.save()
    ctx.translate(w * 0.1, h * 0.9)
    ctx.rotate(-math.pi / 2)
    hand(ctx, h * 0.85, h * 0.3 + 40)
    ctx.restore()


def ribbon_stars(ctx, w, h, n=1, colour="red", **_):
    """Level label: a ribbon carrying n stars (children count stars, not digits)."""
    lw = 5
    base = C[colour]
    for sgn in (-1, 1):
        x0 = w / 2 + sgn * (w / 2 - 6)
        d.paint(ctx, d.poly([(w / 2 + sgn * w * 0.3, h * 0.3), (x0, h * 0.28), (x0 - sgn * w * 0.06, h * 0.55),
                             (x0, h * 0.82), (w / 2 + sgn * w * 0.3, h * 0.8)]), darker(base, 0.2),
                lw=lw, shine=0)
    d.paint(ctx, d.rrect(w * 0.14, h * 0.14, w * 0.72, h * 0.62, h * 0.2), base, lw=lw, shade=0.2)
    s = min(w * 0.64 / max(n, 1), h * 0.5) * 0.5
    for k in range(n):
        x = w / 2 + (k - (n - 1) / 2) * s * 2.05
        d.paint(ctx, d.star(x, h * 0.45, s, s * 0.45), C["yellow"], lw=3.5, shade=0.15)


def progress_frame(ctx, w, h, **_):
    lw = d.std_lw(w, h)
    d.paint(ctx, d.rrect(lw, lw, w - 2 * lw, h - 2 * lw, (h - 2 * lw) / 2), C["white"], lw=lw,
            shade=0.15, shine=0)
    d.stroke(ctx, d.rrect(lw * 2.2, lw * 2.2, w - 4.4 * lw, h - 4.4 * lw, (h - 4.4 * lw) / 2),
             C["grey"], lw=2)
    d.snowflake(ctx, h * 0.5, h * 0.5, h * 0.3, C["sky"], lw=3)


def progress_fill(ctx, w, h, **_):
    lw = d.std_lw(w, h)
    inset = lw * 2.6
    x0, x1 = inset, w - inset
    rr = (h - 2 * inset) / 2
    g = cairo.LinearGradient(x0, 0, x1, 0)
    g.add_color_stop_rgb(0, *C["button_blue"])
    g.add_color_stop_rgb(1, *C["teal"])
    ctx.save()
    d.rrect(x0, inset, x1 - x0, h - 2 * inset, rr)(ctx)
    ctx.set_source(g)
    ctx.fill()
    d.clip_to(ctx, d.rrect(x0, inset, x1 - x0, h - 2 * inset, rr))
    for k in range(int(w / 30) + 2):
        x = x0 + k * 30
        d.flat(ctx, d.poly([(x, inset), (x + 14, inset), (x - 2, h - inset), (x - 16, h - inset)]),
               C["white"], 0.22)
    d.flat(ctx, d.rrect(x0 + 6, inset + 3, x1 - x0 - 12, rr * 0.5, rr * 0.25), C["white"], 0.35)
    ctx.restore()


def clock_body(ctx, w, h, **_):
    """Alarm clock case with bells and feet; the face is a separate picture."""
    lw = 7
    cx, cy = w / 2, h * 0.54
    r = min(w, h * 0.85) * 0.42
    for sgn in (-1, 1):
        d.paint(ctx, d.ellipse(cx + sgn * r * 0.72, cy - r * 0.9, r * 0.34, r * 0.26, sgn * 0.6),
                C["yellow"], lw=lw, shade=0.2)
        d.paint(ctx, d.rrect(cx + sgn * r * 0.6 - 8, cy + r * 0.82, 16, r * 0.3, 8), C["red"], lw=lw * 0.8,
                shade=0, shine=0)
    d.paint(ctx, d.rrect(cx - 10, cy - r * 1.15, 20, r * 0.2, 6), C["grey_dark"], lw=lw * 0.7, shine=0)
    d.paint(ctx, d.circle(cx, cy, r), C["red"], lw=lw, shade=0.25, shine=0.4)


def clock_face(ctx, w, h, **_):
    lw = 5
    cx, cy = w / 2, h * 0.54
    r = min(w, h * 0.85) * 0.42 * 0.78
    d.paint(ctx, d.circle(cx, cy, r), C["cream"], lw=lw, shade=0.1, shine=0.2)
    for k in range(12):
        a = k * math.pi / 6
        rr = r * 0.82
        d.flat(ctx, d.circle(cx + math.cos(a) * rr, cy + math.sin(a) * rr, 6 if k % 3 == 0 else 3.5),
               C["outline"])
    d.flat(ctx, d.circle(cx, cy, 9), C["outline"])


def clock_hand(ctx, w, h, **_):
    """Clock hand turning about (0.5 w, 0.25 h from the bottom)."""
    lw = 4
    cx = w / 2
    pivot = h * 0.75
    d.paint(ctx, d.poly([(cx, 4), (cx + w * 0.32, pivot - 10), (cx + w * 0.18, h - 6),
                         (cx - w * 0.18, h - 6), (cx - w * 0.32, pivot - 10)], smooth=False),
            C["button_blue"], lw=lw, shade=0.15, shine=0)
    d.paint(ctx, d.circle(cx, pivot, w * 0.22), C["yellow"], lw=lw, shade=0, shine=0)


def lamp(ctx, w, h, colour="red", on=False, **_):
    lw = 3
    base = C[colour] if on else darker(lighter(C[colour], 0.2), 0.35)
    if on:
        d.glow(ctx, w / 2, h / 2, min(w, h) / 2, C[colour], 0.7)
    d.paint(ctx, d.circle(w / 2, h / 2, min(w, h) / 2 - 4), base, lw=lw, shade=0.2,
            shine=0.6 if on else 0.25)


def knob(ctx, w, h, **_):
    lw = 4
    cx, cy = w / 2, h / 2
    r = min(w, h) / 2 - 4
    d.paint(ctx, d.star(cx, cy, r, r * 0.86, n=10, smooth=True), C["steel"], lw=lw, shade=0.25)
    d.paint(ctx, d.circle(cx, cy, r * 0.62), C["white"], lw=lw, shade=0.15)
    d.paint(ctx, d.rrect(cx - r * 0.12, cy - r * 0.78, r * 0.24, r * 0.6, r * 0.1), C["red"], lw=3,
            shade=0, shine=0)


def category_tab(ctx, w, h, item="star", colour="button_purple", **_):
    from .sweets import draw_item  # local import: tabs show a decoration item

    lw = d.std_lw(w, h)
    base = C[colour]
    d.paint(ctx, d.rrect(lw, lw + 6, w - 2 * lw, h - 2 * lw - 6, h * 0.3), darker(base, 0.25), lw=lw,
            shade=0, shine=0)
    d.paint(ctx, d.rrect(lw, lw, w - 2 * lw, h - 2 * lw - 6, h * 0.3), base, lw=lw, shade=0.2, shine=0.4)
    s = min(w, h) * 0.62
    draw_item(ctx, item, w / 2, (h - 6) / 2, s, 4)


def item_tile(ctx, w, h, item="star", colour="cream", **_):
    from .sweets import draw_item

    lw = 4
    d.paint(ctx, d.rrect(lw, lw, w - 2 * lw, h - 2 * lw, 18), C[colour], lw=lw, shade=0.12, shine=0)
    draw_item(ctx, item, w / 2, h / 2, min(w, h) * 0.72, 4)

"""Full-screen backgrounds and landscape pieces: the kitchen, the menu, the level map."""
import math

import cairo

from .. import draw as d
from ..palette import C, darker, lighter, mix


def _sky(ctx, w, h, y1):
    g = cairo.LinearGradient(0, 0, 0, y1)
    for off, c in ((0, C["sky_top"]), (0.7, C["sky"]), (1, C["sky_low"])):
        g.add_color_stop_rgb(off, *c)
    ctx.set_source(g)
    ctx.rectangle(0, 0, w, y1)
    ctx.fill()


def _sun(ctx, cx, cy, r, rays=True):
    if rays:
        ctx.save()
        for i in range(12):
            a = i * math.pi / 6
            d.flat(ctx, d.poly([(cx, cy),
                                (cx + math.cos(a - 0.12) * r * 2.1, cy + math.sin(a - 0.12) * r * 2.1),
                                (cx + math.cos(a + 0.12) * r * 2.1, cy + math.sin(a + 0.12) * r * 2.1)]),
                   C["sun"], 0.35)
        ctx.restore()
    d.glow(ctx, cx, cy, r * 2.0, C["sun"], 0.45)
    d.paint(ctx, d.circle(cx, cy, r), C["sun"], lw=5, shade=0.1)
    d.face(ctx, cx, cy + r * 0.05, r * 0.45, lw=4)


def _hills(ctx, w, base, amp, colour, phase, lw=5, n=3):
    pts = [(-20, base + 400)]
    steps = 24
    for i in range(steps + 1):
        x = -20 + (w + 40) * i / steps
        y = base - amp * (0.5 + 0.5 * math.sin(phase + i * 2 * math.pi * n / steps))
        pts.append((x, y))
    pts.append((w + 20, base + 400))
    d.paint(ctx, d.poly(pts, smooth=True), colour, lw=lw, shade=0.12, shine=0)


def _cloud(ctx, cx, cy, cw, ch, lw=5):
    d.paint(ctx, d.cloud(cx, cy, cw, ch), C["cloud"], lw=lw, shade=0.12, shine=0)


def kitchen_back(ctx, w, h, **_):
    """Sky, sun, hills and a far lake seen through the kitchen window."""
    _sky(ctx, w, h, h)
    _sun(ctx, 600, 110, 48)
    _cloud(ctx, 170, 95, 170, 70)
    _cloud(ctx, 420, 170, 120, 52)
    _hills(ctx, w, 300, 60, C["hill"], 0.4, n=2)
    _hills(ctx, w, 320, 40, C["grass"], 2.0, n=3)
    d.flat(ctx, d.rrect(-10, 300, w + 20, 120, 0), C["water"])
    d.flat(ctx, d.rrect(0, 420, w, h - 420, 0), C["grass"])


def kitchen_water(ctx, w, h, frame=1, **_):
    """Ripples of the lake band; three frames shift the little waves."""
    ph = {1: 0.0, 3: 0.33, 4: 0.66}.get(frame, 0.0)
    y0 = 300
    g = cairo.LinearGradient(0, y0, 0, y0 + 100)
    g.add_color_stop_rgb(0, *C["water_light"])
    g.add_color_stop_rgb(1, *C["water"])
    ctx.set_source(g)
    ctx.rectangle(0, y0, w, 100)
    ctx.fill()
    for row in range(4):
        yy = y0 + 14 + row * 22
        for k in range(9):
            x = (k + ph + (row % 2) * 0.5) * (w / 8.0) - 40
            d.line(ctx, [(x, yy), (x + 18, yy - 6), (x + 36, yy)], C["white"], lw=3, alpha=0.8,
                   smooth=True)
    for k in range(5):
        x = ((k * 0.23 + ph * 0.125) % 1.0) * w  # drifts by one eighth per loop
        d.flat(ctx, d.ellipse(x, y0 + 60 + (k % 2) * 20, 30, 4), C["white"], 0.5)


def kitchen_front(ctx, w, h, **_):
    """Warm kitchen wall with a big open window, a shelf, tiles and the work table."""
    lw = 6
    win = (60, -40, w - 120, 434)  # open to the top edge: the birds fly up out of sight
    # wall with the window cut out
    ctx.save()
    ctx.new_path()
    ctx.rectangle(0, 0, w, 620)
    d.rrect(*win, 40)(ctx)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    d.rgba(ctx, C["wall"])
    ctx.fill()
    ctx.restore()
    # soft wallpaper dots
    ctx.save()
    ctx.new_path()
    ctx.rectangle(0, 0, w, 560)
    d.rrect(win[0] - 30, win[1] - 30, win[2] + 60, win[3] + 60, 60)(ctx)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.clip()
    for j in range(12):
        for i in range(9):
            x = i * 96 + (j % 2) * 48
            y = j * 52 + 10
            d.flat(ctx, d.heart(x, y, 8), C["wall_tile"], 0.7)
    ctx.restore()
    # window frame
    d.stroke(ctx, d.rrect(*win, 40), C["white"], lw=26)
    d.stroke(ctx, d.rrect(win[0] - 13, win[1] - 13, win[2] + 26, win[3] + 26, 52), d.OUT, lw=lw)
    d.stroke(ctx, d.rrect(win[0] + 13, win[1] + 13, win[2] - 26, win[3] - 26, 28), d.OUT, lw=4)
    # curtains
    for side in (0, 1):
        x0 = 30 if side == 0 else w - 30
        sgn = 1 if side == 0 else -1
        # Tied back low, below where the page arrows of the chocolate and fruit scenes stand
        # (screen y 236-334 at the sides), so the arrows never hide the ties.
        pts = [(x0 - sgn * 20, 0), (x0 + sgn * 120, 0), (x0 + sgn * 70, 150), (x0 + sgn * 40, 362),
               (x0 + sgn * 70, 420), (x0 - sgn * 30, 420)]
        d.paint(ctx, d.poly(pts, smooth=True), C["pink"], lw=lw, shade=0.25)
        for k in range(3):
            xx = x0 + sgn * (20 + k * 25)
            d.line(ctx, [(xx, 20), (xx - sgn * 6, 200), (xx, 380)], darker(C["pink"], 0.15), lw=3,
                   smooth=True)
        d.paint(ctx, d.rrect(x0 + (-10 if side == 0 else -60), 350, 70, 26, 13), C["yellow"], lw=4)
    # shelf under the window (ingredients stand on it)
    d.paint(ctx, d.rrect(20, 402, w - 40, 26, 10), C["wood"], lw=lw, shade=0.3, shine=0.2)
    for x in (90, w - 90):
        d.paint(ctx, d.poly([(x - 14, 428), (x + 14, 428), (x, 460)]), C["wood_dark"], lw=4, shine=0)
    # tiles between shelf and table
    ctx.save()
    ctx.rectangle(0, 462, w, 110)
    ctx.clip()
    d.flat(ctx, d.rrect(0, 462, w, 110, 0), C["white"])
    for j in range(3):
        for i in range(11):
            x = i * 72 + (j % 2) * 36 - 20
            y = 466 + j * 38
            c = C["mint"] if (i + j) % 2 else C["sky_low"]
            d.paint(ctx, d.rrect(x, y, 66, 32, 8), c, lw=2.5, shade=0.0, shine=0.25,
                    out=darker(c, 0.2))
    ctx.restore()
    # table top and front
    g = cairo.LinearGradient(0, 570, 0, 880)
    g.add_color_stop_rgb(0, *lighter(C["wood_light"], 0.2))
    g.add_color_stop_rgb(1, *C["wood"])
    ctx.set_source(g)
    ctx.rectangle(0, 570, w, 320)
    ctx.fill()
    for k in range(6):
        y = 600 + k * 48
        d.line(ctx, [(0, y), (w * 0.35, y + 4), (w * 0.7, y - 3), (w, y + 2)],
               C["wood_dark"], lw=2, alpha=0.25, smooth=True)
    d.line(ctx, [(-10, 572), (w + 10, 572)], d.OUT, lw=lw)
    d.paint(ctx, d.rrect(-10, 872, w + 20, 30, 8), C["wood_dark"], lw=lw, shade=0.2, shine=0)
    d.paint(ctx, d.rrect(-10, 900, w + 20, 140, 0), C["counter"], lw=lw, shade=0.15, shine=0)
    for i in range(4):
        x = 22 + i * 186
        d.paint(ctx, d.rrect(x, 918, 170, 120, 18), lighter(C["counter"], 0.25), lw=4,
                shade=0.1, shine=0.15)
        d.paint(ctx, d.circle(x + 85, 946, 9), C["yellow"], lw=3, shade=0.1)


def menu_bg(ctx, w, h, **_):
    """Menu sky with a turning sunburst and far candy hills."""
    _sky(ctx, w, h, h)
    cx, cy = w / 2, 470
    for i in range(16):
        a0 = i * math.pi / 8
        pts = [(cx, cy), (cx + math.cos(a0) * 1400, cy + math.sin(a0) * 1400),
               (cx + math.cos(a0 + math.pi / 16) * 1400, cy + math.sin(a0 + math.pi / 16) * 1400)]
        d.flat(ctx, d.poly(pts), C["white"], 0.13)
    d.glow(ctx, cx, cy, 420, C["white"], 0.55)
    _hills(ctx, w, 760, 70, C["pink_light"], 0.3, n=2)
    _hills(ctx, w, 800, 50, C["mint"], 1.8, n=3)
    d.flat(ctx, d.rrect(0, 820, w, h - 820, 0), C["mint"])


def _popsicle(ctx, cx, cy, bw, bh, colour, lw, tilt=0.0, bite=False, drip=None):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(tilt)
    d.paint(ctx, d.rrect(-bw * 0.11, bh * 0.35, bw * 0.22, bh * 0.55, bw * 0.1), C["wood_light"],
            lw=lw, shade=0.15)
    d.paint(ctx, d.rrect(-bw / 2, -bh / 2, bw, bh, bw / 2), colour, lw=lw, shade=0.25, shine=0.4)
    if drip:
        ctx.save()
        d.clip_to(ctx, d.rrect(-bw / 2, -bh / 2, bw, bh, bw / 2))
        d.paint(ctx, d.drip(-bw, bw, -bh, -bh * 0.12, n=4, seed=int(bw + bh)), drip, lw=lw, shade=0.1,
                shine=0.3)
        ctx.restore()
        d.stroke(ctx, d.rrect(-bw / 2, -bh / 2, bw, bh, bw / 2), d.OUT, lw=lw)
    for k in range(3):
        d.flat(ctx, d.rrect(-bw * 0.3 + k * bw * 0.22, -bh * 0.2, bw * 0.08, bh * 0.3, bw * 0.04),
               C["white"], 0.25)
    ctx.restore()


def menu_front(ctx, w, h, **_):
    """Foreground of the menu: grassy candy hills with giant ice lollies."""
    _popsicle(ctx, 70, 760, 110, 190, C["pink"], 6, tilt=-0.25, drip=C["choc"])
    _popsicle(ctx, 700, 740, 110, 200, C["mint"], 6, tilt=0.22, drip=C["pink_light"])
    _hills(ctx, w, 900, 80, C["grass"], 0.9, lw=6, n=2)
    for i, x in enumerate((40, 160, 300, 470, 610, 730)):
        y = 905 + (i % 2) * 40
        for k in range(5):
            a = -math.pi / 2 + (k - 2) * 0.5
            d.paint(ctx, d.ellipse(x + math.cos(a) * 13, y + math.sin(a) * 13, 10, 10),
                    (C["white"], C["yellow"], C["pink_light"])[i % 3], lw=3, shade=0, shine=0)
        d.paint(ctx, d.circle(x, y, 8), C["yellow"] if i % 3 else C["orange"], lw=3, shade=0, shine=0)
    d.flat(ctx, d.rrect(0, 990, w, 40, 0), C["grass_dark"])


def menu_cloud(ctx, w, h, **_):
    # The bumps are round, so a cloud as wide as the canvas is taller than it: measure the
    # cloud and scale it to lie inside the canvas, outline included.
    lw = d.std_lw(w, h)
    shape = d.cloud(0, 0, w, h * 0.8)
    ctx.new_path()
    shape(ctx)
    x0, y0, x1, y1 = ctx.fill_extents()
    ctx.new_path()
    margin = lw + 2
    k = min((w - 2 * margin) / (x1 - x0), (h - 2 * margin) / (y1 - y0))
    ctx.save()
    ctx.translate(w / 2, h / 2)
    ctx.scale(k, k)
    ctx.translate(-(x0 + x1) / 2, -(y0 + y1) / 2)
    _cloud(ctx, 0, 0, w, h * 0.8, lw=lw / k)
    ctx.restore()


def title(ctx, w, h, **_):
    """Game emblem without letters: three ice lollies fanned on a sunny badge over a ribbon."""
    lw = 7
    cx, cy = w / 2, h * 0.47
    d.paint(ctx, d.star(cx, cy, h * 0.45, h * 0.4, n=16, smooth=True), C["yellow"], lw=lw, shade=0.2)
    d.paint(ctx, d.circle(cx, cy, h * 0.34), C["pink_light"], lw=lw, shade=0.15, shine=0.25)
    for dx, dy, tilt, colour, drip in ((-88, 30, -0.38, C["orange"], C["choc"]),
                                       (88, 30, 0.38, C["mint"], C["pink"])):
        _popsicle(ctx, cx + dx, cy + dy, 104, 170, colour, lw, tilt=tilt, drip=drip)
    _popsicle(ctx, cx, cy - 4, 120, 196, C["pink"], lw, drip=C["cream"])
    by = h * 0.86
    for sgn in (-1, 1):
        d.paint(ctx, d.poly([(cx + sgn * w * 0.3, by - 26), (cx + sgn * w * 0.49, by - 36),
                             (cx + sgn * w * 0.43, by + 2), (cx + sgn * w * 0.49, by + 36),
                             (cx + sgn * w * 0.3, by + 30)]), darker(C["red"], 0.15), lw=lw, shine=0)
    d.paint(ctx, d.rrect(cx - w * 0.36, by - 40, w * 0.72, 80, 30), C["red"], lw=lw, shade=0.2)
    for k in range(5):
        d.paint(ctx, d.star(cx + (k - 2) * 62, by, 24, 11), C["yellow"], lw=4, shade=0.1)
    for (sx, sy, r) in ((0.1, 0.16, 20), (0.9, 0.2, 16), (0.88, 0.58, 14), (0.12, 0.56, 12)):
        d.paint(ctx, d.star(w * sx, h * sy, r, r * 0.45, n=4), C["white"], lw=3, shade=0)


def light_rays(ctx, w, h, **_):
    cx, cy = w / 2, h / 2
    r = min(w, h) / 2
    for i in range(12):
        a0 = i * math.pi / 6
        pts = [(cx, cy), (cx + math.cos(a0) * r, cy + math.sin(a0) * r),
               (cx + math.cos(a0 + math.pi / 12) * r, cy + math.sin(a0 + math.pi / 12) * r)]
        ctx.save()
        d.clip_to(ctx, d.circle(cx, cy, r))
        g = cairo.RadialGradient(cx, cy, r * 0.2, cx, cy, r)
        g.add_color_stop_rgba(0, 1, 0.95, 0.6, 0.85)
        g.add_color_stop_rgba(1, 1, 0.95, 0.6, 0.0)
        ctx.set_source(g)
        d.poly(pts)(ctx)
        ctx.fill()
        ctx.restore()
    d.glow(ctx, cx, cy, r * 0.7, C["white"], 0.6)


def bird(ctx, w, h, frame=1, **_):
    """Little round bird; frames move the wing up, level, down."""
    lw = 3
    cx, cy = w * 0.48, h * 0.55
    body = C["yellow"]
    wing_y = {1: -0.55, 2: 0.0, 3: 0.45}.get(frame, 0.0)
    # back wing
    d.paint(ctx, d.ellipse(cx - w * 0.05, cy + wing_y * h * 0.35 - 2, w * 0.2, h * 0.13, -wing_y),
            darker(body, 0.12), lw=lw, shade=0, shine=0)
    d.paint(ctx, d.ellipse(cx, cy, w * 0.3, h * 0.3), body, lw=lw, shade=0.2)
    d.paint(ctx, d.poly([(cx + w * 0.27, cy - 4), (cx + w * 0.45, cy + 2), (cx + w * 0.27, cy + 8)]),
            C["orange"], lw=lw, shade=0, shine=0)
    d.paint(ctx, d.poly([(cx - w * 0.27, cy - 2), (cx - w * 0.46, cy - 10), (cx - w * 0.42, cy + 8)]),
            darker(body, 0.15), lw=lw, shade=0, shine=0)
    d.flat(ctx, d.circle(cx + w * 0.14, cy - h * 0.08, 3.2), d.OUT)
    d.paint(ctx, d.ellipse(cx - w * 0.02, cy + wing_y * h * 0.35, w * 0.18, h * 0.12, wing_y),
            lighter(body, 0.3), lw=lw, shade=0, shine=0)


def level_bg(ctx, w, h, **_):
    """Wide scrolling candy land: sky, hills and a dotted path past the four stops."""
    _sky(ctx, w, h, h)
    _sun(ctx, 1500, 130, 60)
    for (x, y, cw) in ((200, 110, 200), (760, 170, 160), (1160, 90, 220), (1750, 200, 150)):
        _cloud(ctx, x, y, cw, cw * 0.45)
    _hills(ctx, w, 430, 90, C["pink_light"], 0.2, n=5)
    _hills(ctx, w, 520, 70, C["hill"], 1.5, n=6)
    d.flat(ctx, d.rrect(0, 520, w, h - 520, 0), C["grass"])
    _hills(ctx, w, 560, 40, C["grass"], 0.8, n=8)
    # path through the stops (strip coordinates, y down)
    stops = [(238, 436), (649, 735), (1142, 438), (1584, 724)]
    path = [(-40, 620)] + stops + [(w + 40, 560)]
    d.line(ctx, path, C["wood_light"], lw=70, smooth=True)
    d.line(ctx, path, C["wood"], lw=6, smooth=True, alpha=0.0)
    d.line(ctx, path, C["white"], lw=10, smooth=True, dash=[4, 30], alpha=0.9)
    # scattered lollipops and sweets on the grass
    pts = d.rand_points(7, 26, 20, 600, w - 20, h - 30)
    for i, (x, y) in enumerate(pts):
        if any(abs(x - sx) < 170 and abs(y - sy) < 200 for sx, sy in stops):
            continue
        c = (C["pink"], C["yellow"], C["teal"], C["purple"], C["orange"])[i % 5]
        d.paint(ctx, d.rrect(x - 4, y, 8, 46, 4), C["white"], lw=3, shade=0, shine=0)
        d.paint(ctx, d.circle(x, y, 20), c, lw=4, shade=0.2)
        d.stroke(ctx, lambda c2, x=x, y=y: c2.arc(x, y, 10, 0, 5.0), C["white"], lw=4)


def lolly_tree(ctx, w, h, n=1, **_):
    kind = n
    lw = 6
    cx = w / 2
    d.paint(ctx, d.rrect(cx - 22, h * 0.45, 44, h * 0.52, 18), C["wood_dark"], lw=lw, shade=0.2)
    crown = (C["pink"], C["mint"], C["yellow"])[(kind - 1) % 3]
    for (dx, dy, r) in ((-0.22, 0.36, 0.28), (0.22, 0.34, 0.28), (0.0, 0.22, 0.34)):
        d.paint(ctx, d.circle(cx + dx * w, h * dy, r * w), crown, lw=lw, shade=0.2)
    for p in d.rand_points(kind, 7, w * 0.2, h * 0.1, w * 0.8, h * 0.45):
        d.paint(ctx, d.circle(p[0], p[1], 9), C["red"] if kind != 1 else C["white"], lw=3, shade=0)


def dim(ctx, w, h, alpha=0.55, **_):
    d.flat(ctx, d.rrect(0, 0, w, h, 0), (0.1, 0.05, 0.12), alpha)


def veil(ctx, w, h, alpha=0.35, colour="white", **_):
    d.flat(ctx, d.rrect(0, 0, w, h, 0), C[colour], alpha)


def photo_frame(ctx, w, h, **_):
    """Polaroid-like border around the whole screen with sweet corner badges."""
    lw = 6
    ctx.save()
    ctx.new_path()
    ctx.rectangle(0, 0, w, h)
    d.rrect(44, 44, w - 88, h - 150, 26)(ctx)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    d.rgba(ctx, C["paper"])
    ctx.fill()
    ctx.restore()
    d.stroke(ctx, d.rrect(44, 44, w - 88, h - 150, 26), d.OUT, lw=lw)
    d.stroke(ctx, d.rrect(6, 6, w - 12, h - 12, 30), d.OUT, lw=lw)
    for (x, y) in ((44, 44), (w - 44, 44), (44, h - 106), (w - 44, h - 106)):
        d.paint(ctx, d.star(x, y, 34, 15), C["yellow"], lw=4)
    for k in range(5):
        d.paint(ctx, d.heart(w / 2 + (k - 2) * 90, h - 54, 18), (C["pink"], C["red"])[k % 2], lw=4)


def flash(ctx, w, h, **_):
    d.flat(ctx, d.rrect(0, 0, w, h, 0), C["white"], 1.0)

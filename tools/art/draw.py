"""Small drawing library: outlined, softly shaded flat cartoon shapes on cairo.

Coordinates are cairo's (origin top-left, y down). Where the game places a
child at (x, y) inside a parent picture of height h (origin bottom-left), the
drawer uses (x, h - y).
"""
import math

import cairo

from .palette import C, darker, lighter

OUT = C["outline"]


def new(w, h):
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(w), int(h))
    ctx = cairo.Context(surf)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_antialias(cairo.ANTIALIAS_GOOD)
    return surf, ctx


def std_lw(w, h):
    """Outline width for a picture of this size: thick but never heavy."""
    return max(3.0, min(8.0, min(w, h) * 0.035))


def rgba(ctx, c, a=1.0):
    ctx.set_source_rgba(c[0], c[1], c[2], a)


# ---------------------------------------------------------------- path makers
# Each returns a function of ctx that adds a closed path; paint() fills it.


def ellipse(cx, cy, rx, ry, angle=0.0):
    def f(ctx):
        ctx.save()
        ctx.translate(cx, cy)
        ctx.rotate(angle)
        ctx.scale(max(rx, 0.01), max(ry, 0.01))
        ctx.new_sub_path()
        ctx.arc(0, 0, 1, 0, 2 * math.pi)
        ctx.close_path()
        ctx.restore()

    return f


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def rrect(x, y, w, h, r):
    r = max(0.0, min(r, w / 2.0, h / 2.0))

    def f(ctx):
        ctx.new_sub_path()
        ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
        ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
        ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
        ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
        ctx.close_path()

    return f


def poly(pts, smooth=False, closed=True, tension=0.5):
    """Polygon through pts; smooth=True runs a closed Catmull-Rom spline."""
    pts = [tuple(p) for p in pts]

    def f(ctx):
        if not smooth or len(pts) < 3:
            ctx.move_to(*pts[0])
            for p in pts[1:]:
                ctx.line_to(*p)
            if closed:
                ctx.close_path()
            return
        n = len(pts)
        ctx.move_to(*pts[0])
        rng = range(n) if closed else range(n - 1)
        for i in rng:
            p0 = pts[(i - 1) % n] if (closed or i > 0) else pts[i]
            p1 = pts[i]
            p2 = pts[(i + 1) % n]
            p3 = pts[(i + 2) % n] if (closed or i + 2 < n) else p2
            k = tension / 3.0 * 2.0
            c1 = (p1[0] + (p2[0] - p0[0]) * k / 2, p1[1] + (p2[1] - p0[1]) * k / 2)
            c2 = (p2[0] - (p3[0] - p1[0]) * k / 2, p2[1] - (p3[1] - p1[1]) * k / 2)
            ctx.curve_to(c1[0], c1[1], c2[0], c2[1], p2[0], p2[1])
        if closed:
            ctx.close_path()

    return f


def star(cx, cy, r1, r2, n=5, rot=-math.pi / 2, smooth=False):
    pts = []
    for i in range(2 * n):
        r = r1 if i % 2 == 0 else r2
        a = rot + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts, smooth=smooth, tension=0.25)


def heart(cx, cy, s):
    """Heart of width about 2s, centred on (cx, cy)."""

    def f(ctx):
        ctx.move_to(cx, cy + s * 0.95)
        ctx.curve_to(cx - s * 1.35, cy + s * 0.05, cx - s * 0.95, cy - s * 1.05, cx, cy - s * 0.45)
        ctx.curve_to(cx + s * 0.95, cy - s * 1.05, cx + s * 1.35, cy + s * 0.05, cx, cy + s * 0.95)
        ctx.close_path()

    return f


def drop(cx, cy, r):
    """Water drop, point up, round part centred on (cx, cy)."""

    def f(ctx):
        ctx.move_to(cx, cy - r * 2.1)
        ctx.curve_to(cx + r * 0.5, cy - r * 1.2, cx + r, cy - r * 0.6, cx + r, cy)
        ctx.arc(cx, cy, r, 0, math.pi)
        ctx.curve_to(cx - r, cy - r * 0.6, cx - r * 0.5, cy - r * 1.2, cx, cy - r * 2.1)
        ctx.close_path()

    return f


def cloud(cx, cy, w, h):
    """Puffy cloud made of overlapping circles, flat bottom."""
    bumps = [(-0.32, 0.12, 0.26), (-0.12, -0.12, 0.34), (0.16, -0.2, 0.3), (0.34, 0.05, 0.24),
             (0.0, 0.16, 0.3)]

    def f(ctx):
        for bx, by, br in bumps:
            ctx.new_sub_path()
            ctx.arc(cx + bx * w, cy + by * h, br * w * 0.78, 0, 2 * math.pi)
        ctx.new_sub_path()
        ctx.move_to(cx - w * 0.45, cy + h * 0.32)
        ctx.line_to(cx + w * 0.45, cy + h * 0.32)
        ctx.close_path()

    f.is_union = True
    return f


def drip(x0, x1, top, y, n=5, seed=1, dmin=0.3, dmax=1.0):
    """Icing/chocolate shape: covers x0..x1 from top down to y, with n round drips below y."""
    vals = rand_vals(seed, n)
    span = (x1 - x0) / n
    r = span * 0.3

    def f(ctx):
        ctx.move_to(x0, top)
        ctx.line_to(x1, top)
        ctx.line_to(x1, y)
        for i in range(n):
            xc = x1 - span * (i + 0.5)
            depth = span * (dmin + (dmax - dmin) * vals[i])
            ctx.line_to(xc + r, y)
            ctx.line_to(xc + r, y + depth)
            ctx.arc(xc, y + depth, r, 0, math.pi)
            ctx.line_to(xc - r, y)
        ctx.line_to(x0, y)
        ctx.close_path()

    return f


def snowflake(ctx, cx, cy, r, colour=None, lw=4.0, outline=True):
    """Six-armed snowflake with little side twigs (an outline underneath keeps it readable)."""
    arms = []
    for k in range(6):
        a = k * math.pi / 3 - math.pi / 2
        ex, ey = cx + math.cos(a) * r, cy + math.sin(a) * r
        arms.append([(cx, cy), (ex, ey)])
        for t, side in ((0.55, 1), (0.55, -1)):
            bx, by = cx + math.cos(a) * r * t, cy + math.sin(a) * r * t
            b = a + side * 0.7
            arms.append([(bx, by), (bx + math.cos(b) * r * 0.32, by + math.sin(b) * r * 0.32)])
    if outline:
        for seg in arms:
            line(ctx, seg, OUT, lw=lw * 2.2)
    for seg in arms:
        line(ctx, seg, colour or C["white"], lw=lw)


def union(*fs):
    def f(ctx):
        for g in fs:
            g(ctx)

    f.is_union = True
    return f


# ---------------------------------------------------------------- painting


def _extents(ctx):
    x0, y0, x1, y1 = ctx.fill_extents()
    return x0, y0, max(x1, x0 + 1), max(y1, y0 + 1)


def paint(ctx, pathf, fill, lw=4.0, outline=True, shade=0.22, shine=0.35, alpha=1.0,
          out=None, winding=True, grad=None, merge=None):
    """Fill pathf with fill, shade its lower part, add a glossy spot, outline it.

    merge: the path is made of overlapping pieces (a union); outline only its silhouette by
    stroking it twice as wide underneath the fill. Chosen automatically for union() paths.
    """
    if merge is None:
        merge = getattr(pathf, "is_union", False)
    if merge and alpha < 1.0:
        # draw opaque, then fade the whole shape, so the hidden outline never shows through
        ctx.save()
        ctx.push_group()
        paint(ctx, pathf, fill, lw, outline, shade, shine, 1.0, out, winding, grad, merge)
        ctx.pop_group_to_source()
        ctx.paint_with_alpha(alpha)
        ctx.restore()
        return
    ctx.save()
    ctx.new_path()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING if winding else cairo.FILL_RULE_EVEN_ODD)
    pathf(ctx)
    path = ctx.copy_path()
    x0, y0, x1, y1 = _extents(ctx)
    w, h = x1 - x0, y1 - y0
    if merge and outline and lw > 0:
        rgba(ctx, out or OUT, alpha)
        ctx.set_line_width(lw * 2)
        ctx.stroke_preserve()
        outline = False
    if grad is not None:
        g = cairo.LinearGradient(0, y0, 0, y1)
        for off, c in grad:
            g.add_color_stop_rgba(off, c[0], c[1], c[2], alpha)
        ctx.set_source(g)
    else:
        rgba(ctx, fill, alpha)
    ctx.fill_preserve()
    if shade or shine:
        ctx.save()
        ctx.clip()
        if shade:
            g = cairo.LinearGradient(0, y0, 0, y1)
            d = darker(fill, 0.45)
            g.add_color_stop_rgba(0.0, d[0], d[1], d[2], 0.0)
            g.add_color_stop_rgba(0.55, d[0], d[1], d[2], 0.0)
            g.add_color_stop_rgba(1.0, d[0], d[1], d[2], shade * alpha)
            ctx.set_source(g)
            ctx.paint()
        if shine:
            ctx.save()
            ctx.translate(x0 + w * 0.3, y0 + h * 0.24)
            ctx.rotate(-0.5)
            ctx.scale(max(w * 0.16, 1), max(h * 0.075, 1))
            ctx.arc(0, 0, 1, 0, 2 * math.pi)
            ctx.restore()
            ctx.set_source_rgba(1, 1, 1, shine * alpha)
            ctx.fill()
        ctx.restore()
    else:
        ctx.new_path()
    if outline and lw > 0:
        ctx.new_path()
        ctx.append_path(path)
        rgba(ctx, out or OUT, alpha)
        ctx.set_line_width(lw)
        ctx.stroke()
    ctx.restore()


def flat(ctx, pathf, fill, alpha=1.0):
    ctx.save()
    ctx.new_path()
    pathf(ctx)
    rgba(ctx, fill, alpha)
    ctx.fill()
    ctx.restore()


def stroke(ctx, pathf, colour=None, lw=4.0, alpha=1.0, dash=None):
    if getattr(pathf, "is_union", False) and not dash:
        # silhouette only: a double-width stroke with the shape itself cut out of it
        ctx.save()
        ctx.push_group()
        ctx.new_path()
        pathf(ctx)
        rgba(ctx, colour or OUT, 1.0)
        ctx.set_line_width(lw * 2)
        ctx.stroke_preserve()
        ctx.set_operator(cairo.OPERATOR_CLEAR)
        ctx.fill()
        ctx.pop_group_to_source()
        ctx.paint_with_alpha(alpha)
        ctx.restore()
        return
    ctx.save()
    ctx.new_path()
    pathf(ctx)
    rgba(ctx, colour or OUT, alpha)
    ctx.set_line_width(lw)
    if dash:
        ctx.set_dash(dash)
    ctx.stroke()
    ctx.restore()


def line(ctx, pts, colour=None, lw=4.0, alpha=1.0, smooth=False, dash=None):
    stroke(ctx, poly(pts, smooth=smooth, closed=False), colour, lw, alpha, dash)


def soft_shadow(ctx, cx, cy, rx, ry, alpha=0.22):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(max(rx, 1), max(ry, 1))
    g = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
    s = C["shadow"]
    g.add_color_stop_rgba(0, s[0], s[1], s[2], alpha)
    g.add_color_stop_rgba(0.7, s[0], s[1], s[2], alpha * 0.7)
    g.add_color_stop_rgba(1, s[0], s[1], s[2], 0)
    ctx.set_source(g)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.fill()
    ctx.restore()


def glow(ctx, cx, cy, r, colour, alpha=0.6):
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, r)
    g.add_color_stop_rgba(0, colour[0], colour[1], colour[2], alpha)
    g.add_color_stop_rgba(1, colour[0], colour[1], colour[2], 0)
    ctx.save()
    ctx.set_source(g)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.fill()
    ctx.restore()


def clip_to(ctx, pathf):
    ctx.new_path()
    pathf(ctx)
    ctx.clip()


def dots_in(ctx, pathf, pts, r, colour, alpha=1.0):
    """Small dots (seeds, sprinkles) clipped to a shape."""
    ctx.save()
    clip_to(ctx, pathf)
    rgba(ctx, colour, alpha)
    for p in pts:
        ctx.new_sub_path()
        ctx.arc(p[0], p[1], r, 0, 2 * math.pi)
    ctx.fill()
    ctx.restore()


def face(ctx, cx, cy, s, lw=3.0, smile=True):
    """A tiny happy face: two eyes and a smile (used sparingly, for charm)."""
    rgba(ctx, OUT)
    for dx in (-0.5, 0.5):
        ctx.new_path()
        ctx.arc(cx + dx * s, cy, s * 0.16, 0, 2 * math.pi)
        ctx.fill()
        ctx.new_path()
        ctx.arc(cx + dx * s - s * 0.05, cy - s * 0.06, s * 0.05, 0, 2 * math.pi)
        ctx.set_source_rgba(1, 1, 1, 1)
        ctx.fill()
        rgba(ctx, OUT)
    if smile:
        ctx.new_path()
        ctx.arc(cx, cy + s * 0.1, s * 0.35, 0.15 * math.pi, 0.85 * math.pi)
        ctx.set_line_width(lw)
        ctx.stroke()
    pk = C["pink"]
    for dx in (-0.85, 0.85):
        ctx.new_path()
        ctx.arc(cx + dx * s, cy + s * 0.3, s * 0.17, 0, 2 * math.pi)
        ctx.set_source_rgba(pk[0], pk[1], pk[2], 0.55)
        ctx.fill()


def rand_points(seed, n, x0, y0, x1, y1):
    """Deterministic scatter (a tiny LCG, so pictures never change between runs)."""
    s = (seed * 2654435761 + 12345) & 0xFFFFFFFF
    pts = []
    for _ in range(n):
        s = (s * 1103515245 + 12345) & 0x7FFFFFFF
        u = (s % 10007) / 10007.0
        s = (s * 1103515245 + 12345) & 0x7FFFFFFF
        v = (s % 10009) / 10009.0
        pts.append((x0 + (x1 - x0) * u, y0 + (y1 - y0) * v))
    return pts


def rand_vals(seed, n):
    s = (seed * 2246822519 + 977) & 0xFFFFFFFF
    out = []
    for _ in range(n):
        s = (s * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((s % 10007) / 10007.0)
    return out


__all__ = [
    "new", "std_lw", "rgba", "ellipse", "circle", "rrect", "poly", "star", "heart", "drop",
    "cloud", "union", "paint", "flat", "stroke", "line", "soft_shadow", "glow", "clip_to",
    "dots_in", "face", "rand_points", "rand_vals", "lighter", "darker", "OUT",
]


def swirl(ctx, cx, cy, rx, ry, phase, ring_step, sweep, alpha):
    """Four white arcs turning about (cx, cy): a liquid being stirred."""
    for k in range(4):
        ctx.save()
        ctx.translate(cx, cy)
        ctx.scale(rx, ry)
        ctx.new_path()
        ctx.arc(0, 0, 0.3 + ring_step * k, phase + k, phase + k + sweep)
        ctx.restore()
        ctx.set_source_rgba(1, 1, 1, alpha)
        ctx.set_line_width(5)
        ctx.stroke()


def bowl_front_path(ctx, cx, cy, rx, ry, bottom, side_drop, taper):
    """The front of a round bowl: the near half of its rim ellipse, then down its sides to a
    rounded bottom at y = bottom. The path is left open for the caller to fill or clip."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    ctx.arc_negative(0, 0, 1, math.pi, 0)
    ctx.restore()
    ctx.curve_to(cx + rx, cy + side_drop, cx + rx * taper, bottom, cx, bottom)
    ctx.curve_to(cx - rx * taper, bottom, cx - rx, cy + side_drop, cx - rx, cy)
    ctx.close_path()

#!/usr/bin/python3
"""Checks of what the generated pictures look like, on a built asset folder.

    tools/check_pictures.py DIR

- No picture's shape touches the edge of its canvas (it would show cut flat there), except the
  pictures of EDGE_EXCEPTIONS, which fill the screen or are meant to run on past their edge.
- Level one's frozen candy, seen through its mould cover as the freezer shows it, keeps the
  colour of the mixture that was poured (its mean colour within FROZEN_MAX_DISTANCE of it).
Prints one line per problem; exit status 1 when there is any.
"""
import argparse
import os
import sys

import cairo

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tools.art import catalog  # noqa: E402

# A pixel on the outermost row or column at least this opaque counts as the shape touching it
# (a shape that only comes close leaves a faint anti-aliased fringe at most).
EDGE_ALPHA = 32

# name or prefix (ending in "*") -> why the picture may touch its edges
EDGE_EXCEPTIONS = {
    "V1_bg": "the kitchen in front: fills the screen",
    "V1_bg_back": "the sky behind the window: fills the screen",
    "V1_bg_water*": "the lake's ripples run across the whole window",
    "ms_bg": "title screen background: fills the screen",
    "ms_front": "title screen hills: run off the screen's sides and bottom",
    "ls_bg": "level map: fills the screen and scrolls",
    "blackbg": "dimming layer: fills the screen",
    "blank": "veil: fills the screen",
    "flash": "camera flash: fills the screen",
    "frame": "photo frame: the screen's border",
}

FROZEN_MAX_DISTANCE = 45.0


def excepted(name):
    for pattern in EDGE_EXCEPTIONS:
        if pattern == name or (pattern.endswith("*") and name.startswith(pattern[:-1])):
            return True
    return False


def load(folder, name):
    s = cairo.ImageSurface.create_from_png(os.path.join(folder, name + ".png"))
    s.flush()
    return s


def touched_edges(surface, threshold=EDGE_ALPHA):
    """{side: opaque pixels on it} for the sides the picture's shape touches."""
    w, h, stride = surface.get_width(), surface.get_height(), surface.get_stride()
    data = surface.get_data()

    def alpha(x, y):
        return data[y * stride + x * 4 + 3]  # ARGB32 in memory order B, G, R, A

    sides = {"top": [(x, 0) for x in range(w)], "bottom": [(x, h - 1) for x in range(w)],
             "left": [(0, y) for y in range(h)], "right": [(w - 1, y) for y in range(h)]}
    out = {}
    for side, points in sides.items():
        n = sum(1 for x, y in points if alpha(x, y) >= threshold)
        if n:
            out[side] = n
    return out


def check_edges(folder, names):
    problems = []
    for name in names:
        if excepted(name) or not os.path.exists(os.path.join(folder, name + ".png")):
            continue
        sides = touched_edges(load(folder, name))
        if sides:
            where = ", ".join(f"{k} ({v} px)" for k, v in sides.items())
            problems.append(f"{name}.png: its shape touches the canvas edge: {where}")
    return problems


def mean_colour(surface, mask=None):
    """Mean straight RGB over the pixels that are opaque in surface (and in mask, if given)."""
    w, h, stride = surface.get_width(), surface.get_height(), surface.get_stride()
    data, m = surface.get_data(), (mask or surface).get_data()
    acc, n = [0, 0, 0], 0
    for y in range(h):
        row = y * stride
        for x in range(w):
            i = row + x * 4
            if data[i + 3] == 255 and m[i + 3] == 255:
                acc[0] += data[i + 2]
                acc[1] += data[i + 1]
                acc[2] += data[i]
                n += 1
    return [a / max(1, n) for a in acc]


def over(bottom, top):
    """top drawn over bottom (same size), as the game draws a child at its parent's centre."""
    out = cairo.ImageSurface(cairo.FORMAT_ARGB32, bottom.get_width(), bottom.get_height())
    ctx = cairo.Context(out)
    ctx.set_source_surface(bottom)
    ctx.paint()
    ctx.set_source_surface(top)
    ctx.paint()
    out.flush()
    return out


def frozen_colour(folder, shape):
    """(mean colour of the frozen candy under its cover, mean colour of the poured mixture)."""
    frozen = load(folder, f"V1_S_{shape}_3")
    seen = over(frozen, load(folder, f"V1_S_{shape}_1"))
    return mean_colour(seen, frozen), mean_colour(load(folder, f"V1_S_{shape}_2"))


def check_frozen(folder):
    problems = []
    for shape in (1, 2, 3):
        seen, poured = frozen_colour(folder, shape)
        dist = sum((a - b) ** 2 for a, b in zip(seen, poured)) ** 0.5
        if dist > FROZEN_MAX_DISTANCE:
            problems.append(f"V1_S_{shape}_3.png under V1_S_{shape}_1.png looks "
                            f"{tuple(round(v) for v in seen)}, the poured mix "
                            f"{tuple(round(v) for v in poured)} (distance {dist:.0f} > "
                            f"{FROZEN_MAX_DISTANCE:.0f})")
    return problems


def main(argv=None):
    ap = argparse.ArgumentParser(description="Check how the generated pictures look.")
    ap.add_argument("folder")
    args = ap.parse_args(argv)
    names = catalog.manifest_pictures(catalog.MANIFEST_PATH)
    problems = check_edges(args.folder, names) + check_frozen(args.folder)
    for p in problems:
        print(p)
    print(f"check_pictures: {len(names)} pictures, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

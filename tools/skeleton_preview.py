#!/usr/bin/python3
"""Draw poses of the loading skeleton for review, by the rules of assets/skeleton/README.md.

    tools/skeleton_preview.py ASSET_DIR OUT.png [TIME ...]

Draws the skeleton at each time (default 0, 0.3, 0.55, 0.85, 1.05 s) side by
side, at quarter size, each on the 768 x 1024 screen.
"""

import json
import math
import os
import sys

import cairo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_assets  # noqa: E402


def _bezier(curve, x):
    cx1, cy1, cx2, cy2 = curve
    lo, hi = 0.0, 1.0
    for _ in range(40):  # solve x(s) = x by bisection, x(s) is monotonic for 0 <= cx <= 1
        s = (lo + hi) / 2
        bx = 3 * (1 - s) ** 2 * s * cx1 + 3 * (1 - s) * s * s * cx2 + s ** 3
        lo, hi = (s, hi) if bx < x else (lo, s)
    s = (lo + hi) / 2
    return 3 * (1 - s) ** 2 * s * cy1 + 3 * (1 - s) * s * s * cy2 + s ** 3


def sample(keys, t, fields):
    """Values of `fields` at time t from a timeline's keys."""
    if t <= keys[0]["time"]:
        return [keys[0][f] for f in fields]
    for a, b in zip(keys, keys[1:]):
        if a["time"] <= t < b["time"]:
            curve = a.get("curve")
            if curve == "stepped":
                return [a[f] for f in fields]
            u = (t - a["time"]) / (b["time"] - a["time"])
            if isinstance(curve, list):
                u = _bezier(curve, u)
            return [a[f] + (b[f] - a[f]) * u for f in fields]
    return [keys[-1][f] for f in fields]


def _rgba(hexcode):
    return [int(hexcode[i:i + 2], 16) / 255 for i in range(0, 8, 2)]


def pose(doc, t):
    anim = doc["animations"]["animation"]
    world, slots_state = {}, {}
    for b in doc["bones"]:
        x, y = b.get("x", 0), b.get("y", 0)
        rot, sx, sy = b.get("rotation", 0), b.get("scaleX", 1), b.get("scaleY", 1)
        tl = anim.get("bones", {}).get(b["name"], {})
        if "rotate" in tl:
            rot += sample(tl["rotate"], t, ["angle"])[0]
        if "translate" in tl:
            dx, dy = sample(tl["translate"], t, ["x", "y"])
            x, y = x + dx, y + dy
        if "scale" in tl:
            fx, fy = sample(tl["scale"], t, ["x", "y"])
            sx, sy = sx * fx, sy * fy
        m = cairo.Matrix()
        m.translate(x, y)
        m.rotate(math.radians(rot))
        m.scale(sx, sy)
        parent = world.get(b.get("parent"))
        world[b["name"]] = m.multiply(parent) if parent is not None else m
    for s in doc["slots"]:
        att, color = s.get("attachment"), _rgba(s.get("color", "ffffffff"))
        tl = anim.get("slots", {}).get(s["name"], {})
        if "attachment" in tl:
            for k in tl["attachment"]:
                if k["time"] <= t:
                    att = k["name"]
        if "color" in tl:
            keys = [dict(time=k["time"], curve=k.get("curve"),
                         **dict(zip("rgba", _rgba(k["color"])))) for k in tl["color"]]
            color = sample(keys, t, list("rgba"))
        slots_state[s["name"]] = (att, color)
    return world, slots_state


def draw(ctx, doc, folder, t):
    page_name, _, regions = check_assets.read_atlas(os.path.join(folder, "skeleton.atlas"))
    page = cairo.ImageSurface.create_from_png(os.path.join(folder, page_name))
    skin = doc["skins"]["default"]
    world, state = pose(doc, t)
    for s in doc["slots"]:
        att, color = state[s["name"]]
        if att is None:
            continue
        a = skin[s["name"]][att]
        r = regions[a.get("name", att)]
        rx, ry = (int(v) for v in r["xy"].split(","))
        rw, rh = (int(v) for v in r["size"].split(","))
        ctx.save()
        m = cairo.Matrix()
        m.translate(a.get("x", 0), a.get("y", 0))
        m.rotate(math.radians(a.get("rotation", 0)))
        m.scale(a["width"] / rw, a["height"] / rh)
        ctx.transform(m.multiply(world[s["bone"]]))
        ctx.scale(1, -1)  # the region's rows run downwards
        ctx.translate(-rw / 2, -rh / 2)
        ctx.rectangle(0, 0, rw, rh)
        ctx.clip()
        ctx.set_source_surface(page, -rx, -ry)
        ctx.paint_with_alpha(color[3])
        ctx.restore()


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, out = sys.argv[1], sys.argv[2]
    times = [float(v) for v in sys.argv[3:]] or [0, 0.3, 0.55, 0.85, 1.05]
    with open(os.path.join(folder, "skeleton.json")) as f:
        doc = json.load(f)
    scale = 0.25
    sheet = cairo.ImageSurface(cairo.FORMAT_RGB24, int(768 * scale) * len(times), int(1024 * scale))
    ctx = cairo.Context(sheet)
    for i, t in enumerate(times):
        ctx.save()
        ctx.translate(i * 768 * scale, 1024 * scale)
        ctx.scale(scale, -scale)  # y up, as the skeleton
        ctx.rectangle(0, 0, 768, 1024)
        ctx.clip()
        draw(ctx, doc, folder, t)
        ctx.restore()
    sheet.write_to_png(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())

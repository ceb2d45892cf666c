"""Particle definition files (particle-designer property lists) and their textures, as data.

EFFECTS maps every .plist of the manifest to a list of parameter layers that
are merged over DEFAULTS, left to right: a base look (STREAM, BURST, ...),
then the effect's own values. Colours come from the palettes below, so a
flavour or fruit has one colour across all of its effects.

A texture is either named ("texture": a PNG of TEXTURES, written next to the
plist) or embedded ("embed": a TEXTURES entry, stored as base64 of the
gzip-compressed PNG in textureImageData; textureFileName is then empty).
"""

import base64
import gzip
import io
import math
import os
from xml.sax.saxutils import escape

import cairo

GL_ONE = 1
GL_SRC_ALPHA = 770
GL_ONE_MINUS_SRC_ALPHA = 771

# --- textures ---------------------------------------------------------------------------


def _soft(ctx, s):
    g = cairo.RadialGradient(s / 2, s / 2, 0, s / 2, s / 2, s / 2)
    g.add_color_stop_rgba(0, 1, 1, 1, 1)
    g.add_color_stop_rgba(0.5, 1, 1, 1, 0.6)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.set_source(g)
    ctx.paint()


def _dot(ctx, s):
    g = cairo.RadialGradient(s / 2, s / 2, 0, s / 2, s / 2, s / 2)
    g.add_color_stop_rgba(0, 1, 1, 1, 1)
    g.add_color_stop_rgba(0.75, 1, 1, 1, 1)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.set_source(g)
    ctx.arc(s / 2, s / 2, s / 2, 0, 2 * math.pi)
    ctx.fill()


def _star(ctx, s):
    c = s / 2
    _glow = cairo.RadialGradient(c, c, 0, c, c, c * 0.6)
    _glow.add_color_stop_rgba(0, 1, 1, 1, 0.9)
    _glow.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.set_source(_glow)
    ctx.paint()
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.move_to(c, 0)
    for i in range(1, 8):
        r = c if i % 2 == 0 else c * 0.18
        a = -math.pi / 2 + i * math.pi / 4
        ctx.line_to(c + r * math.cos(a), c + r * math.sin(a))
    ctx.close_path()
    ctx.fill()


def _cloud(ctx, s):
    for x, y, r in [(0.32, 0.58, 0.22), (0.5, 0.45, 0.28), (0.7, 0.58, 0.2), (0.5, 0.64, 0.22)]:
        g = cairo.RadialGradient(x * s, y * s, 0, x * s, y * s, r * s)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.9)
        g.add_color_stop_rgba(0.8, 1, 1, 1, 0.8)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.set_source(g)
        ctx.arc(x * s, y * s, r * s, 0, 2 * math.pi)
        ctx.fill()


def _drop(ctx, s):
    c = s / 2
    ctx.move_to(c, s * 0.05)
    ctx.curve_to(c + s * 0.1, s * 0.35, c + s * 0.38, s * 0.5, c + s * 0.3, s * 0.72)
    ctx.curve_to(c + s * 0.2, s * 0.98, c - s * 0.2, s * 0.98, c - s * 0.3, s * 0.72)
    ctx.curve_to(c - s * 0.38, s * 0.5, c - s * 0.1, s * 0.35, c, s * 0.05)
    ctx.set_source_rgba(1, 1, 1, 0.95)
    ctx.fill()
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.arc(c - s * 0.1, s * 0.68, s * 0.07, 0, 2 * math.pi)
    ctx.fill()


def _flake(ctx, s):
    c = s / 2
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.set_line_width(s * 0.08)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for i in range(6):
        a = i * math.pi / 3
        ex, ey = c + c * 0.85 * math.cos(a), c + c * 0.85 * math.sin(a)
        ctx.move_to(c, c)
        ctx.line_to(ex, ey)
        for side in (-1, 1):
            bx, by = c + c * 0.5 * math.cos(a), c + c * 0.5 * math.sin(a)
            ctx.move_to(bx, by)
            ctx.line_to(bx + c * 0.25 * math.cos(a + side * 0.8), by + c * 0.25 * math.sin(a + side * 0.8))
    ctx.stroke()


def _chunk(ctx, s):
    m = s * 0.12
    r = s * 0.2
    w = s - 2 * m
    ctx.new_sub_path()
    for i, (x, y) in enumerate([(m + w - r, m + r), (m + w - r, m + w - r), (m + r, m + w - r), (m + r, m + r)]):
        ctx.arc(x, y, r, (i - 1) * math.pi / 2, i * math.pi / 2)
    ctx.close_path()
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.fill_preserve()
    ctx.set_source_rgba(0.8, 0.8, 0.8, 1)
    ctx.set_line_width(s * 0.06)
    ctx.stroke()


def _heart(ctx, s):
    c = s / 2
    ctx.move_to(c, s * 0.88)
    ctx.curve_to(s * 0.05, s * 0.5, s * 0.1, s * 0.08, c, s * 0.3)
    ctx.curve_to(s * 0.9, s * 0.08, s * 0.95, s * 0.5, c, s * 0.88)
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.fill()


TEXTURES = {
    "particle_dot.png": (_dot, 32),
    "particle_soft.png": (_soft, 64),
    "particle_star.png": (_star, 64),
    "particle_cloud.png": (_cloud, 128),
    "particle_drop.png": (_drop, 32),
    "particle_flake.png": (_flake, 32),
    "particle_chunk.png": (_chunk, 32),
    "particle_heart.png": (_heart, 32),
}


def texture_png(name):
    draw, size = TEXTURES[name]
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    ctx = cairo.Context(surface)
    draw(ctx, size)
    out = io.BytesIO()
    surface.write_to_png(out)
    return out.getvalue()


# --- palettes -----------------------------------------------------------------------------

def rgb(hexcode):
    return tuple(int(hexcode[i:i + 2], 16) / 255 for i in (0, 2, 4))


FLAVOUR = {  # juice flavours of the fruit bowl, 1 to 8
    1: rgb("e8283c"), 2: rgb("ff8a1c"), 3: rgb("8e3bb8"), 4: rgb("ffe13a"),
    5: rgb("7cc242"), 6: rgb("3d62d6"), 7: rgb("ff6f91"), 8: rgb("ffb72b"),
}
FRUIT = {  # fruits of fruit cutting, the blender, mould filling and the cream machine, 1 to 6
    1: rgb("e8283c"), 2: rgb("ff8a1c"), 3: rgb("7cc242"), 4: rgb("ff4f5e"),
    5: rgb("ffe066"), 6: rgb("d6e86a"),
}
APPLE = rgb("e9efa0")
CARROT = rgb("ff7a1a")
WHITE = (1.0, 1.0, 1.0)
MILK = rgb("fbfaf2")
CREAM = rgb("fff1c9")
VANILLA = rgb("f3d98c")
ICE = rgb("bfe9ff")
WATER = rgb("6ec6ff")

# --- parameter sets ---------------------------------------------------------------------

DEFAULTS = dict(
    maxParticles=60, duration=-1.0, emitterType=0,
    particleLifespan=1.0, particleLifespanVariance=0.2,
    angle=90.0, angleVariance=10.0, speed=100.0, speedVariance=20.0,
    gravityx=0.0, gravityy=0.0,
    radialAcceleration=0.0, radialAccelVariance=0.0,
    tangentialAcceleration=0.0, tangentialAccelVariance=0.0,
    startParticleSize=24.0, startParticleSizeVariance=6.0,
    finishParticleSize=16.0, finishParticleSizeVariance=4.0,
    rotationStart=0.0, rotationStartVariance=0.0, rotationEnd=0.0, rotationEndVariance=0.0,
    color=WHITE, alpha=1.0, colorVar=0.05, finishColor=None, finishAlpha=0.0,
    maxRadius=100.0, maxRadiusVariance=0.0, minRadius=0.0,
    rotatePerSecond=0.0, rotatePerSecondVariance=0.0,
    sourcePositionVariancex=4.0, sourcePositionVariancey=4.0,
    blendFuncSource=GL_SRC_ALPHA, blendFuncDestination=GL_ONE_MINUS_SRC_ALPHA,
    texture="particle_dot.png",
)

# A liquid stream pouring down from a spout, while the container is tipped.
STREAM = dict(maxParticles=120, duration=2.0, particleLifespan=0.55, particleLifespanVariance=0.1,
              angle=270.0, angleVariance=6.0, speed=120.0, speedVariance=30.0, gravityy=-700.0,
              startParticleSize=22.0, finishParticleSize=14.0, alpha=0.9, finishAlpha=0.6,
              sourcePositionVariancex=5.0, sourcePositionVariancey=2.0, texture="particle_drop.png")
# Pieces tumbling down out of a tipped bowl or off a board.
PIECES = dict(maxParticles=40, duration=2.0, particleLifespan=0.9, particleLifespanVariance=0.2,
              angle=265.0, angleVariance=15.0, speed=90.0, speedVariance=40.0, gravityy=-600.0,
              startParticleSize=26.0, startParticleSizeVariance=8.0, finishParticleSize=22.0,
              rotationStart=0.0, rotationStartVariance=180.0, rotationEnd=360.0,
              rotationEndVariance=180.0, finishAlpha=1.0, sourcePositionVariancex=40.0,
              sourcePositionVariancey=10.0, texture="particle_chunk.png")
# Fine grains (sugar) trickling down.
GRAINS = dict(maxParticles=150, duration=2.0, particleLifespan=0.6, angle=265.0, angleVariance=12.0,
              speed=60.0, gravityy=-650.0, startParticleSize=7.0, startParticleSizeVariance=3.0,
              finishParticleSize=6.0, finishAlpha=0.9, sourcePositionVariancex=14.0,
              texture="particle_dot.png")
# A celebration burst of sparkles that fades out by itself.
BURST = dict(maxParticles=80, duration=0.25, particleLifespan=0.9, particleLifespanVariance=0.3,
             angle=90.0, angleVariance=180.0, speed=260.0, speedVariance=90.0, gravityy=-250.0,
             radialAcceleration=-120.0, startParticleSize=34.0, startParticleSizeVariance=12.0,
             finishParticleSize=8.0, rotationStartVariance=90.0, rotationEnd=180.0,
             rotationEndVariance=90.0, colorVar=0.5, alpha=1.0, finishAlpha=0.0,
             blendFuncSource=GL_SRC_ALPHA, blendFuncDestination=GL_ONE,
             texture="particle_star.png")


def pour(colour, **kw):
    return [STREAM, dict(color=colour, **kw)]


def pieces(colour, **kw):
    return [PIECES, dict(color=colour, **kw)]


EFFECTS = {
    # celebrations
    "Level_Comp.plist": [BURST, dict(color=rgb("ffe680"))],
    "FullPartical.plist": [BURST, dict(
        emitterType=1, maxParticles=90, duration=0.4, particleLifespan=1.3, maxRadius=320.0,
        maxRadiusVariance=60.0, minRadius=10.0, rotatePerSecond=120.0, rotatePerSecondVariance=40.0,
        color=rgb("ff8fc8"), colorVar=0.45, startParticleSize=40.0, texture="particle_heart.png")],
    "done.plist": [BURST, dict(
        maxParticles=160, duration=0.8, particleLifespan=2.0, angle=90.0, angleVariance=50.0,
        speed=420.0, speedVariance=140.0, gravityy=-600.0, radialAcceleration=0.0,
        sourcePositionVariancex=300.0, sourcePositionVariancey=60.0, color=rgb("ff7bb0"),
        colorVar=0.6, startParticleSize=26.0, finishParticleSize=20.0, finishAlpha=0.3,
        blendFuncDestination=GL_ONE_MINUS_SRC_ALPHA, texture="particle_chunk.png")],
    # air and weather
    "ls_Cloud.plist": [dict(
        maxParticles=16, particleLifespan=12.0, particleLifespanVariance=3.0, angle=180.0,
        angleVariance=8.0, speed=25.0, speedVariance=8.0, gravityy=-4.0,
        startParticleSize=220.0, startParticleSizeVariance=60.0, finishParticleSize=250.0,
        finishParticleSizeVariance=60.0, alpha=0.8, finishAlpha=0.35, colorVar=0.0,
        sourcePositionVariancex=1000.0, sourcePositionVariancey=120.0, embed="particle_cloud.png")],
    "SmokePartical.plist": [dict(
        maxParticles=40, particleLifespan=1.8, particleLifespanVariance=0.4, angle=90.0,
        angleVariance=14.0, speed=70.0, speedVariance=20.0, gravityx=8.0, gravityy=10.0,
        startParticleSize=30.0, startParticleSizeVariance=10.0, finishParticleSize=120.0,
        finishParticleSizeVariance=30.0, rotationStartVariance=180.0, rotationEnd=90.0,
        alpha=0.55, finishAlpha=0.0, colorVar=0.0, sourcePositionVariancex=12.0,
        embed="particle_soft.png")],
    "FridgePartical.plist": [dict(
        maxParticles=50, particleLifespan=2.2, particleLifespanVariance=0.6, angle=270.0,
        angleVariance=40.0, speed=30.0, speedVariance=15.0, tangentialAcceleration=10.0,
        tangentialAccelVariance=20.0, startParticleSize=20.0, startParticleSizeVariance=8.0,
        finishParticleSize=12.0, rotationStartVariance=180.0, rotationEnd=180.0,
        rotationEndVariance=90.0, color=ICE, alpha=0.95, finishAlpha=0.0,
        sourcePositionVariancex=150.0, sourcePositionVariancey=110.0, embed="particle_flake.png")],
    # level one
    "WaterPartical.plist": pour(WATER, duration=2.2),
    "LCarrotPartical.plist": pour(rgb("ffa04d")),
    "BowlPArtical.plist": pour(rgb("f0913c"), duration=2.5, maxParticles=140, speed=90.0,
                               sourcePositionVariancex=12.0),
    "CarrotPar.plist": pieces(CARROT, embed="particle_chunk.png", texture=None),
    "SugarPartical.plist": [GRAINS, dict(angle=250.0, color=WHITE)],
    "LemonPartical.plist": pour(rgb("ffe44d"), duration=1.5, maxParticles=30,
                                particleLifespan=0.7, speed=40.0, startParticleSize=16.0),
    # milk, cream and vanilla
    "MilkPartical.plist": pour(MILK, angle=255.0),
    "CreamPartical.plist": pour(CREAM, angle=285.0, startParticleSize=30.0,
                                finishParticleSize=24.0, texture="particle_soft.png", alpha=1.0,
                                finishAlpha=0.9),
    "VanilaPartical.plist": pour(VANILLA, angle=285.0, maxParticles=50, speed=60.0,
                                 startParticleSize=16.0),
    "V4_MilkPartical.plist": pour(MILK, angle=250.0),
    "V4_SugarPartical.plist": [GRAINS, dict(angle=280.0, color=WHITE)],
    "V4_CreamPartical.plist": pour(CREAM, angle=250.0, startParticleSize=30.0,
                                   finishParticleSize=24.0, texture="particle_soft.png",
                                   alpha=1.0, finishAlpha=0.9),
    # the blender
    "FS_0.plist": pieces(APPLE),
    "FS_10.plist": pieces(ICE, alpha=0.85, finishAlpha=0.85, startParticleSize=22.0),
}
for i, c in FRUIT.items():
    EFFECTS[f"FS_{i}.plist"] = pieces(c)
    EFFECTS[f"FB_{i}.plist"] = pieces(c, angle=250.0)
    EFFECTS[f"JuicePartical_{i}.plist"] = pour(c)
    EFFECTS[f"YogurtPartical_{i}.plist"] = pour(
        tuple(min(1.0, 0.55 * v + 0.45) for v in c), angleVariance=3.0, speed=60.0,
        startParticleSize=30.0, finishParticleSize=26.0, alpha=1.0, finishAlpha=1.0,
        texture="particle_soft.png")
for i, c in FLAVOUR.items():
    EFFECTS[f"FLPartical_{i}.plist"] = pour(c, duration=4.6)

# --- writing ------------------------------------------------------------------------------

INT_KEYS = {"maxParticles", "emitterType", "blendFuncSource", "blendFuncDestination"}


def resolve(name):
    p = dict(DEFAULTS)
    for layer in EFFECTS[name]:
        p.update(layer)
    return p


def plist_keys(name):
    p = resolve(name)
    r, g, b = p["color"]
    fr, fg, fb = p["finishColor"] or p["color"]
    v = p["colorVar"]
    keys = {k: p[k] for k in (
        "maxParticles", "duration", "emitterType", "particleLifespan", "particleLifespanVariance",
        "angle", "angleVariance", "speed", "speedVariance", "gravityx", "gravityy",
        "radialAcceleration", "radialAccelVariance", "tangentialAcceleration",
        "tangentialAccelVariance", "startParticleSize", "startParticleSizeVariance",
        "finishParticleSize", "finishParticleSizeVariance", "rotationStart",
        "rotationStartVariance", "rotationEnd", "rotationEndVariance", "maxRadius",
        "maxRadiusVariance", "minRadius", "rotatePerSecond", "rotatePerSecondVariance",
        "sourcePositionVariancex", "sourcePositionVariancey", "blendFuncSource",
        "blendFuncDestination")}
    keys.update(
        startColorRed=r, startColorGreen=g, startColorBlue=b, startColorAlpha=p["alpha"],
        startColorVarianceRed=v, startColorVarianceGreen=v, startColorVarianceBlue=v,
        startColorVarianceAlpha=0.0,
        finishColorRed=fr, finishColorGreen=fg, finishColorBlue=fb,
        finishColorAlpha=p["finishAlpha"],
        finishColorVarianceRed=v / 2, finishColorVarianceGreen=v / 2,
        finishColorVarianceBlue=v / 2, finishColorVarianceAlpha=0.0,
        sourcePositionx=0.0, sourcePositiony=0.0,
        # Every particle system of the game is placed by the game, in world coordinates.
        positionType=0,
        configName=name[:-len(".plist")],
    )
    if p.get("embed"):
        keys["textureFileName"] = ""
        keys["textureImageData"] = base64.b64encode(
            gzip.compress(texture_png(p["embed"]), compresslevel=9, mtime=0)).decode("ascii")
    else:
        keys["textureFileName"] = p["texture"]
    return keys


def to_plist(keys):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
             '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', '<dict>']
    for k in sorted(keys):
        v = keys[k]
        lines.append(f"\t<key>{k}</key>")
        if isinstance(v, str):
            lines.append(f"\t<string>{escape(v)}</string>")
        elif k in INT_KEYS or k == "positionType":
            lines.append(f"\t<integer>{int(v)}</integer>")
        else:
            lines.append(f"\t<real>{round(float(v), 6):g}</real>")
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


def _write(path, data):
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def build_all(outdir):
    """Write every plist of EFFECTS and every texture of TEXTURES. Returns the file names."""
    written = []
    for name in sorted(TEXTURES):
        _write(os.path.join(outdir, name), texture_png(name))
        written.append(name)
    for name in sorted(EFFECTS):
        _write(os.path.join(outdir, name), to_plist(plist_keys(name)).encode("utf-8"))
        written.append(name)
    return written

#!/usr/bin/python3
"""Simulate every particle effect for a moment and draw it, for review.

    tools/particle_preview.py OUT.png [SECONDS]

Follows the conventions of assets/particles/README.md with a fixed step and a
fixed seed; each cell shows one effect at SECONDS (default 1.0) on a mid-grey
ground, the emitter at the cell's centre, at half size.
"""

import io
import math
import os
import random
import sys

import cairo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import particles  # noqa: E402

CELL = 200
COLUMNS = 8
SCALE = 0.5


def _var(rng, base, var):
    return base + var * (rng.random() * 2 - 1)


def simulate(p, seconds, step=1 / 30, seed=1):
    rng = random.Random(seed)
    alive, emitted_time, t = [], 0.0, 0.0
    rate = p["maxParticles"] / max(p["particleLifespan"], 1e-3)
    while t < seconds:
        if p["duration"] < 0 or t < p["duration"]:
            emitted_time += step
            while emitted_time > 1 / rate and len(alive) < p["maxParticles"]:
                emitted_time -= 1 / rate
                life = max(0.01, _var(rng, p["particleLifespan"], p["particleLifespanVariance"]))
                a = math.radians(_var(rng, p["angle"], p["angleVariance"]))
                sp = _var(rng, p["speed"], p["speedVariance"])
                alive.append(dict(
                    x=_var(rng, 0, p["sourcePositionVariancex"]),
                    y=_var(rng, 0, p["sourcePositionVariancey"]),
                    vx=math.cos(a) * sp, vy=math.sin(a) * sp, age=0.0, life=life,
                    s0=max(0, _var(rng, p["startParticleSize"], p["startParticleSizeVariance"])),
                    s1=max(0, _var(rng, p["finishParticleSize"], p["finishParticleSizeVariance"])),
                    rad=_var(rng, p["radialAcceleration"], p["radialAccelVariance"]),
                    tan=_var(rng, p["tangentialAcceleration"], p["tangentialAccelVariance"]),
                    ang=a, r=_var(rng, p["maxRadius"], p["maxRadiusVariance"]),
                    spin=math.radians(_var(rng, p["rotatePerSecond"], p["rotatePerSecondVariance"])),
                    c0=[min(1, max(0, _var(rng, c, p["colorVar"]))) for c in p["color"]]))
        for q in alive:
            q["age"] += step
            if p["emitterType"] == 1:
                q["ang"] += q["spin"] * step
                q["r"] += (p["minRadius"] - q["r"]) / max(q["life"] - q["age"] + step, step) * step
                q["x"], q["y"] = -math.cos(q["ang"]) * q["r"], -math.sin(q["ang"]) * q["r"]
            else:
                d = math.hypot(q["x"], q["y"]) or 1.0
                rx, ry = q["x"] / d * q["rad"], q["y"] / d * q["rad"]
                tx, ty = -q["y"] / d * q["tan"], q["x"] / d * q["tan"]
                q["vx"] += (p["gravityx"] + rx + tx) * step
                q["vy"] += (p["gravityy"] + ry + ty) * step
                q["x"] += q["vx"] * step
                q["y"] += q["vy"] * step
        alive = [q for q in alive if q["age"] < q["life"]]
        t += step
    return alive


def _texture(p):
    name = p.get("embed") or p["texture"]
    return cairo.ImageSurface.create_from_png(io.BytesIO(particles.texture_png(name)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "particles-preview.png"
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    names = sorted(particles.EFFECTS)
    rows = math.ceil(len(names) / COLUMNS)
    sheet = cairo.ImageSurface(cairo.FORMAT_RGB24, COLUMNS * CELL, rows * CELL)
    ctx = cairo.Context(sheet)
    ctx.set_source_rgb(0.45, 0.5, 0.55)
    ctx.paint()
    for k, name in enumerate(names):
        p = particles.resolve(name)
        tex = _texture(p)
        cx, cy = (k % COLUMNS) * CELL, (k // COLUMNS) * CELL
        ctx.save()
        ctx.rectangle(cx, cy, CELL, CELL)
        ctx.clip()
        additive = p["blendFuncDestination"] == particles.GL_ONE
        for q in simulate(p, seconds):
            u = q["age"] / q["life"]
            size = (q["s0"] + (q["s1"] - q["s0"]) * u) * SCALE
            fc = p["finishColor"] or p["color"]
            col = [q["c0"][i] + (fc[i] - q["c0"][i]) * u for i in range(3)]
            alpha = p["alpha"] + (p["finishAlpha"] - p["alpha"]) * u
            if size <= 0:
                continue
            ctx.save()
            ctx.translate(cx + CELL / 2 + q["x"] * SCALE, cy + CELL / 2 - q["y"] * SCALE)
            ctx.scale(size / tex.get_width(), size / tex.get_height())
            ctx.translate(-tex.get_width() / 2, -tex.get_height() / 2)
            ctx.set_operator(cairo.OPERATOR_ADD if additive else cairo.OPERATOR_OVER)
            ctx.set_source_rgba(*col, alpha)
            ctx.mask_surface(tex, 0, 0)
            ctx.restore()
        ctx.set_source_rgb(1, 1, 1)
        ctx.set_font_size(11)
        ctx.move_to(cx + 4, cy + CELL - 6)
        ctx.show_text(name)
        ctx.restore()
    sheet.write_to_png(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())

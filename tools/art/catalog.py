"""Reads the picture table, resolves picture names to drawers, and renders one picture."""
import importlib.util
import itertools
import os
import re

from . import draw
from .drawers import DRAWERS

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE_PATH = os.path.join(REPO, "assets", "art", "pictures.py")
MANIFEST_PATH = os.path.join(REPO, "assets", "manifest.txt")

_table = None
_insets = None


def _load_table():
    global _table
    if _table is None:
        found = importlib.util.spec_from_file_location("quillamon_picture_table", TABLE_PATH)
        mod = importlib.util.module_from_spec(found)
        found.loader.exec_module(mod)
        rows = []
        for pattern, drawer, size, params, ranges in mod.PICTURES:
            if drawer not in DRAWERS:
                raise ValueError("picture table row %r names unknown drawer %r" % (pattern, drawer))
            keys = re.findall(r"\{(\w+)\}", pattern)
            rx = "^" + re.sub(r"\\\{(\w+)\\\}", r"(?P<\1>[0-9]+)", re.escape(pattern)) + "$"
            rows.append((re.compile(rx), pattern, drawer, tuple(size), dict(params), dict(ranges), keys))
        _table = rows
        global _insets
        _insets = {(k[0], tuple(k[1])): float(v) for k, v in getattr(mod, "INSETS", {}).items()}
    return _table


def inset(drawer, size):
    """How much smaller than drawn the picture of this drawer and canvas size is shown (1: not)."""
    _load_table()
    return _insets.get((drawer, tuple(size)), 1.0)


def table_names():
    """Every picture name the table knows, expanded over its ranges (without ".png")."""
    out = []
    seen = set()
    for _rx, pattern, _drawer, _size, _params, ranges, keys in _load_table():
        values = [ranges.get(k, [1]) for k in keys]
        for combo in itertools.product(*values):
            name = pattern
            for k, v in zip(keys, combo):
                name = name.replace("{%s}" % k, str(v), 1)
            if name not in seen and resolve(name)[4] == pattern:
                seen.add(name)
                out.append(name)
    return out


def resolve(name):
    """name (no extension) -> (drawer, (w, h), params, specific, pattern)."""
    for rx, pattern, drawer, size, params, _ranges, _keys in _load_table():
        m = rx.match(name)
        if m:
            p = dict(params)
            for k, v in m.groupdict().items():
                p.setdefault(k, int(v))
            return drawer, size, p, True, pattern
    drawer, size, params = fallback(name)
    return drawer, size, params, False, None


def fallback(name):
    """On-style generic picture chosen by what the name suggests, so nothing is ever missing."""
    low = name.lower()
    nums = [int(x) for x in re.findall(r"[0-9]+", name)] or [1]
    n = max(1, min(nums[-1], 9))
    if "bg" in low or "background" in low:
        return "menu_bg", (768, 1024), {}
    if "btn" in low or "button" in low:
        return "round_button", (110, 110), {"icon": "heart", "colour": "button_purple"}
    if "panal" in low or "panel" in low:
        return "panel", (300, 200), {}
    if "candy" in low:
        return "l2_candy", (318, 570), {"flavour": (n - 1) % 8 + 1, "part": "candy"}
    if "fruit" in low:
        return "panel_fruit", (150, 130), {"n": (n - 1) % 6 + 1}
    if "stick" in low:
        return "stick", (260, 600), {"n": (n - 1) % 6 + 1}
    if "cup" in low:
        return "cup4", (260, 300), {"n": (n - 1) % 8 + 1}
    if "choc" in low:
        return "decoration_choco", (150, 110), {"n": (n - 1) % 6 + 1}
    return "item_tile", (110, 110), {"cat": 1, "n": (n - 1) % 8 + 1}


def render(name, out_dir):
    """Draw name.png into out_dir; returns (name, specific)."""
    drawer, (w, h), params, specific, _ = resolve(name)
    surf, ctx = draw.new(w, h)
    k = inset(drawer, (w, h))
    if k != 1.0:
        ctx.translate(w / 2, h / 2)
        ctx.scale(k, k)
        ctx.translate(-w / 2, -h / 2)
    DRAWERS[drawer](ctx, w, h, **params)
    surf.flush()
    final = os.path.join(out_dir, name + ".png")
    part = final + ".part"  # a picture is either complete or absent
    surf.write_to_png(part)
    os.replace(part, final)
    return name, specific


def manifest_pictures(path):
    """PNG names (without extension) of the manifest, minus the sections the asset pipeline
    draws itself (particle textures, the skeleton's atlas page) and run-time screenshots."""
    names = []
    skipping = False
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line:
                continue
            if line.startswith("#"):
                c = line.lower()
                skipping = ("particle" in c and "texture" in c) or "skeleton" in c or "atlas" in c
                continue
            if skipping:
                continue
            entry = line.split()[0]
            if not entry.lower().endswith(".png") or "%" in entry:
                continue
            base = os.path.basename(entry)[:-4]
            if "screenshot" in base.lower():
                continue
            names.append(base)
    seen = set()
    return [n for n in names if not (n in seen or seen.add(n))]

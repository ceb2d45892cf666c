#!/usr/bin/python3
"""Pictures of the scenes an art change touches, before and after, side by side.

    tools/before_after.py --rev REV [--game build/quillamon] [--assets build/assets] --out DIR

Builds the assets of git revision REV (its tools/ and assets/) into DIR/before-assets, then lets
the game play itself with each asset folder and stops it at the moments of SHOTS (game time of
the autoplay, which does not depend on the pictures), keeping the last frame. DIR/index.html
shows each moment with the frame before and after.
"""
import argparse
import html
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (name, autoplay level, seconds of game time, what to look at)
SHOTS = [
    ("menu", "1", 9.5, "title screen clouds"),
    ("level_select", "1", 14.0, "level buttons, level 3's stick and plate"),
    ("l1_shapes", "1", 130.9, "shape selection: the three moulds"),
    ("l1_freezer_in", "1", 152.0, "freezer: the poured mould inside"),
    ("l1_freezer_out", "1", 160.3, "freezer: the frozen candy out, still in its cover"),
    ("l1_eat", "1", 230.5, "eating: bite holes"),
    ("exit_popup", "all", 236.5, "exit popup after level one"),
    ("l2_fruit_bowl", "2", 28.0, "fruit bowl: page arrows and curtain tie-backs"),
    ("l2_cutting", "2", 35.0, "fruit cutting: page arrows and curtain tie-backs"),
    ("l2_chocolate", "2", 96.0, "chocolate: page arrows and curtain tie-backs"),
    ("l2_eat", "2", 159.5, "level two eating: stick and candy, bite holes"),
    ("l3_apple_cut", "3", 50.0, "apple: cutting"),
    ("l3_apple_done", "3", 61.5, "apple: after the pieces went into the bowl"),
    ("l3_eat", "3", 283.5, "level three eating"),
]


def build_assets(rev, out):
    with tempfile.TemporaryDirectory(prefix="qba") as tmp:
        archive = subprocess.run(["git", "-C", REPO, "archive", rev, "tools", "assets"],
                                 check=True, capture_output=True).stdout
        subprocess.run(["tar", "-x", "-C", tmp], input=archive, check=True)
        subprocess.run(["/usr/bin/python3", os.path.join(tmp, "tools", "build_assets.py"),
                        "--out", out, "--no-sheet"], check=True, stdout=subprocess.DEVNULL)


def shoot(game, assets, shot, out):
    name, level, seconds, _ = shot
    with tempfile.TemporaryDirectory(prefix="qshot") as tmp:
        frames, data = os.path.join(tmp, "frames"), os.path.join(tmp, "data")
        subprocess.run([game, "--headless", "--fast", "--mute", "--assets", assets,
                        "--data", data, "--autoplay", level, "--quit-after", str(seconds),
                        "--frames", frames], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ends = sorted(n for n in os.listdir(frames) if n.endswith("-end.png")) if os.path.isdir(frames) else []
        if not ends:
            return f"{name}: no frame"
        shutil.copy(os.path.join(frames, ends[-1]), out)
    return None


def page(rows):
    cells = []
    for name, _level, _s, what in SHOTS:
        pics = "".join(f'<td><a href="{k}/{name}.png"><img src="{k}/{name}.png"></a><div>{k}</div></td>'
                       for k in ("before", "after"))
        cells.append(f"<tr><th>{html.escape(name)}<br><small>{html.escape(what)}</small></th>{pics}</tr>")
    return ("<!doctype html><html><head><meta charset='utf-8'><title>Before and after</title><style>"
            "body{font-family:sans-serif;background:#fdf6ec;color:#4a3426}"
            "img{width:288px;height:384px;border:2px solid #4a3426;border-radius:6px}"
            "th{text-align:left;padding:8px 16px}td{text-align:center;font-size:12px}</style></head>"
            "<body><h1>Before and after</h1><table>" + "".join(cells) + "</table></body></html>")


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rev", required=True, help="git revision whose assets are 'before'")
    ap.add_argument("--game", default=os.path.join(REPO, "build", "quillamon"))
    ap.add_argument("--assets", default=os.path.join(REPO, "build", "assets"))
    ap.add_argument("--before-game", help="program for the 'before' frames (default: --game), "
                    "for changes in a scene's code rather than its pictures")
    ap.add_argument("--out", required=True)
    ap.add_argument("--only", nargs="*", help="only these shots")
    args = ap.parse_args(argv)
    out = os.path.abspath(args.out)
    before_assets = os.path.join(out, "before-assets")
    if not os.path.isdir(before_assets):
        build_assets(args.rev, before_assets)
    game = os.path.abspath(args.game)
    before_game = os.path.abspath(args.before_game) if args.before_game else game
    jobs = []
    for kind, program, assets in (("before", before_game, before_assets),
                                  ("after", game, os.path.abspath(args.assets))):
        os.makedirs(os.path.join(out, kind), exist_ok=True)
        for shot in SHOTS:
            if not args.only or shot[0] in args.only:
                jobs.append((program, assets, shot, os.path.join(out, kind, shot[0] + ".png")))
    os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
    with ThreadPoolExecutor(max_workers=max(1, (os.cpu_count() or 2) // 3)) as pool:
        problems = [p for p in pool.map(lambda j: shoot(*j), jobs) if p]
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write(page(SHOTS))
    for p in problems:
        print("before_after: " + p, file=sys.stderr)
    print(os.path.join(out, "index.html"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

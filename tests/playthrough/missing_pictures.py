#!/usr/bin/python3
"""Every level stays playable to its end with a picture missing.

    missing_pictures.py PROGRAM ASSETS WORK [--jobs N] [--group N] [--singles N] [--seed N]

First each level is played once with every picture there, noting which pictures it loads
(QUILLAMON_LOG=debug names each asset as it is found). Then the pictures a level loads are
taken away in groups of --group, one run of that level per group, so every picture the
autoplay meets is missing in some run; and one at a time for a seeded sample of --singles of
them plus the pictures whose loss once made a level impossible. A run passes when the autoplay
prints its done line and exits 0. The asset folder of a run is a folder of links to the real
assets without the pictures taken away. A failed group is played again one picture at a time,
so the report names the picture.
"""

import argparse
import concurrent.futures as cf
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

# Losing either once left the autoplay stuck (their placeholder was smaller than the picture).
KNOWN = ["Fridge.png", "Razor_Use.png"]
LEVELS = ["1", "2", "3", "4"]
ASSET_LINE = re.compile(r"^quillamon debug: asset (.+\.png) from ")


def play(program, assets, work, level, missing, tag, trace=False):
    """Plays `level` with the pictures `missing` taken away; returns (ok, pictures, tail)."""
    folder = tempfile.mkdtemp(prefix=f"assets-{tag}-", dir=work)
    gone = set(missing)
    for name in os.listdir(assets):
        if name not in gone:
            os.symlink(os.path.join(assets, name), os.path.join(folder, name))
    data = tempfile.mkdtemp(prefix=f"data-{tag}-", dir=work)
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", LP_NUM_THREADS="0")
    if trace:
        env["QUILLAMON_LOG"] = "debug"
    try:
        run = subprocess.run(
            [program, "--headless", "--fast", "--mute", "--seed", "1", "--autoplay", level,
             "--assets", folder, "--data", data],
            env=env, capture_output=True, text=True, errors="replace", timeout=180)
        out, err, code = run.stdout, run.stderr, run.returncode
    except subprocess.TimeoutExpired as e:
        out, err, code = (e.stdout or b"").decode(errors="replace"), "timed out", -1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(data, ignore_errors=True)
    ok = code == 0 and f"autoplay: done {level} " in out
    pictures = []
    for line in err.splitlines():
        m = ASSET_LINE.match(line)
        if m and m.group(1) not in pictures:
            pictures.append(m.group(1))
    tail = "\n".join((out + "\n" + err).strip().splitlines()[-6:])
    return ok, pictures, tail


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("assets")
    ap.add_argument("work")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--group", type=int, default=16)
    ap.add_argument("--singles", type=int, default=12)
    ap.add_argument("--seed", type=int, default=16)
    args = ap.parse_args()
    assets = os.path.abspath(args.assets)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    work = os.path.abspath(args.work)

    with cf.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        # Which pictures each level loads, and that it finishes with all of them there.
        first = {lv: pool.submit(play, args.program, assets, work, lv, [], f"all{lv}", True)
                 for lv in LEVELS}
        uses = {}
        for lv, fut in first.items():
            ok, pictures, tail = fut.result()
            if not ok or not pictures:
                print(f"level {lv} does not finish with every picture there:\n{tail}")
                return 1
            uses[lv] = pictures
        # Each picture in the shortest level that loads it (level order breaks ties).
        home = {}
        for lv in ["2", "4", "1", "3"]:
            for p in uses[lv]:
                home.setdefault(p, lv)
        runs = []
        for lv in LEVELS:
            mine = sorted(p for p, h in home.items() if h == lv)
            for i in range(0, len(mine), args.group):
                runs.append((lv, mine[i:i + args.group]))
        sample = sorted(random.Random(args.seed).sample(sorted(home), min(args.singles, len(home))))
        for p in KNOWN + [p for p in sample if p not in KNOWN]:
            if p not in home:
                print(f"{p} is loaded by no level: the test no longer covers it")
                return 1
            runs.append((home[p], [p]))

        futures = {pool.submit(play, args.program, assets, work, lv, gone, f"{lv}-{n}"): (lv, gone)
                   for n, (lv, gone) in enumerate(runs)}
        failed = []
        for fut in cf.as_completed(futures):
            lv, gone = futures[fut]
            ok, _, tail = fut.result()
            if not ok:
                print(f"level {lv} did not finish without {', '.join(gone)}", flush=True)
                failed.append((lv, gone, tail))
        # A group that failed: which picture of it?
        culprits = []
        singles = {}
        for lv, gone, tail in failed:
            if len(gone) == 1:
                culprits.append((lv, gone[0], tail))
                continue
            for p in gone:
                singles[pool.submit(play, args.program, assets, work, lv, [p], f"re-{lv}")] = (lv, p)
        for fut in cf.as_completed(singles):
            lv, p = singles[fut]
            ok, _, tail = fut.result()
            if not ok:
                culprits.append((lv, p, tail))
        groups_only = [(lv, g) for lv, g, _ in failed if len(g) > 1]

    covered = len(home)
    print(f"missing_pictures: {covered} pictures loaded by the four levels, "
          f"{len(runs)} runs ({len(runs) - len(KNOWN) - len(sample)} groups of up to "
          f"{args.group}, {len(set(KNOWN + sample))} single pictures)")
    for lv, p, tail in sorted(set((a, b, c) for a, b, c in culprits)):
        print(f"FAILED: level {lv} without {p}:\n{tail}\n")
    if failed and not culprits:
        for lv, g in groups_only:
            print(f"FAILED: level {lv} without all of {', '.join(g)} (each alone passes)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

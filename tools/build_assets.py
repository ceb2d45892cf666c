#!/usr/bin/python3
"""Build every asset the game loads into one folder.

    tools/build_assets.py --out DIR [--jobs N] [--no-art] [--no-sheet]

Sounds, particle files and the loading skeleton are made here; the pictures
by the art pipeline, tools/art/make_pictures.py, run alongside with the same
--out and --jobs. Output files are written under a temporary name and renamed,
so an interrupted build never leaves a half-written asset. The same sources
give the same bytes.
"""

import argparse
import concurrent.futures as cf
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import manifest  # noqa: E402
import particles  # noqa: E402
import skeleton  # noqa: E402
import sounds  # noqa: E402

ART = os.path.join(HERE, "art", "make_pictures.py")
PYTHON = "/usr/bin/python3"


def _sound(name, out):
    sounds.build(name, out)
    return [name]


def _particles(out):
    return particles.build_all(out)


def _skeleton(out):
    return skeleton.build(out)


def plan(names):
    """Check that every sound and particle file of the manifest has a recipe."""
    problems = []
    for n in manifest.by_suffix(names, ".mp3"):
        if n not in sounds.SOUNDS:
            problems.append(f"no sound recipe for {n!r} (tools/sounds.py)")
    for n in manifest.by_suffix(names, ".plist"):
        if n not in particles.EFFECTS:
            problems.append(f"no particle recipe for {n!r} (tools/particles.py)")
    made = set(particles.TEXTURES) | {skeleton.PAGE}
    for n in sorted(made):
        if n not in names:
            problems.append(f"{n!r} is generated but not listed in assets/manifest.txt")
    return problems


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    ap.add_argument("--out", required=True, help="asset folder to fill")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--no-art", action="store_true", help="skip the pictures of the art pipeline")
    ap.add_argument("--no-sheet", action="store_true", help="skip the contact sheet")
    args = ap.parse_args(argv)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    jobs = max(1, args.jobs)
    start = time.monotonic()

    names = manifest.read()
    problems = plan(names)
    if problems:
        for p in problems:
            print("build_assets: " + p, file=sys.stderr)
        return 1

    art = None
    if args.no_art:
        pass
    elif os.path.exists(ART):
        art = subprocess.Popen([PYTHON, ART, "--out", out, "--jobs", str(jobs)])
    else:
        print(f"build_assets: {os.path.relpath(ART, os.path.dirname(HERE))} does not exist yet; "
              "pictures are skipped", file=sys.stderr)

    failed = []
    with cf.ProcessPoolExecutor(max_workers=jobs) as pool:
        # The long ones first, so the pool does not end on them.
        futures = {pool.submit(_sound, "BG.mp3", out): "BG.mp3"}
        futures[pool.submit(_particles, out)] = "particles"
        futures[pool.submit(_skeleton, out)] = "skeleton"
        for n in manifest.by_suffix(names, ".mp3"):
            if n != "BG.mp3":
                futures[pool.submit(_sound, n, out)] = n
        for fut in cf.as_completed(futures):
            try:
                fut.result()
            except Exception as e:  # report every failure, not only the first
                failed.append(f"{futures[fut]}: {e}")
    if art is not None and art.wait() != 0:
        failed.append(f"art pipeline exited with status {art.returncode}")
    for f in failed:
        print("build_assets: failed: " + f, file=sys.stderr)

    for leftover in os.listdir(out):
        if leftover.endswith(".part"):
            os.remove(os.path.join(out, leftover))

    if not args.no_art:
        import picture_sizes
        picture_sizes.build(out, names)

    # The sheet is for review, not for the game: it goes beside the asset folder, not into it.
    stale = os.path.join(out, "contact-sheet.png")
    if os.path.exists(stale):
        os.remove(stale)
    if not args.no_sheet:
        import contact_sheet
        contact_sheet.build(out, os.path.join(os.path.dirname(out), "contact-sheet.png"))

    missing = [n for n in names if not os.path.exists(os.path.join(out, n))]
    if missing:
        print(f"build_assets: {len(missing)} of {len(names)} manifest files are missing, "
              f"e.g. {', '.join(missing[:5])}", file=sys.stderr)
    print(f"build_assets: {len(names) - len(missing)} of {len(names)} assets in {out} "
          f"({time.monotonic() - start:.1f} s, {jobs} jobs)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Draw every PNG picture of the game into a folder.

    /usr/bin/python3 tools/art/make_pictures.py --out DIR [--jobs N] [--manifest FILE] [--only NAME...]

Names come from the asset manifest (assets/manifest.txt) when it exists, else from the picture
table. Output is deterministic: same sources, same bytes.
"""
import argparse
import os
import sys
import time
from multiprocessing import Pool

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

from tools.art import catalog  # noqa: E402

_out = None


def _init(out):
    global _out
    _out = out


def _job(name):
    try:
        return catalog.render(name, _out) + (None,)
    except Exception as e:  # report every broken picture, not just the first
        return name, False, "%s: %s" % (type(e).__name__, e)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True, help="folder for the .png files")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--manifest", default=catalog.MANIFEST_PATH)
    ap.add_argument("--only", nargs="*", help="draw only these names (with or without .png)")
    ap.add_argument("--list", action="store_true", help="print name, drawer, size and exit")
    args = ap.parse_args(argv)

    if args.only:
        names = [n[:-4] if n.endswith(".png") else n for n in args.only]
    elif os.path.exists(args.manifest):
        names = catalog.manifest_pictures(args.manifest)
    else:
        names = catalog.table_names()

    if args.list:
        for n in names:
            drawer, size, params, specific, _ = catalog.resolve(n)
            print("%s\t%s\t%dx%d\t%s" % (n, drawer, size[0], size[1], "" if specific else "fallback"))
        return 0

    os.makedirs(args.out, exist_ok=True)
    t0 = time.time()
    jobs = max(1, args.jobs)
    if jobs == 1:
        _init(args.out)
        results = [_job(n) for n in names]
    else:
        with Pool(jobs, initializer=_init, initargs=(args.out,)) as pool:
            results = pool.map(_job, names, chunksize=4)
    errors = [(n, e) for n, _s, e in results if e]
    generic = [n for n, s, e in results if not s and not e]
    for n, e in errors:
        print("make_pictures: %s.png failed: %s" % (n, e), file=sys.stderr)
    print("make_pictures: %d pictures (%d generic) in %.1f s with %d jobs"
          % (len(results) - len(errors), len(generic), time.time() - t0, jobs))
    if generic:
        print("make_pictures: generic: " + " ".join(generic))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())

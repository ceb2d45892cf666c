#!/usr/bin/python3
"""Build the assets twice into fresh folders and compare them byte for byte.

    tools/check_deterministic.py [--with-art] [--jobs N]

Without --with-art only the sounds, particle files and skeleton are built
(a few seconds); with it the pictures of the art pipeline are compared too.
"""

import argparse
import filecmp
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def build(out, with_art, jobs):
    cmd = ["/usr/bin/python3", os.path.join(HERE, "build_assets.py"), "--out", out,
           "--jobs", str(jobs), "--no-sheet"]
    if not with_art:
        cmd.append("--no-art")
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--with-art", action="store_true")
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="qdet") as tmp:
        a, b = os.path.join(tmp, "a"), os.path.join(tmp, "b")
        build(a, args.with_art, args.jobs)
        build(b, args.with_art, args.jobs)
        names_a, names_b = sorted(os.listdir(a)), sorted(os.listdir(b))
        if names_a != names_b:
            print("the two builds made different files:",
                  sorted(set(names_a) ^ set(names_b)))
            return 1
        differ = [n for n in names_a if not filecmp.cmp(os.path.join(a, n), os.path.join(b, n),
                                                        shallow=False)]
        for n in differ:
            print(f"{n}: differs between two builds")
        print(f"check_deterministic: {len(names_a) - len(differ)} of {len(names_a)} files identical")
        return 1 if differ or not names_a else 0


if __name__ == "__main__":
    sys.exit(main())

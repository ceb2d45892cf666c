#!/usr/bin/python3
"""Compares two folders of saved frames (`--frames DIR`) picture by picture.

    tools/compare_frames.py BEFORE AFTER [--tolerance N]

Every PNG of BEFORE must be in AFTER with the same size. A picture passes when no channel of any
pixel differs by more than N (default 2: rounding of a different but equal way of drawing).
Prints one line per picture that is not byte-identical in its pixels (largest difference, how
many pixels differ at all and how many beyond N, and the box they lie in), then a summary; the
exit status is 1 when any picture is missing or fails.
"""
import argparse
import os
import sys

import cairo


def pixels(path):
    surface = cairo.ImageSurface.create_from_png(path)
    return surface.get_width(), surface.get_height(), surface.get_stride(), bytes(surface.get_data())


def compare(a, b, tolerance):
    wa, ha, sa, da = pixels(a)
    wb, hb, sb, db = pixels(b)
    if (wa, ha) != (wb, hb):
        return {"size": (wa, ha, wb, hb)}
    if da == db:
        return None
    worst = 0
    differ = beyond = 0
    box = [wa, ha, -1, -1]
    for y in range(ha):
        ra = da[y * sa:y * sa + wa * 4]
        rb = db[y * sb:y * sb + wa * 4]
        if ra == rb:
            continue
        for x in range(wa):
            d = max(abs(ra[x * 4 + k] - rb[x * 4 + k]) for k in range(4))
            if d:
                differ += 1
                worst = max(worst, d)
                if d > tolerance:
                    beyond += 1
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
    return {"worst": worst, "differ": differ, "beyond": beyond, "box": box}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--tolerance", type=int, default=2)
    args = parser.parse_args(argv)
    names = sorted(n for n in os.listdir(args.before) if n.endswith(".png"))
    failed = same = 0
    for name in names:
        other = os.path.join(args.after, name)
        if not os.path.exists(other):
            print(f"{name}: missing in {args.after}")
            failed += 1
            continue
        r = compare(os.path.join(args.before, name), other, args.tolerance)
        if r is None:
            same += 1
        elif "size" in r:
            print(f"{name}: size {r['size'][0]}x{r['size'][1]} against {r['size'][2]}x{r['size'][3]}")
            failed += 1
        else:
            x0, y0, x1, y1 = r["box"]
            print(f"{name}: largest difference {r['worst']}, {r['differ']} pixels differ, "
                  f"{r['beyond']} beyond {args.tolerance}, within x {x0}-{x1} y {y0}-{y1}")
            if r["beyond"]:
                failed += 1
    extra = sorted(set(n for n in os.listdir(args.after) if n.endswith(".png")) - set(names))
    for name in extra:
        print(f"{name}: only in {args.after}")
        failed += 1
    print(f"{len(names)} pictures: {same} identical, {len(names) - same - failed} within "
          f"{args.tolerance}, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

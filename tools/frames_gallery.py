#!/usr/bin/env python3
"""Builds DIR/index.html from the pictures `quillamon --frames DIR` saved: one row per scene,
its first settled frame beside its last frame."""
import html
import os
import re
import sys

FRAME = re.compile(r"^(\d{3})-(.+)-(start|end)\.png$")


def scenes(folder):
    rows = {}
    for name in sorted(os.listdir(folder)):
        m = FRAME.match(name)
        if m:
            number, scene, kind = m.groups()
            rows.setdefault((number, scene), {})[kind] = name
    return sorted(rows.items())


def page(folder):
    rows = []
    for (number, scene), shots in scenes(folder):
        cells = []
        for kind in ("start", "end"):
            shot = shots.get(kind)
            if shot:
                src = html.escape(shot, quote=True)
                cells.append(f'<td><a href="{src}"><img src="{src}" alt="{kind}"></a>'
                             f"<div>{kind}</div></td>")
            else:
                cells.append("<td class=missing>no picture</td>")
        rows.append(f"<tr><th>{number}<br>{html.escape(scene)}</th>{''.join(cells)}</tr>")
    return f"""<!doctype html>
<html><head><meta charset="utf-8"><title>Quillamon scenes</title>
<style>
body {{ font-family: sans-serif; background: #fdf6ec; color: #4a3426; }}
table {{ border-collapse: collapse; }}
th {{ text-align: left; padding: 8px 16px; vertical-align: middle; }}
td {{ padding: 6px; text-align: center; font-size: 12px; }}
img {{ width: 192px; height: 256px; border: 2px solid #4a3426; border-radius: 6px; }}
.missing {{ width: 192px; color: #999; }}
</style></head><body>
<h1>Quillamon: every scene, first and last frame</h1>
<table>
{chr(10).join(rows)}
</table></body></html>
"""


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print("usage: frames_gallery.py DIR   (a folder written by quillamon --frames DIR)",
              file=sys.stderr)
        return 2
    out = os.path.join(argv[1], "index.html")
    with open(out, "w", encoding="utf-8") as f:
        f.write(page(argv[1]))
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

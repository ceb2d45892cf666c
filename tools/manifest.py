"""Reading assets/manifest.txt: one asset file name per line, # starts a comment line."""

import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MANIFEST = os.path.join(ROOT, "assets", "manifest.txt")


def read(path=MANIFEST):
    names = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            name = line.rstrip("\n")
            if not name.strip() or name.lstrip().startswith("#"):
                continue
            names.append(name)
    return names


def by_suffix(names, suffix):
    return [n for n in names if n.lower().endswith(suffix)]

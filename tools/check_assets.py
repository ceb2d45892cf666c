#!/usr/bin/python3
"""Check a built asset folder against assets/manifest.txt.

    tools/check_assets.py DIR [--manifest FILE]

Every manifest name must be present, and each file must be what its suffix
says: a PNG whose chunks and image data are intact, a particle property list
with the keys the engine reads, an MP3 that decodes, a skeleton whose JSON
parses and refers only to bones, slots and atlas regions that exist, an atlas
whose page and regions are valid. Prints one line per problem; exit status 1
when there is any.
"""

import argparse
import base64
import binascii
import gzip
import json
import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manifest  # noqa: E402

PNG_SIG = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}

PLIST_KEYS = [
    "maxParticles", "duration", "emitterType", "particleLifespan", "particleLifespanVariance",
    "angle", "angleVariance", "speed", "speedVariance", "gravityx", "gravityy",
    "radialAcceleration", "radialAccelVariance", "tangentialAcceleration",
    "tangentialAccelVariance", "startParticleSize", "startParticleSizeVariance",
    "finishParticleSize", "finishParticleSizeVariance", "startColorRed", "startColorGreen",
    "startColorBlue", "startColorAlpha", "finishColorRed", "finishColorGreen", "finishColorBlue",
    "finishColorAlpha", "rotationStart", "rotationEnd", "maxRadius", "minRadius",
    "rotatePerSecond", "sourcePositionVariancex", "sourcePositionVariancey",
    "blendFuncSource", "blendFuncDestination", "textureFileName",
]


def check_png_bytes(data):
    """Return None if data is a complete, consistent PNG, else what is wrong."""
    if not data.startswith(PNG_SIG):
        return "no PNG signature"
    pos, ihdr, idat, seen_end = len(PNG_SIG), None, [], False
    while pos < len(data):
        if pos + 8 > len(data):
            return "truncated chunk header"
        length, ctype = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            return f"truncated {ctype!r} chunk"
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if binascii.crc32(ctype + body) & 0xFFFFFFFF != crc:
            return f"bad CRC in {ctype!r} chunk"
        if ihdr is None and ctype != b"IHDR":
            return "first chunk is not IHDR"
        if ctype == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif ctype == b"IDAT":
            idat.append(body)
        elif ctype == b"IEND":
            seen_end = True
            break
        pos += 12 + length
    if not seen_end:
        return "no IEND chunk"
    width, height, depth, colour, _, _, interlace = ihdr
    if width == 0 or height == 0 or colour not in CHANNELS:
        return f"bad header {width}x{height} colour type {colour}"
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error as e:
        return f"image data does not inflate: {e}"
    if interlace == 0:
        row = (width * CHANNELS[colour] * depth + 7) // 8
        if len(raw) != height * (row + 1):
            return f"image data is {len(raw)} bytes, expected {height * (row + 1)}"
    return None


def check_png(path):
    with open(path, "rb") as f:
        return check_png_bytes(f.read())


def check_plist(path, folder):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        return f"XML does not parse: {e}"
    if root.tag != "plist" or len(root) != 1 or root[0].tag != "dict":
        return "not a <plist><dict> property list"
    d = root[0]
    if len(d) % 2:
        return "a key without a value"
    values = {}
    for k, v in zip(d[0::2], d[1::2]):
        if k.tag != "key":
            return f"expected <key>, found <{k.tag}>"
        values[k.text] = v
    missing = [k for k in PLIST_KEYS if k not in values]
    if missing:
        return "missing keys: " + ", ".join(missing)
    for k, v in values.items():
        if v.tag in ("real", "integer"):
            try:
                float(v.text)
            except (TypeError, ValueError):
                return f"{k} is not a number: {v.text!r}"
    data = values.get("textureImageData")
    if data is not None and (data.text or "").strip():
        try:
            png = gzip.decompress(base64.b64decode(data.text, validate=False))
        except (binascii.Error, OSError, EOFError) as e:
            return f"textureImageData is not base64 of gzip data: {e}"
        bad = check_png_bytes(png)
        if bad:
            return f"textureImageData: {bad}"
    else:
        name = values["textureFileName"].text or ""
        if not name:
            return "neither textureFileName nor textureImageData"
        if not os.path.exists(os.path.join(folder, name)):
            return f"texture {name!r} is not in the folder"
    return None


def check_mp3(path):
    with open(path, "rb") as f:
        head = f.read(10)
        start = 0
        if head[:3] == b"ID3" and len(head) == 10:
            size = (head[6] << 21) | (head[7] << 14) | (head[8] << 7) | head[9]
            start = 10 + size
        f.seek(start)
        sync = f.read(2)
    if len(sync) < 2 or sync[0] != 0xFF or (sync[1] & 0xE0) != 0xE0:
        return "no MPEG frame sync at the start"
    done = subprocess.run(["sox", "-q", path, "-n", "stat"], capture_output=True, text=True)
    if done.returncode != 0:
        err = done.stderr.strip().splitlines()
        return "does not decode" + (": " + err[-1] if err else "")
    length = [ln for ln in done.stderr.splitlines() if ln.startswith("Length (seconds)")]
    if not length or float(length[0].split(":")[1]) <= 0:
        return "decodes to no audio"
    return None


def read_atlas(path):
    """Parse a text atlas into (page, (w, h), {region: dict of fields})."""
    with open(path, encoding="utf-8") as f:
        lines = [ln.rstrip("\n") for ln in f]
    i = 0
    while i < len(lines) and not lines[i].strip():
        i += 1
    if i == len(lines):
        raise ValueError("empty atlas")
    page = lines[i].strip()
    i += 1
    size, regions, current = None, {}, None
    for ln in lines[i:]:
        if not ln.strip():
            continue
        if ":" in ln:
            key, val = (s.strip() for s in ln.split(":", 1))
            if current is None:
                if key == "size":
                    size = tuple(int(v) for v in val.split(","))
            else:
                regions[current][key] = val
        else:
            current = ln.strip()
            regions[current] = {}
    if size is None:
        raise ValueError("page has no size")
    return page, size, regions


def check_atlas(path, folder):
    try:
        page, (pw, ph), regions = read_atlas(path)
    except (ValueError, OSError) as e:
        return f"atlas does not parse: {e}"
    if not os.path.exists(os.path.join(folder, page)):
        return f"page {page!r} is not in the folder"
    for name, fields in regions.items():
        try:
            x, y = (int(v) for v in fields["xy"].split(","))
            w, h = (int(v) for v in fields["size"].split(","))
        except (KeyError, ValueError):
            return f"region {name!r} lacks xy or size"
        rotated = fields.get("rotate", "false") == "true"
        if rotated:
            w, h = h, w
        if x < 0 or y < 0 or x + w > pw or y + h > ph:
            return f"region {name!r} lies outside the {pw}x{ph} page"
    return None


def check_skeleton(path, folder):
    try:
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
    except (ValueError, OSError) as e:
        return f"JSON does not parse: {e}"
    if not isinstance(doc, dict) or not {"bones", "slots", "skins", "animations"} <= set(doc):
        return "needs bones, slots, skins and animations"
    atlas = os.path.join(folder, os.path.splitext(os.path.basename(path))[0] + ".atlas")
    regions = read_atlas(atlas)[2] if os.path.exists(atlas) else None
    bones = set()
    for b in doc["bones"]:
        if b.get("parent") is not None and b["parent"] not in bones:
            return f"bone {b.get('name')!r} comes before its parent {b['parent']!r}"
        bones.add(b["name"])
    slots = {}
    for s in doc["slots"]:
        if s.get("bone") not in bones:
            return f"slot {s.get('name')!r} is on an unknown bone"
        slots[s["name"]] = s
    skins = doc["skins"]
    skin_list = skins.values() if isinstance(skins, dict) else [s.get("attachments", {}) for s in skins]
    attachments = {}
    for skin in skin_list:
        for slot, atts in skin.items():
            if slot not in slots:
                return f"skin uses unknown slot {slot!r}"
            for att, a in atts.items():
                attachments.setdefault(slot, set()).add(att)
                region = a.get("name", att)
                if regions is not None and region not in regions:
                    return f"attachment {att!r} needs region {region!r}, not in the atlas"
    for s in slots.values():
        if s.get("attachment") and s["attachment"] not in attachments.get(s["name"], ()):
            return f"slot {s['name']!r} starts with unknown attachment {s['attachment']!r}"
    if "animation" not in doc["animations"]:
        return "no animation named 'animation'"
    for anim_name, anim in doc["animations"].items():
        for bone, timelines in anim.get("bones", {}).items():
            if bone not in bones:
                return f"animation {anim_name!r} moves unknown bone {bone!r}"
            for kind, keys in timelines.items():
                times = [k["time"] for k in keys]
                if times != sorted(times):
                    return f"{anim_name}/{bone}/{kind}: keys out of time order"
        for slot, timelines in anim.get("slots", {}).items():
            if slot not in slots:
                return f"animation {anim_name!r} uses unknown slot {slot!r}"
            for key in timelines.get("attachment", []):
                if key["name"] is not None and key["name"] not in attachments.get(slot, ()):
                    return f"animation {anim_name!r} shows unknown attachment {key['name']!r}"
    return None


def check_folder(folder, names):
    problems = []
    for name in names:
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            problems.append(f"{name}: missing")
            continue
        low = name.lower()
        try:
            if low.endswith(".png"):
                bad = check_png(path)
            elif low.endswith(".plist"):
                bad = check_plist(path, folder)
            elif low.endswith(".mp3"):
                bad = check_mp3(path)
            elif low.endswith(".atlas"):
                bad = check_atlas(path, folder)
            elif low.endswith(".json"):
                bad = check_skeleton(path, folder)
            else:
                bad = "unknown kind of file"
        except (OSError, ValueError, KeyError, TypeError) as e:
            bad = f"unreadable: {e}"
        if bad:
            problems.append(f"{name}: {bad}")
    return problems


def main(argv=None):
    ap = argparse.ArgumentParser(description="Check a built asset folder against the manifest.")
    ap.add_argument("folder")
    ap.add_argument("--manifest", default=manifest.MANIFEST)
    args = ap.parse_args(argv)
    names = manifest.read(args.manifest)
    problems = check_folder(args.folder, names)
    for p in problems:
        print(p)
    print(f"check_assets: {len(names) - len(problems)} of {len(names)} assets good in {args.folder}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

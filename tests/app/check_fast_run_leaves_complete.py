#!/usr/bin/env python3
"""A fast headless autoplay that nobody watches leaves without tearing down: what it printed to
a pipe (block-buffered, so nothing reaches the reader unless flushed) arrives whole, its store
and saved pictures are complete, and its data folder holds nothing else (no driver cache folder,
no temporary). Level four writes the store.

usage: check_fast_run_leaves_complete.py PROGRAM ASSETS WORK"""
import os
import shutil
import struct
import subprocess
import sys
import zlib


def png_problem(path):
    data = open(path, "rb").read()
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return "no PNG signature"
    at, last = 8, None
    while at + 12 <= len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind = data[at + 4 : at + 8]
        body = data[at + 8 : at + 8 + length]
        crc = data[at + 8 + length : at + 12 + length]
        if len(body) != length or len(crc) != 4:
            return "chunk %r cut short" % kind
        if struct.unpack(">I", crc)[0] != zlib.crc32(kind + body):
            return "chunk %r damaged" % kind
        at, last = at + 12 + length, kind
    if last != b"IEND" or at != len(data):
        return "does not end with IEND"
    return None


def main():
    program, assets, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    data = os.path.join(work, "data")
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    run = subprocess.run(
        [program, "--headless", "--fast", "--autoplay", "4", "--seed", "1", "--data", data,
         "--assets", assets],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=240)
    out = run.stdout.decode(errors="replace")
    err = run.stderr.decode(errors="replace")
    problems = []
    if run.returncode != 0:
        problems.append("exit code %d" % run.returncode)
    lines = out.splitlines()
    if not lines or not lines[0].startswith("scene ") or not out.endswith("\n") or \
            not lines[-1].startswith("autoplay: done 4 "):
        problems.append("the output is not whole:\n" + out)
    if not err.rstrip("\n").endswith("screenshot3.png ignored"):
        problems.append("the error stream lost its last line:\n" + err)

    expected = {"settings.store", "settings.store.lock", "screenshot3.png", "1screenshot3.png"}
    found = set(os.listdir(data)) if os.path.isdir(data) else set()
    if found != expected:
        problems.append("the data folder holds %s, not %s" % (sorted(found), sorted(expected)))
    store = os.path.join(data, "settings.store")
    if os.path.isfile(store):
        text = open(store, "rb").read().decode(errors="replace")
        if not text.startswith("quillamon-store 1\n") or "FlavourDone" not in text or \
                "\nchecksum " not in text or not text.endswith("\n"):
            problems.append("the store is not whole:\n" + text)
    for name in ("screenshot3.png", "1screenshot3.png"):
        path = os.path.join(data, name)
        if os.path.isfile(path):
            problem = png_problem(path)
            if problem:
                problems.append("%s: %s" % (name, problem))
    if problems:
        print("\n".join(problems) + "\n--- stderr:\n" + err)
        return 1
    print("output (%d lines), store and pictures complete" % len(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())

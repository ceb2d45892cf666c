#!/usr/bin/python3
"""A headless run and the driver's shader cache: it writes nothing outside its data folder, a
missing, empty or damaged cache changes nothing but the time (the same output, pictures and
frames), a good one spares the compiles, and a user's own Mesa cache setting wins.

    check_driver_cache.py PROGRAM ASSETS [--counter LIBRARY] [--built FOLDER]

The home, cache and temporary folders of every run point into a fresh folder that must stay
empty. A good cache is made first by a run with Mesa's own cache in a folder of the test's. With
--counter (a library preloaded to count llvmpipe's compiles, not under the sanitizers) the good
cache must leave no fragment shader to compile (llvmpipe does not cache its triangle set-up code,
and Mesa 22.3 keys one of its vertex shader variants on bytes that differ from run to run).
The good cache comes from every level's fast and cache-filling runs, as the build's does, so
level one's --frames must compile no fragment shader with it either. With --built (the build's own cache, which the program in the build folder finds by itself) and
the counter, a run with no cache chosen must compile no fragment shader either, when the build's
databases are for this driver id (Mesa's id counts the CPUs the process may use: a run pinned to
fewer cores than the build's has another, and that part is skipped).
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

FAST = ["--headless", "--fast", "--mute", "--seed", "1", "--autoplay", "1"]
WATCHED = ["--headless", "--fast", "--mute", "--seed", "1", "--quit-after", "10"]
# Every level, as the build makes its cache: fast (drawing only render targets) and filling.
EVERY_LEVEL = ["--headless", "--fast", "--mute", "--seed", "1", "--autoplay", "all"]
FILLING = {"QUILLAMON_CACHE_FILL": "1"}


def files_of(folder):
    """Relative name -> sha256 of every file under folder."""
    out = {}
    for root, _, names in os.walk(folder):
        for n in names:
            p = os.path.join(root, n)
            with open(p, "rb") as f:
                out[os.path.relpath(p, folder)] = hashlib.sha256(f.read()).hexdigest()
    return out


class Runner:
    def __init__(self, program, assets, work, counter):
        self.program, self.assets, self.work, self.counter = program, assets, work, counter
        self.runs = 0

    def run(self, args, env_extra, frames=False):
        """Runs the program in a sandbox; returns (stdout, data files, frame files, compiles)."""
        self.runs += 1
        base = os.path.join(self.work, f"run{self.runs}")
        home, cache, tmp, data = (os.path.join(base, n) for n in ("home", "cache", "tmp", "data"))
        for d in (home, cache, tmp):
            os.makedirs(d)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("MESA_", "GALLIVM_", "QUILLAMON_DRIVER"))}
        env.update(SDL_AUDIODRIVER="dummy", HOME=home, XDG_CACHE_HOME=cache, TMPDIR=tmp)
        count = os.path.join(self.work, f"compiles{self.runs}.txt")
        if self.counter:
            env.update(LD_PRELOAD=self.counter, COUNT_COMPILES_TO=count)
        env.update(env_extra)
        cmd = [self.program] + args + ["--data", data, "--assets", self.assets]
        if frames:
            cmd += ["--frames", os.path.join(base, "frames")]
        p = subprocess.run(cmd, env=env, capture_output=True, timeout=300)
        where = f"{' '.join(cmd)} with {env_extra}"
        if p.returncode != 0:
            raise AssertionError(f"{where}: exit {p.returncode}\n{p.stderr.decode()[-2000:]}")
        for d in (home, cache, tmp):
            if os.listdir(d):
                raise AssertionError(f"{where}: wrote outside its data folder: {files_of(d)}")
        left = [n for n in os.listdir(data) if n.startswith("driver-cache")]
        if left:
            raise AssertionError(f"{where}: left {left} in its data folder")
        compiles = None
        if self.counter:
            compiles = []
            if os.path.exists(count):
                with open(count) as f:
                    compiles = f.read().splitlines()
        frames_files = files_of(os.path.join(base, "frames")) if frames else {}
        return p.stdout.decode(), files_of(data), frames_files, compiles


def scenes_of(out):
    return [line for line in out.splitlines() if line.startswith("scene ")]


def make_cache(runner, folder):
    """A good cache, made as the build makes it: the databases Mesa writes for every level's
    fast run and the cache-filling run, side by side. The filling run must go through every
    scene the fast run does."""
    mesa = os.path.join(runner.work, "mesa")
    own = {"MESA_SHADER_CACHE_DIR": mesa, "MESA_DISK_CACHE_SINGLE_FILE": "1"}
    fast = runner.run(EVERY_LEVEL, own)[0]
    filling = runner.run(EVERY_LEVEL, dict(own, **FILLING))[0]
    if scenes_of(filling) != scenes_of(fast) or len(scenes_of(fast)) < 40:
        raise AssertionError(f"the filling run's scenes {scenes_of(filling)} are not the fast "
                             f"run's {scenes_of(fast)}")
    os.makedirs(folder)
    for root, _, names in os.walk(mesa):
        if "foz_cache_idx.foz" in names:
            # named as the build names them: <driver>-<driver id>
            name = os.path.basename(root) + "-" + os.path.basename(os.path.dirname(root))
            shutil.copy(os.path.join(root, "foz_cache.foz"), os.path.join(folder, name + ".foz"))
            shutil.copy(os.path.join(root, "foz_cache_idx.foz"),
                        os.path.join(folder, name + "_idx.foz"))
    if len(os.listdir(folder)) != 4:
        raise AssertionError(f"expected two databases, Mesa wrote {os.listdir(folder)}")


def damaged(good, folder, how):
    shutil.copytree(good, folder)
    for n in os.listdir(folder):
        p = os.path.join(folder, n)
        with open(p, "rb") as f:
            b = bytearray(f.read())
        if how == "empty":
            b = b""
        elif how == "cut":
            b = b[: len(b) // 2]
        elif how == "scrambled":  # the format's mark kept, every byte after it changed
            b[16:] = bytes((x ^ 0x5A) for x in b[16:])
        with open(p, "wb") as f:
            f.write(b)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("assets")
    ap.add_argument("--counter")
    ap.add_argument("--built")
    a = ap.parse_args()
    work = tempfile.mkdtemp(prefix="driver-cache-check.")
    runner = Runner(os.path.abspath(a.program), os.path.abspath(a.assets), work, a.counter)
    problems = []
    good = os.path.join(work, "good")
    make_cache(runner, good)
    before = {n: (os.stat(os.path.join(good, n)).st_mtime_ns, h)
              for n, h in files_of(good).items()}

    caches = {"missing": os.path.join(work, "missing"), "good": good}
    for how in ("empty", "cut", "scrambled"):
        caches[how] = os.path.join(work, how)
        damaged(good, caches[how], how)
    # Without a cache, as every run was before: what the others must match.
    reference = {}
    results = {}
    for name, folder in caches.items():
        for args in (FAST, WATCHED):
            r = runner.run(args, {"QUILLAMON_DRIVER_CACHE": folder}, frames=args is WATCHED)
            results[(name, args is WATCHED)] = r
            if name == "missing":
                reference[args is WATCHED] = r
    for (name, watched), (out, data, frames, compiles) in results.items():
        ref_out, ref_data, ref_frames, ref_compiles = reference[watched]
        what = f"{name} cache, {'watched' if watched else 'fast'} run"
        if out != ref_out:
            problems.append(f"{what}: output differs:\n{out}\n-- without a cache:\n{ref_out}")
        if data != ref_data:
            problems.append(f"{what}: data folder differs: {data} / {ref_data}")
        if frames != ref_frames:
            diff = sorted(k for k in set(frames) | set(ref_frames)
                          if frames.get(k) != ref_frames.get(k))
            problems.append(f"{what}: frames differ: {diff}")
        if compiles is not None:
            cached = [c for c in compiles if c.startswith("fs")]
            if name == "good" and cached:
                problems.append(f"{what}: compiled {cached} with a good cache")
            if name != "good" and len(cached) < 5:
                problems.append(f"{what}: compiled only {cached} without a usable cache")
    # What the filling run drew covers the frames level one's scenes show (every sixth frame
    # drawn; all four levels so would take a minute).
    if a.counter:
        compiles = runner.run(FAST, {"QUILLAMON_DRIVER_CACHE": good}, frames=True)[3]
        fragment = [c for c in compiles if c.startswith("fs")]
        if fragment:
            problems.append(f"level one's frames compiled {fragment} with a good cache")
    after = {n: (os.stat(os.path.join(good, n)).st_mtime_ns, h)
             for n, h in files_of(good).items()}
    if after != before:
        problems.append("the runs changed the cache they read")

    # A user's own Mesa cache folder is used as given: Mesa writes there, the run nothing else.
    user = os.path.join(work, "user-cache")
    runner.run(FAST, {"MESA_SHADER_CACHE_DIR": user, "QUILLAMON_DRIVER_CACHE": good})
    if not files_of(user):
        problems.append("the user's MESA_SHADER_CACHE_DIR was not used")

    # The build's own cache, found by the program in its build folder without being named.
    if a.built and a.counter:
        ids = lambda folder: sorted(n for n in os.listdir(folder) if n.endswith("_idx.foz"))
        if ids(a.built) != ids(good):
            print(f"the build's cache {ids(a.built)} is not for these driver ids {ids(good)}: "
                  "not checked")
        else:
            for args in (FAST, WATCHED):
                compiles = runner.run(args, {}, frames=args is WATCHED)[3]
                fragment = [c for c in compiles if c.startswith("fs")]
                if fragment:
                    problems.append(f"with the build's cache, {args} compiled {fragment}")

    if problems:
        print("\n".join(problems))
        print(f"(runs kept in {work})")
        return 1
    shutil.rmtree(work)
    print(f"driver cache: {runner.runs} runs as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())

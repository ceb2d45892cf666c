#!/usr/bin/python3
"""The desktop program against hostile files and arguments: it neither hangs, nor loses what is
on disk, nor prints outside bytes raw, and every failure says which file and why.

    check_hostile_files.py PROGRAM ASSETS [--jobs N] [--only NAME]

Each case sets up a data folder (or arguments), runs the program with a time limit and checks
its exit code, its output and what is left on disk. Cases that need a user other than root run
the program under setpriv as nobody. The data folders go into a fresh temporary folder that
nobody can reach: a folder of the build tree may have been made private by another test first.
The temporary folder is removed when every case passed and kept (and named) otherwise.
"""

import argparse
import concurrent.futures as cf
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time


def run(cmd, timeout, as_nobody=False, env_extra=None):
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    env.update(env_extra or {})
    if as_nobody:
        cmd = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + cmd
    try:
        p = subprocess.run(cmd, env=env, capture_output=True, timeout=timeout)
        return p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode("latin-1")
    except subprocess.TimeoutExpired as e:
        return "timeout", (e.stdout or b"").decode(errors="replace"), (e.stderr or b"").decode("latin-1")


class Case:
    def __init__(self, name, args, code=0, out=(), err=(), not_err=(), setup=None, after=None,
                 nobody=False, timeout=240, err_in_order=False):
        self.name, self.args, self.code, self.out, self.err = name, args, code, out, err
        self.not_err, self.setup, self.after, self.nobody, self.timeout = (
            not_err, setup, after, nobody, timeout)
        self.err_in_order = err_in_order


def lstat_type(path):
    try:
        return stat.S_IFMT(os.lstat(path).st_mode)
    except FileNotFoundError:
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("assets")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--only")
    a = ap.parse_args()
    program, assets = os.path.abspath(a.program), os.path.abspath(a.assets)
    work = tempfile.mkdtemp(prefix="quillamon-hostile-")
    os.chmod(work, 0o755)

    def data(name):
        d = os.path.join(work, name)
        os.makedirs(d)
        os.chmod(d, 0o777)  # reachable by nobody
        return d

    # Level four is the one that reads and writes the store (the cream machine's flavours).
    level4 = ["--headless", "--fast", "--mute", "--seed", "1", "--autoplay", "4",
              "--assets", assets]
    level1 = ["--headless", "--fast", "--mute", "--seed", "1", "--autoplay", "1",
              "--assets", assets]
    quick = ["--headless", "--fast", "--mute", "--quit-after", "2", "--assets", assets]

    # A store to protect: every flavour made, and a key no run of level four writes, so that a
    # run that replaced the file would show.
    body = b"quillamon-store 1\n" + b"".join(
        b"%s=true\n" % k for k in sorted([b"FlavourDone%d" % n for n in range(1, 7)] +
                                         [b"KeptFromEarlierRuns"]))
    h = 0xcbf29ce484222325
    for c in body:
        h = ((h ^ c) * 0x100000001b3) & 0xffffffffffffffff
    good = body + b"checksum %016x\n" % h

    def fifo(d):
        os.mkfifo(os.path.join(d, "settings.store"))

    def zero_link(d):
        os.symlink("/dev/zero", os.path.join(d, "settings.store"))

    def unreadable(d):
        p = os.path.join(d, "settings.store")
        open(p, "wb").write(good)
        os.chmod(p, 0)

    def stale(d):
        open(os.path.join(d, "settings.store"), "wb").write(good)
        for s in ["AbCd12", "zz99QQ"]:
            open(os.path.join(d, "settings.store.tmp." + s), "wb").write(b"half a store")

    def no_photo_folder(d):
        # Where the photos' temporaries go, a folder: the save cannot create its file.
        for n in ["screenshot3.png.tmp", "1screenshot3.png.tmp"]:
            os.mkdir(os.path.join(d, n))

    def pictures_are_folders(d):
        # Folders under the pictures' own names: the file is made, its rename over them fails.
        for n in ["screenshot3.png", "1screenshot3.png"]:
            os.mkdir(os.path.join(d, n))

    def check(*conds):
        return lambda d: [msg for ok, msg in (c(d) for c in conds) if not ok]

    is_fifo = lambda d: (lstat_type(os.path.join(d, "settings.store")) == stat.S_IFIFO,
                         "the FIFO was replaced")
    is_link = lambda d: (lstat_type(os.path.join(d, "settings.store")) == stat.S_IFLNK,
                         "the link was replaced")
    kept = lambda d: (open(os.path.join(d, "settings.store"), "rb").read() == good,
                      "the unreadable store was changed")
    no_tmp = lambda d: (not [n for n in os.listdir(d) if ".tmp." in n],
                        f"temporaries left: {os.listdir(d)}")

    empty_assets = os.path.join(work, "empty-assets")
    os.makedirs(empty_assets)
    closed_assets = os.path.join(work, "closed-assets")
    os.makedirs(closed_assets)
    shutil.copy(os.path.join(assets, "picture-sizes.txt"), closed_assets)
    os.chmod(closed_assets, 0o700)  # root's, closed to nobody

    cases = [
        # A FIFO in place of the store used to hang the game in open() for ever.
        Case("store is a FIFO", level4, 0, out=["autoplay: done 4"],
             err=["not a regular file (a FIFO)", "kept in memory only"], setup=fifo,
             after=check(is_fifo)),
        Case("store is a link to /dev/zero", level4, 0, out=["autoplay: done 4"],
             err=["not a regular file (a character device)"], not_err=["Is a directory"],
             setup=zero_link, after=check(is_link)),
        Case("store cannot be read", level4, 0, out=["autoplay: done 4"],
             err=["Permission denied", "left as it is"], setup=unreadable, after=check(kept),
             nobody=True),
        Case("temporaries of a killed run", quick, 0, setup=stale, not_err=["damaged"],
             after=check(no_tmp, lambda d: (open(os.path.join(d, "settings.store"), "rb").read()
                                            == good, "the store changed"))),
        Case("photo cannot be saved", level4, 0, out=["autoplay: done 4"],
             err=["screenshot3.png (create: Is a directory)"], setup=no_photo_folder),
        # Written on another thread in a fast run, the pictures' failed writes are still told,
        # each before what follows from it, and the run ends as before.
        Case("pictures cannot replace folders", level1, 0, out=["autoplay: done 1"],
             err=["cannot write {d}/screenshot3.png (rename: Is a directory)",
                  "decoration: screenshot3.png was not saved",
                  "decorated picture screenshot3.png is missing",
                  "cannot write {d}/1screenshot3.png (rename: Is a directory)",
                  "photo 1screenshot3.png was not saved",
                  "photo 1screenshot3.png cannot be read back"],
             err_in_order=True, setup=pictures_are_folders),
        Case("--assets names a file", ["--headless", "--assets", os.path.join(assets, "BG.mp3")],
             1, err=["is not a folder (it is a file)"], not_err=["not found"]),
        Case("--assets is empty", ["--headless", "--assets", empty_assets], 1,
             err=["holds none of the game's assets"]),
        Case("--assets cannot be read", ["--headless", "--assets", closed_assets], 1,
             err=["cannot be read: Permission denied"], nobody=True),
        Case("escape bytes in a path", ["--headless", "--assets", "/tmp/\x1b[2J"], 1,
             err=["/tmp/\\x1b[2J"], not_err=["\x1b"]),
        Case("newline in an argument", ["--seed", "1\nquillamon error: forged"], 2,
             err=["\\x0aquillamon error: forged"], not_err=["\nquillamon error: forged"]),
    ]

    def one(case):
        d = data("case-" + "".join(c if c.isalnum() else "-" for c in case.name))
        if case.setup:
            case.setup(d)
        args = list(case.args)
        if "--headless" in args and "--data" not in args:
            args += ["--data", d]
        code, out, err = run([program] + args, case.timeout, case.nobody)
        problems = []
        if code != case.code:
            problems.append(f"exit {code}, expected {case.code}")
        problems += [f"stdout lacks {s!r}" for s in case.out if s not in out]
        expected = [s.replace("{d}", d) for s in case.err]
        problems += [f"stderr lacks {s!r}" for s in expected if s not in err]
        if case.err_in_order:
            at = [err.find(s) for s in expected]
            if at != sorted(at):
                problems.append("stderr has them out of order")
        problems += [f"stderr has {s!r}" for s in case.not_err if s in err]
        if case.after and code != "timeout":
            problems += case.after(d)
        return case, problems, out, err

    failed = 0
    chosen = [c for c in cases if not a.only or a.only in c.name]
    with cf.ThreadPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        for case, problems, out, err in pool.map(one, chosen):
            if problems:
                failed += 1
                print(f"FAILED: {case.name}: " + "; ".join(problems))
                print("  stderr: " + err[-1500:].replace("\n", "\n  "))
            else:
                print(f"ok: {case.name}")

    # A second game on the same data folder says so and keeps its changes in memory; SIGTERM
    # ends the first within a second, and no temporary survives.
    if not a.only or a.only in "second instance and SIGTERM":
        d = data("two-games")
        open(os.path.join(d, "settings.store"), "wb").write(good)
        first = subprocess.Popen(
            [program, "--headless", "--mute", "--quit-after", "120", "--assets", assets,
             "--data", d], env=dict(os.environ, SDL_AUDIODRIVER="dummy"),
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        problems = []
        deadline = time.monotonic() + 60
        while not os.path.exists(os.path.join(d, "settings.store.lock")):
            if time.monotonic() > deadline:
                problems.append("the first game never took the lock")
                break
            time.sleep(0.05)
        time.sleep(0.5)
        code, out, err = run([program] + quick + ["--data", d], 120)
        if code != 0 or "in use by another running game" not in err:
            problems.append(f"second game: exit {code}, stderr {err[-400:]!r}")
        sent = time.monotonic()
        first.send_signal(signal.SIGTERM)
        try:
            first.wait(timeout=10)
        except subprocess.TimeoutExpired:
            first.kill()
            first.wait()
        took = time.monotonic() - sent
        if took > 1.0:
            problems.append(f"the first game took {took:.2f} s to end after SIGTERM")
        if open(os.path.join(d, "settings.store"), "rb").read() != good:
            problems.append("the store changed")
        problems += no_tmp(d)[1:] if not no_tmp(d)[0] else []
        if problems:
            failed += 1
            print("FAILED: second instance and SIGTERM: " + "; ".join(problems))
        else:
            print(f"ok: second instance and SIGTERM (ended {took:.2f} s after the signal)")
    if failed:
        print(f"the cases' folders are kept in {work}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

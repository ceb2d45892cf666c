#!/usr/bin/python3
"""Check the background music of a built asset folder.

    tools/check_music.py DIR

- BG.mp3 holds, for a gapless decoder (its LAME header's delay and padding taken off), exactly
  the samples of the tune as tools/music.py renders it, a whole number of MP3 frames, at least
  two minutes of it;
- the file is that tune: it decodes to the rendered samples;
- it does not come round sooner: shifted by any whole number of bars short of the full length
  it differs from itself, so no shorter stretch simply repeats;
- the loop point is seamless: the wrapped loop, across its seam, is sample for sample what the
  tune's last bars running on into its first bars give, and it is not quiet there.
Prints one line per problem; exit status 1 when there is any.
"""

import argparse
import math
import os
import subprocess
import sys
from array import array

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import music  # noqa: E402
import sounds  # noqa: E402

MIN_SECONDS = 120.0
FRAME = 576  # samples in an MPEG-2 layer III frame (22.05 kHz)


def gapless_samples(path):
    """Samples a gapless decoder gives back: the frames of the Info/Xing header less the LAME
    encoder delay and padding. None when the file has no such header."""
    with open(path, "rb") as f:
        data = f.read(4096)
    at = max(data.find(b"Info"), data.find(b"Xing"))
    if at < 0:
        return None
    flags = int.from_bytes(data[at + 4:at + 8], "big")
    if not flags & 1:
        return None
    frames = int.from_bytes(data[at + 8:at + 12], "big")
    lame = data.find(b"LAME", at)
    if lame < 0:
        return None
    b = data[lame + 21:lame + 24]
    delay, padding = (b[0] << 4) | (b[1] >> 4), ((b[1] & 0xF) << 8) | b[2]
    return frames * FRAME - delay - padding


def decode(path):
    done = subprocess.run(["sox", "-q", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1",
                           "-r", str(sounds.RATE), "-"], capture_output=True, check=True)
    return array("h", done.stdout)


def best_match(decoded, ref, at, span=4000, search=2400):
    """Correlation of ref[at:at+span] with decoded at the offset (up to search) that fits best."""
    seg = ref[at:at + span:4]
    norm = math.sqrt(sum(v * v for v in seg)) or 1.0
    best = -1.0
    for off in range(search):
        win = decoded[at + off:at + off + span:4]
        if len(win) < len(seg):
            break
        dot = sum(a * b for a, b in zip(seg, win))
        wn = math.sqrt(sum(v * v for v in win)) or 1.0
        best = max(best, dot / (norm * wn))
    return best


def self_difference(x, shift, step=97):
    """Relative difference of x and x shifted circularly by shift, over every step-th sample."""
    n = len(x)
    num = sum((x[i] - x[(i + shift) % n]) ** 2 for i in range(0, n, step))
    den = sum(x[i] ** 2 for i in range(0, n, step)) or 1.0
    return math.sqrt(num / den)


def rms(x):
    return math.sqrt(sum(v * v for v in x) / max(1, len(x)))


def check(folder, name="bg", mp3="BG.mp3"):
    problems = []
    rate = sounds.RATE
    path = os.path.join(folder, mp3)
    loop = music.mix(name, rate)
    n = len(loop)
    bar = music.bar_samples(name, rate)
    bars = n // bar
    if n < MIN_SECONDS * rate:
        problems.append(f"the tune is {n / rate:.1f} s before it repeats, under {MIN_SECONDS:.0f} s")
    if n % FRAME:
        problems.append(f"the loop is {n} samples, not a whole number of {FRAME}-sample frames")

    held = gapless_samples(path)
    if held is None:
        problems.append(f"{mp3} has no LAME header with the encoder delay and padding")
    elif held != n:
        problems.append(f"{mp3} holds {held} samples for a gapless decoder, the tune {n}")
    ref = music.samples(loop, sounds.PEAK_DB)
    decoded = decode(path)
    for at in (n // 3, (2 * n) // 3):
        c = best_match(decoded, ref, at)
        if c < 0.9:
            problems.append(f"{mp3} does not decode to the tune near {at / rate:.0f} s "
                            f"(correlation {c:.2f})")

    worst = min(((self_difference(loop, k * bar), k) for k in range(1, bars)), default=(2.0, 0))
    if worst[0] < 0.5:
        problems.append(f"the tune shifted by {worst[1]} bars is nearly itself "
                        f"(difference {worst[0]:.2f}): it repeats after {worst[1] * bar / rate:.1f} s")

    # Tones ring at most a few seconds: four bars either side of the seam hold all that sounds there.
    k = 4
    run_on = music.mix(name, rate, order=list(range(bars - k, bars)) + list(range(k)), wrap=False)
    seam = k * bar
    window = rate  # one second either side of the seam
    across = loop[n - window:] + loop[:window]
    expect = run_on[seam - window:seam + window]
    err = max(abs(a - b) for a, b in zip(across, expect))
    if err > 1e-6 * (max(abs(v) for v in loop) or 1.0):
        problems.append(f"across the loop point the tune differs from the tune running on "
                        f"(by {err:.4f})")
    quiet = rms(across[window - rate // 5:window + rate // 5]) / (rms(loop[::7]) or 1.0)
    if quiet < 0.3:
        problems.append(f"the loop point is quiet ({quiet:.2f} of the tune's level): a gap is heard")
    return problems, n / rate, worst[0]


def main(argv=None):
    ap = argparse.ArgumentParser(description="Check the background music.")
    ap.add_argument("folder")
    args = ap.parse_args(argv)
    problems, seconds, diff = check(args.folder)
    for p in problems:
        print(p)
    print(f"check_music: {seconds:.1f} s before it repeats, least self-difference {diff:.2f}, "
          f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

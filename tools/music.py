"""The background tune, written as notes and rendered in plain Python.

The loop is rendered circularly: a note that rings past the end of the loop
wraps round to its start, so the last sample runs into the first one exactly
as the music would go on, and there is no click and no silence at the seam.
The loop length is a whole number of MP3 frames (576 samples at 22.05 kHz),
so the encoder's frame grid lines up with the loop. lame's info frame records
its encoder delay and padding; gapless decoders (minimp3, mpg123, as used by
SDL_mixer) trim both, giving back exactly the rendered 564480 samples.
"""

import math
from array import array

NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def freq(name):
    """Frequency of a note name such as "C5" or "F#4"."""
    semis = NOTE[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + semis
    return 440.0 * 2 ** ((midi - 69) / 12)


# 150 beats per minute, 16 bars of 4/4: 25.6 s. Melody in eighth notes per bar.
TUNES = {
    "bg": dict(
        bpm=150,
        chords=[["C4", "E4", "G4"], ["B3", "D4", "G4"], ["A3", "C4", "E4"], ["A3", "C4", "F4"]] * 4,
        bass=["C3", "G2", "A2", "F2"] * 4,
        melody=[
            # A
            [("E5", 2), ("G5", 2), ("C6", 2), ("G5", 2)],
            [("D5", 2), ("G5", 2), ("B5", 2), ("G5", 2)],
            [("C5", 2), ("E5", 2), ("A5", 3), ("G5", 1)],
            [("F5", 2), ("A5", 2), ("G5", 2), ("E5", 2)],
            # A'
            [("E5", 2), ("G5", 2), ("C6", 2), ("G5", 2)],
            [("D5", 2), ("G5", 2), ("B5", 2), ("G5", 2)],
            [("C5", 2), ("E5", 2), ("A5", 3), ("G5", 1)],
            [("F5", 2), ("E5", 2), ("D5", 4)],
            # B
            [("G5", 1), ("A5", 1), ("G5", 1), ("E5", 1), ("C5", 4)],
            [("B4", 2), ("D5", 2), ("G5", 4)],
            [("A5", 1), ("B5", 1), ("C6", 2), ("A5", 2), ("E5", 2)],
            [("F5", 2), ("G5", 2), ("A5", 2), ("B5", 2)],
            # A''
            [("E5", 2), ("G5", 2), ("C6", 2), ("G5", 2)],
            [("D5", 2), ("G5", 2), ("B5", 2), ("G5", 2)],
            [("C5", 2), ("E5", 2), ("A5", 3), ("G5", 1)],
            [("D5", 2), ("E5", 2), ("C5", 4)],
        ],
    ),
}


def _add_tone(buf, start, f, rate, amp, decay, partials, attack=0.005, length=None):
    """Add a decaying tone with harmonic partials [(ratio, gain)], wrapping at the end."""
    n_total = len(buf)
    n = int((length if length is not None else decay * 5) * rate)
    att = max(1, int(attack * rate))
    k = math.exp(-1.0 / (decay * rate))
    for ratio, gain in partials:
        w = 2 * math.pi * f * ratio / rate
        if w >= math.pi:
            continue
        c = 2 * math.cos(w)
        y1, y2 = 0.0, -math.sin(w)  # sin(-w), so y0 = sin(0)
        env = amp * gain
        idx = start % n_total
        for i in range(n):
            y = c * y1 - y2
            y2, y1 = y1, y
            e = env * (i / att if i < att else 1.0)
            buf[idx] += y2 * e
            env *= k
            idx += 1
            if idx == n_total:
                idx = 0


def _add_shaker(buf, start, rate, amp, seed):
    """A soft shaker tick: high-passed noise from a fixed linear congruential generator."""
    n_total = len(buf)
    n = int(0.04 * rate)
    state = seed & 0xFFFFFFFF
    prev = 0.0
    env = amp
    k = math.exp(-1.0 / (0.012 * rate))
    idx = start % n_total
    for _ in range(n):
        state = (1103515245 * state + 12345) & 0x7FFFFFFF
        x = state / 0x3FFFFFFF - 1.0
        buf[idx] += (x - prev) * env
        prev = x
        env *= k
        idx = (idx + 1) % n_total


def render(name, rate, peak_db):
    tune = TUNES[name]
    beat = int(round(60.0 / tune["bpm"] * rate))
    eighth = beat // 2
    bars = len(tune["melody"])
    total = bars * 4 * beat
    buf = [0.0] * total
    marimba = [(1.0, 1.0), (4.0, 0.18), (10.0, 0.04)]
    pluck = [(1.0, 1.0), (2.0, 0.25), (3.0, 0.08)]
    bass = [(1.0, 1.0), (2.0, 0.2), (3.0, 0.1)]
    for b in range(bars):
        bar0 = b * 4 * beat
        t = bar0
        for note, length in tune["melody"][b]:
            _add_tone(buf, t, freq(note), rate, 0.30, 0.22 + 0.05 * length, marimba)
            t += length * eighth
        chord = tune["chords"][b]
        for i in range(8):
            _add_tone(buf, bar0 + i * eighth, freq(chord[i % 3] if i % 4 != 3 else chord[1]),
                      rate, 0.10, 0.18, pluck)
        for i in (0, 2):
            _add_tone(buf, bar0 + i * beat, freq(tune["bass"][b]), rate, 0.32, 0.35, bass,
                      attack=0.01)
        for i in range(8):
            _add_shaker(buf, bar0 + i * eighth, rate, 0.05 if i % 2 else 0.025, 7919 * (b * 8 + i + 1))
    peak = max(abs(v) for v in buf) or 1.0
    scale = 32767 * 10 ** (peak_db / 20) / peak
    return array("h", (int(round(v * scale)) for v in buf))

"""The background tune, written as notes and rendered in plain Python.

The loop is rendered circularly: a note that rings past the end of the loop
wraps round to its start, so the last sample runs into the first one exactly
as the music would go on, and there is no click and no silence at the seam.
The loop length is a whole number of MP3 frames (576 samples at 22.05 kHz),
so the encoder's frame grid lines up with the loop. lame's info frame records
its encoder delay and padding; gapless decoders (minimp3, mpg123, as used by
SDL_mixer) trim both, giving back exactly the rendered samples (2822400 for the 128 s piece).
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


# Triads as the plucked accompaniment voices them, and the bass root under each.
CHORDS = {
    "C": (["C4", "E4", "G4"], "C3"),
    "G": (["B3", "D4", "G4"], "G2"),
    "Am": (["A3", "C4", "E4"], "A2"),
    "F": (["A3", "C4", "F4"], "F2"),
    "Dm": (["A3", "D4", "F4"], "D3"),
    "Em": (["B3", "E4", "G4"], "E3"),
}

# The opening tune; it comes back, varied, later in the piece.
_A = [
    [("E5", 2), ("G5", 2), ("C6", 2), ("G5", 2)],
    [("D5", 2), ("G5", 2), ("B5", 2), ("G5", 2)],
    [("C5", 2), ("E5", 2), ("A5", 3), ("G5", 1)],
    [("F5", 2), ("A5", 2), ("G5", 2), ("E5", 2)],
    [("E5", 2), ("G5", 2), ("C6", 2), ("G5", 2)],
    [("D5", 2), ("G5", 2), ("B5", 2), ("G5", 2)],
    [("C5", 2), ("E5", 2), ("A5", 3), ("G5", 1)],
    [("F5", 2), ("E5", 2), ("D5", 4)],
    [("G5", 1), ("A5", 1), ("G5", 1), ("E5", 1), ("C5", 4)],
    [("B4", 2), ("D5", 2), ("G5", 4)],
    [("A5", 1), ("B5", 1), ("C6", 2), ("A5", 2), ("E5", 2)],
    [("F5", 2), ("G5", 2), ("A5", 2), ("B5", 2)],
    [("E5", 2), ("G5", 2), ("C6", 2), ("G5", 2)],
    [("D5", 2), ("G5", 2), ("B5", 2), ("G5", 2)],
    [("C5", 2), ("E5", 2), ("A5", 3), ("G5", 1)],
    [("D5", 2), ("E5", 2), ("C5", 4)],
]

# 150 beats per minute in 4/4, 80 bars: 128 s before the piece comes round again. Each section
# names its chords (one a bar), its melody in eighth notes ("R" rests) and its texture: how the
# accompaniment plays, which of the optional voices join in, how loud the melody is.
TUNES = {
    "bg": dict(bpm=150, sections=[
        # A: the tune, bright and plain
        dict(chords=["C", "G", "Am", "F"] * 4, melody=_A, pluck="chord", shaker="eighths"),
        # B: a new tune over the subdominant, arpeggios rising and falling, shaker on the off-beats
        dict(chords=["F", "C", "G", "Am", "F", "C", "Dm", "G", "Em", "Am", "F", "C", "Dm", "G", "C", "G"],
             melody=[
                 [("A5", 2), ("C6", 2), ("A5", 2), ("F5", 2)],
                 [("G5", 4), ("E5", 2), ("C5", 2)],
                 [("D5", 2), ("G5", 2), ("B5", 2), ("D6", 2)],
                 [("C6", 6), ("R", 2)],
                 [("A5", 1), ("G5", 1), ("F5", 2), ("A5", 2), ("C6", 2)],
                 [("G5", 2), ("E5", 2), ("G5", 2), ("C6", 2)],
                 [("D6", 2), ("C6", 2), ("A5", 2), ("F5", 2)],
                 [("G5", 6), ("R", 2)],
                 [("E5", 2), ("G5", 2), ("B5", 4)],
                 [("A5", 2), ("C6", 2), ("A5", 4)],
                 [("F5", 2), ("A5", 2), ("C6", 2), ("A5", 2)],
                 [("G5", 4), ("E5", 4)],
                 [("F5", 2), ("E5", 2), ("D5", 2), ("F5", 2)],
                 [("B5", 2), ("A5", 2), ("G5", 2), ("D5", 2)],
                 [("E5", 4), ("G5", 2), ("C6", 2)],
                 [("D6", 2), ("B5", 2), ("G5", 4)],
             ], pluck="arpeggio", shaker="offbeats", bass="root_fifth"),
        # C: quiet, in the relative minor: long notes over a soft pad, no plucks, no shaker
        dict(chords=["Am", "F", "C", "G", "Am", "F", "C", "G", "Dm", "Am", "F", "G", "Am", "F", "G", "G"],
             melody=[
                 [("E5", 4), ("C5", 4)],
                 [("A4", 4), ("C5", 4)],
                 [("G4", 4), ("E5", 4)],
                 [("D5", 6), ("R", 2)],
                 [("E5", 2), ("A5", 2), ("G5", 2), ("E5", 2)],
                 [("F5", 4), ("C5", 4)],
                 [("E5", 2), ("D5", 2), ("C5", 2), ("E5", 2)],
                 [("D5", 6), ("R", 2)],
                 [("F5", 4), ("A5", 4)],
                 [("E5", 4), ("C5", 4)],
                 [("A5", 2), ("G5", 2), ("F5", 2), ("A5", 2)],
                 [("G5", 6), ("R", 2)],
                 [("C6", 4), ("B5", 2), ("A5", 2)],
                 [("A5", 4), ("F5", 4)],
                 [("G5", 2), ("A5", 2), ("B5", 2), ("D6", 2)],
                 [("G5", 6), ("R", 2)],
             ], pluck=None, pad=True, shaker=None, bass="whole", melody_amp=0.24),
        # A': the tune again with a second voice a third below and new turns at the phrase ends
        dict(chords=["C", "G", "Am", "F"] * 4,
             melody=_A[:3] + [[("F5", 1), ("G5", 1), ("A5", 2), ("C6", 2), ("A5", 2)]] + _A[4:7]
             + [[("E5", 2), ("D5", 2), ("C5", 2), ("D5", 2)]] + _A[8:11]
             + [[("F5", 2), ("A5", 2), ("G5", 2), ("F5", 1), ("D5", 1)]] + _A[12:],
             pluck="chord", shaker="eighths", harmony=True, bells=True),
        # D: a short bridge, sparse, the melody in long steps and a pause before the return
        dict(chords=["Dm", "G", "Em", "Am", "Dm", "G", "F", "G"],
             melody=[
                 [("F5", 4), ("A5", 4)],
                 [("G5", 4), ("D5", 4)],
                 [("E5", 4), ("G5", 4)],
                 [("A5", 6), ("R", 2)],
                 [("D5", 2), ("F5", 2), ("A5", 2), ("D6", 2)],
                 [("B5", 4), ("G5", 4)],
                 [("A5", 2), ("G5", 2), ("F5", 2), ("E5", 2)],
                 [("D5", 4), ("R", 4)],
             ], pluck="beats", pad=True, shaker="quarters", bass="whole"),
        # A'': half the tune, turning on the dominant back to the top of the piece
        dict(chords=["C", "G", "Am", "F", "C", "G", "Am", "G"],
             melody=_A[:7] + [[("D5", 2), ("F5", 2), ("G5", 2), ("B4", 2)]],
             pluck="chord", shaker="eighths"),
    ]),
}


def _transpose(name, semis):
    """The note semis semitones above name, as a frequency."""
    return freq(name) * 2 ** (semis / 12)


# C major, for the second voice a third below the melody.
_SCALE = ["C", "D", "E", "F", "G", "A", "B"]


def _third_below(name):
    i = _SCALE.index(name[0])
    octave = int(name[1:])
    j = i - 2
    if j < 0:
        j += 7
        octave -= 1
    return _SCALE[j] + str(octave)


def _add_tone(buf, start, f, rate, amp, decay, partials, attack=0.005, length=None, wrap=True):
    """Add a decaying tone with harmonic partials [(ratio, gain)], wrapping at the end
    (or, without wrap, cut off there).

    A tone lasts until it has decayed by 5 time constants (-43 dB); a quieter partial stops
    when it is as soft as the loudest one is then, which saves time and changes nothing heard.
    """
    n_total = len(buf)
    span = (length if length is not None else decay * 5) * rate
    att = max(1, int(attack * rate))
    k = math.exp(-1.0 / (decay * rate))
    for ratio, gain in partials:
        w = 2 * math.pi * f * ratio / rate
        if w >= math.pi:
            continue
        n = int(span if gain >= 1.0 else min(span, decay * rate * (5 + math.log(gain))))
        if not wrap:
            n = min(n, n_total - start)
        c = 2 * math.cos(w)
        y1, y2 = 0.0, -math.sin(w)  # sin(-w), so y0 = sin(0)
        env = amp * gain
        idx = start % n_total
        i = 0
        while i < n:
            # the attack ramp, then plain decay, each up to the end of the loop where it wraps
            stop = min(n, i + n_total - idx)
            ramp = min(stop, att)
            while i < ramp:
                y = c * y1 - y2
                y2, y1 = y1, y
                buf[idx] += y2 * env * (i / att)
                env *= k
                idx += 1
                i += 1
            for j in range(idx, idx + stop - i):
                y = c * y1 - y2
                y2, y1 = y1, y
                buf[j] += y2 * env
                env *= k
            idx += stop - i
            i = stop
            if idx == n_total:
                idx = 0


def _add_shaker(buf, start, rate, amp, seed, wrap=True):
    """A soft shaker tick: high-passed noise from a fixed linear congruential generator."""
    n_total = len(buf)
    n = int(0.04 * rate)
    if not wrap:
        n = min(n, n_total - start)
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


def bars(name):
    """How many bars the tune has before it repeats."""
    return sum(len(sec["chords"]) for sec in TUNES[name]["sections"])


def bar_samples(name, rate):
    return 4 * int(round(60.0 / TUNES[name]["bpm"] * rate))


def mix(name, rate, order=None, wrap=True):
    """The tune as floats: its bars in the given order (all of them by default), with the notes
    that ring past the end wrapped round to the start (wrap) or cut off there."""
    tune = TUNES[name]
    beat = int(round(60.0 / tune["bpm"] * rate))
    eighth = beat // 2
    piece = [(sec, chord, notes) for sec in tune["sections"]
             for chord, notes in zip(sec["chords"], sec["melody"])]
    for sec in tune["sections"]:
        assert len(sec["chords"]) == len(sec["melody"]), "a melody bar for every chord"
    order = list(range(len(piece))) if order is None else list(order)
    buf = [0.0] * (len(order) * 4 * beat)
    marimba = [(1.0, 1.0), (4.0, 0.18), (10.0, 0.04)]
    pluck = [(1.0, 1.0), (2.0, 0.25), (3.0, 0.08)]
    bass = [(1.0, 1.0), (2.0, 0.2), (3.0, 0.1)]
    pad = [(1.0, 1.0), (2.0, 0.12)]
    bell = [(1.0, 1.0), (2.76, 0.3), (5.4, 0.08)]
    def tone(*args, **kw):
        _add_tone(buf, *args, wrap=wrap, **kw)

    def shake(*args):
        _add_shaker(buf, *args, wrap=wrap)

    for pos, b in enumerate(order):
        sec, chord_name, notes = piece[b]
        assert sum(n for _, n in notes) == 8, (chord_name, notes)
        chord, root = CHORDS[chord_name]
        bar0 = pos * 4 * beat
        t = bar0
        for note, length in notes:
            if note != "R":
                amp = sec.get("melody_amp", 0.30)
                tone(t, freq(note), rate, amp, 0.22 + 0.05 * length, marimba)
                if sec.get("harmony"):
                    tone(t, freq(_third_below(note)), rate, 0.13, 0.22 + 0.05 * length, marimba)
            t += length * eighth
        style = sec.get("pluck")
        if style == "chord":
            for i in range(8):
                tone(bar0 + i * eighth, freq(chord[i % 3] if i % 4 != 3 else chord[1]),
                     rate, 0.10, 0.18, pluck)
        elif style == "arpeggio":
            for i, k in enumerate((0, 1, 2, 3, 2, 1, 0, 1)):
                f = freq(chord[k]) if k < 3 else _transpose(chord[0], 12)
                tone(bar0 + i * eighth, f, rate, 0.09, 0.2, pluck)
        elif style == "beats":
            for i in (0, 4):
                for n in chord:
                    tone(bar0 + i * eighth, freq(n), rate, 0.05, 0.3, pluck)
        if sec.get("pad"):
            for n in chord:
                tone(bar0, _transpose(n, 12), rate, 0.035, 0.9, pad, attack=0.25)
        if sec.get("bells"):
            tone(bar0, _transpose(chord[2], 24), rate, 0.04, 0.5, bell)
        kind = sec.get("bass", "halves")
        if kind == "whole":
            tone(bar0, freq(root), rate, 0.30, 0.6, bass, attack=0.02)
        else:
            for i in (0, 2):
                f = freq(root) if kind == "halves" or i == 0 else _transpose(root, 7)
                tone(bar0 + i * beat, f, rate, 0.32, 0.35, bass, attack=0.01)
        shaker = sec.get("shaker")
        for i in range(8):
            seed = 7919 * (b * 8 + i + 1)
            if shaker == "eighths":
                shake(bar0 + i * eighth, rate, 0.05 if i % 2 else 0.025, seed)
            elif shaker == "offbeats" and i % 2:
                shake(bar0 + i * eighth, rate, 0.045, seed)
            elif shaker == "quarters" and i % 2 == 0:
                shake(bar0 + i * eighth, rate, 0.02, seed)
    return buf


def render(name, rate, peak_db):
    """The whole tune, looping, as 16-bit samples peaking at peak_db."""
    return samples(mix(name, rate), peak_db)


def samples(buf, peak_db):
    """Floats scaled to 16-bit samples peaking at peak_db."""
    peak = max(abs(v) for v in buf) or 1.0
    scale = 32767 * 10 ** (peak_db / 20) / peak
    return array("h", (int(round(v * scale)) for v in buf))

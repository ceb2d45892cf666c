"""Sound effects, voices and the background music of the game, as data.

Every entry of SOUNDS names one MP3 of the manifest and how to make it:

- "layers": a list of sox layers mixed together. Each layer is a dict with
  "synth" (the arguments of sox's synth effect), optional "fx" (further sox
  effects), "at" (start offset in seconds) and "vol" (mix gain).
- "say": a phrase spoken by espeak-ng, with optional "voice", "pitch",
  "speed" and "shift" (sox pitch shift in cents, to brighten the voice).
- "music": the name of a tune in music.py.

"loop": a sound that the game loops. Its end is cross-faded into its start
so that it repeats without a click; the value is the cross-fade length.

All sounds are mono, 22.05 kHz. Effects and voices are levelled to one
loudness (see _level) so that no effect is much louder than another.
"""

import math
import os
import subprocess
import tempfile
import wave
from array import array

import music

RATE = 22050
PEAK_DB = -3.0
# Effects are then levelled towards one loudness (RMS), without letting a peak pass PEAK_MAX_DB.
TARGET_RMS_DB = -14.0
PEAK_MAX_DB = -1.0
BITRATE = 64

# espeak-ng voice for every spoken cue: a warm female variant, a little raised and at an easy
# pace. Higher and faster (f4, pitch 80, shifted up 250 cents) sounded squeaky and an offline
# recogniser understood 2 of the 16 praise phrases; this one it understands 15 of 16
# (tools/speech_check.py, the assets.speech test).
VOICE = dict(voice="en-us+f3", pitch=65, speed=150, shift=0)


def _chime(notes, step=0.09, ring=0.55, shape="sine"):
    """A rising bell arpeggio: one short ringing layer per note."""
    return [dict(at=i * step, synth=f"{ring} {shape} {n}",
                 fx=f"fade q 0.003 {ring} {ring * 0.9}", vol=0.8)
            for i, n in enumerate(notes)]


SOUNDS = {
    # --- buttons and taps -------------------------------------------------
    "tapbutton.mp3": dict(layers=[
        dict(synth="0.09 sine 1300-700", fx="fade q 0.002 0.09 0.07"),
        dict(synth="0.03 pinknoise", fx="highpass 2000 fade q 0.001 0.03 0.025", vol=0.3)]),
    "Tap Button.mp3": dict(layers=[
        dict(synth="0.1 sine 950-520", fx="fade q 0.002 0.1 0.08"),
        dict(synth="0.03 pinknoise", fx="highpass 1800 fade q 0.001 0.03 0.025", vol=0.3)]),
    "panal_tap.mp3": dict(layers=[
        dict(synth="0.12 sine 620-420", fx="fade q 0.002 0.12 0.1"),
        dict(synth="0.12 sine 1240-840", fx="fade q 0.002 0.12 0.11", vol=0.35)]),
    "pick_tools.mp3": dict(layers=[
        dict(synth="0.18 sine 400-1100", fx="fade q 0.004 0.18 0.12"),
        dict(synth="0.18 triangle 800-2200", fx="fade q 0.004 0.18 0.14", vol=0.25)]),
    "put_tool.mp3": dict(layers=[
        dict(synth="0.2 sine 260-120", fx="fade q 0.002 0.2 0.17"),
        dict(synth="0.05 brownnoise", fx="lowpass 900 fade q 0.001 0.05 0.045", vol=0.6)]),
    "bake_button.mp3": dict(layers=[
        dict(synth="0.14 square 880", fx="lowpass 2500 fade q 0.003 0.14 0.05", vol=0.5)]),
    "panalselect.mp3": dict(layers=_chime([784, 1175], step=0.07, ring=0.3)),
    "lbsound.mp3": dict(layers=_chime([523, 659, 784, 1047], step=0.08, ring=0.4, shape="triangle")),
    # the short "new step" cue: a soft rising swish with a ping
    "closecamera.mp3": dict(layers=[
        dict(synth="0.22 pinknoise", fx="bandpass 2500 1.5q fade q 0.08 0.22 0.12", vol=0.5),
        dict(at=0.08, synth="0.2 sine 1568", fx="fade q 0.003 0.2 0.18", vol=0.6)]),
    # --- praise and completion --------------------------------------------
    "eyedone.mp3": dict(layers=_chime([1047, 1568], step=0.12, ring=0.5)),
    "particle_sound.mp3": dict(layers=[
        dict(synth="0.7 sine 2000-4200", fx="tremolo 18 70 fade q 0.02 0.7 0.5", vol=0.5),
        dict(synth="0.7 sine 3000-5200", fx="tremolo 23 80 fade q 0.05 0.7 0.5", vol=0.35)]),
    "decosound_1.mp3": dict(layers=_chime([523, 659, 784])),
    "decosound_2.mp3": dict(layers=_chime([587, 740, 880])),
    "decosound_3.mp3": dict(layers=_chime([659, 831, 988, 1319])),
    "decosound_4.mp3": dict(layers=_chime([784, 988, 1175], shape="triangle")),
    "decosound_5.mp3": dict(layers=_chime([880, 1109, 1319, 1760], step=0.07)),
    "decosound_6.mp3": dict(layers=_chime([698, 880, 1047, 1397], step=0.1)),
    "decosound_7.mp3": dict(layers=_chime([1047, 784, 1047, 1568], step=0.08, shape="triangle")),
    "vac_snd_1.mp3": dict(say="Great job!"),
    "vac_snd_2.mp3": dict(say="Awesome!"),
    "vac_snd_3.mp3": dict(say="Well done!"),
    "vac_snd_4.mp3": dict(say="Yummy!"),
    "vac_snd_5.mp3": dict(say="Super!"),
    "vac_snd_6.mp3": dict(say="Wow!"),
    "vac_snd_7.mp3": dict(say="Fantastic!"),
    "vac_snd_8.mp3": dict(say="Good work!"),
    "vac_snd_9.mp3": dict(say="Excellent!"),
    "vac_snd_10.mp3": dict(say="Amazing!"),
    "vac_snd_11.mp3": dict(say="Perfect!"),
    "vac_snd_12.mp3": dict(say="Nice one!"),
    "vac_snd_13.mp3": dict(say="Brilliant!"),
    "vac_snd_14.mp3": dict(say="Hooray!"),
    "vac_snd_15.mp3": dict(say="You did it!"),
    "vac_snd_16.mp3": dict(say="So tasty!"),
    # --- kitchen actions ---------------------------------------------------
    "Cuttur.mp3": dict(layers=[
        dict(synth="0.06 whitenoise", fx="highpass 1500 fade q 0.002 0.06 0.05", vol=0.6),
        dict(at=0.04, synth="0.25 sine 180-70", fx="fade q 0.002 0.25 0.22"),
        dict(at=0.04, synth="0.08 brownnoise", fx="lowpass 700 fade q 0.001 0.08 0.07", vol=0.7)]),
    "potato_clean.mp3": dict(layers=[
        dict(synth="0.5 pinknoise", fx="bandpass 4000 1.5q tremolo 14 60 fade q 0.03 0.5 0.15"),
    ]),
    "eat_sound.mp3": dict(layers=[
        dict(synth="0.28 brownnoise", fx="bandpass 1200 0.8q tremolo 38 90 fade q 0.002 0.28 0.2"),
        dict(synth="0.08 whitenoise", fx="highpass 3000 fade q 0.001 0.08 0.07", vol=0.4)]),
    "camera_sound.mp3": dict(layers=[
        dict(synth="0.04 whitenoise", fx="bandpass 3500 1q fade q 0.001 0.04 0.035"),
        dict(at=0.11, synth="0.06 whitenoise", fx="bandpass 2500 1q fade q 0.001 0.06 0.05", vol=0.8),
        dict(at=0.11, synth="0.12 sine 300-120", fx="fade q 0.002 0.12 0.1", vol=0.4)]),
    "bake_open.mp3": dict(layers=[
        dict(synth="0.35 sawtooth 210-250", fx="lowpass 900 tremolo 30 40 fade q 0.03 0.35 0.1", vol=0.3),
        dict(at=0.32, synth="0.18 sine 110-60", fx="fade q 0.002 0.18 0.16"),
        dict(at=0.32, synth="0.08 brownnoise", fx="lowpass 600 fade q 0.001 0.08 0.07", vol=0.6)]),
    "CandleBlow.mp3": dict(loop=0.15, layers=[
        dict(synth="1.2 pinknoise", fx="lowpass 1400 highpass 150 tremolo 2.5 30")]),
    # --- loops the game repeats while something runs ------------------------
    "mix_water.mp3": dict(loop=0.2, layers=[
        dict(synth="1.6 pinknoise", fx="bandpass 900 0.7q tremolo 7 50"),
        dict(synth="1.6 sine 500-700", fx="tremolo 11 100", vol=0.15)]),
    "mix_suger.mp3": dict(loop=0.15, layers=[
        dict(synth="1.2 whitenoise", fx="highpass 3000 tremolo 31 95", vol=0.8)]),
    "CreamSound.mp3": dict(loop=0.2, layers=[
        dict(synth="1.4 brownnoise", fx="lowpass 700 tremolo 4 60"),
        dict(synth="1.4 pinknoise", fx="bandpass 1500 1q tremolo 9 70", vol=0.3)]),
    "MIx_sound.mp3": dict(loop=0.2, layers=[
        dict(synth="1.2 pinknoise", fx="bandpass 1100 1.2q tremolo 1.67 85"),
        dict(synth="1.2 brownnoise", fx="lowpass 400", vol=0.3)]),
    "mixrunning.mp3": dict(loop=0.1, layers=[
        dict(synth="1.0 sawtooth 130", fx="lowpass 1200 tremolo 25 30", vol=0.6),
        dict(synth="1.0 pinknoise", fx="bandpass 2500 1q", vol=0.25)]),
    "grinder.mp3": dict(loop=0.1, layers=[
        dict(synth="1.0 sawtooth 95", fx="lowpass 1600 tremolo 40 35", vol=0.7),
        dict(synth="1.0 square 190", fx="lowpass 800", vol=0.2),
        dict(synth="1.0 pinknoise", fx="bandpass 1800 0.8q", vol=0.35)]),
    "bake_working.mp3": dict(loop=0.2, layers=[
        dict(synth="1.6 sine 60", vol=0.6),
        dict(synth="1.6 sine 120", vol=0.3),
        dict(synth="1.6 pinknoise", fx="lowpass 500 tremolo 0.625 30", vol=0.4)]),
    "Clock_Sound.mp3": dict(loop=0.0, layers=[
        dict(synth="0.04 sine 2400", fx="fade q 0.001 0.04 0.035 pad 0 0.46"),
        dict(at=0.5, synth="0.04 sine 1900", fx="fade q 0.001 0.04 0.035 pad 0 0.46")]),
    "ISound.mp3": dict(loop=0.0, layers=[
        dict(at=t, synth=f"0.12 sine {f}", fx="fade q 0.001 0.12 0.11", vol=0.6)
        for t, f in [(0.0, 3100), (0.17, 2600), (0.31, 3500), (0.52, 2900),
                     (0.66, 3300), (0.85, 2500), (1.02, 3700), (1.19, 2800)]
    ] + [dict(synth="1.4 whitenoise", fx="highpass 5000 tremolo 6 80", vol=0.08)]),
    # --- background music -----------------------------------------------------
    "BG.mp3": dict(music="bg", bitrate=80),
}


def _run(cmd):
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: {done.stderr.strip()}")


def _read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getnchannels() == 1 and w.getsampwidth() == 2
        data = array("h", w.readframes(w.getnframes()))
    return data


def _write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(samples.tobytes())


def _sox_base():
    # -R: repeatable noise and dither, so the same recipe gives the same bytes.
    return ["sox", "-R", "-q"]


def _render_layers(recipe, tmp):
    parts = []
    for i, layer in enumerate(recipe["layers"]):
        out = os.path.join(tmp, f"layer{i}.wav")
        cmd = _sox_base() + ["-n", "-r", str(RATE), "-c", "1", "-b", "16", out,
                             "synth"] + layer["synth"].split()
        cmd += layer.get("fx", "").split()
        if layer.get("at"):
            cmd += ["pad", str(layer["at"]), "0"]
        _run(cmd)
        parts.append((layer.get("vol", 1.0), out))
    mixed = os.path.join(tmp, "mixed.wav")
    if len(parts) == 1:
        cmd = _sox_base() + ["-v", str(parts[0][0]), parts[0][1], mixed]
    else:
        cmd = _sox_base() + ["-m"]
        for vol, path in parts:
            cmd += ["-v", str(vol), path]
        cmd += [mixed]
    _run(cmd + ["gain", "-n", str(PEAK_DB)])
    return mixed


def _render_speech(recipe, tmp):
    opts = dict(VOICE)
    opts.update({k: recipe[k] for k in ("voice", "pitch", "speed", "shift") if k in recipe})
    raw = os.path.join(tmp, "say.wav")
    _run(["espeak-ng", "-v", opts["voice"], "-p", str(opts["pitch"]), "-s", str(opts["speed"]),
          "-w", raw, recipe["say"]])
    out = os.path.join(tmp, "voice.wav")
    # Trim the silence espeak leaves around the phrase, brighten if asked, normalise.
    shift = ["pitch", str(opts["shift"])] if opts["shift"] else []
    _run(_sox_base() + [raw, "-r", str(RATE), "-c", "1", "-b", "16", out,
                        "silence", "1", "0.01", "0.5%", "reverse", "silence", "1", "0.01", "0.5%",
                        "fade", "q", "0.03", "reverse", "fade", "q", "0.01"]
         + shift + ["gain", "-n", str(PEAK_DB)])
    return out


def _make_loop(path, xfade):
    """Fold the tail into the head so the sound repeats without a seam.

    The last `xfade` seconds are faded out over the first `xfade` seconds
    faded in, and dropped from the end: sample n-1 then runs straight into
    sample 0 of the original head's continuation.
    """
    s = _read_wav(path)
    n = int(xfade * RATE)
    if n <= 0 or len(s) <= 2 * n:
        return
    body = array("h", s[:len(s) - n])
    tail = s[len(s) - n:]
    for i in range(n):
        a = i / n
        v = body[i] * a + tail[i] * (1.0 - a)
        body[i] = max(-32768, min(32767, int(round(v))))
    _write_wav(path, body)


def _level(path):
    """Bring a sound towards TARGET_RMS_DB, limited so that its peak stays below PEAK_MAX_DB."""
    s = _read_wav(path)
    if not s:
        return
    peak = max(abs(v) for v in s) or 1
    rms = math.sqrt(sum(v * v for v in s) / len(s)) or 1.0
    peak_db = 20 * math.log10(peak / 32768)
    rms_db = 20 * math.log10(rms / 32768)
    gain = 10 ** (min(TARGET_RMS_DB - rms_db, PEAK_MAX_DB - peak_db) / 20)
    _write_wav(path, array("h", (max(-32768, min(32767, int(round(v * gain)))) for v in s)))


def encode_mp3(wav, out, bitrate=BITRATE):
    # lame writes no ID3 tag unless asked and no date anywhere; its LAME info
    # frame records the encoder delay and padding, which gapless decoders use.
    tmp = out + ".part"
    _run(["lame", "--silent", "-m", "m", "-b", str(bitrate), "-q", "2", "--noreplaygain",
          wav, tmp])
    os.replace(tmp, out)


def build(name, outdir):
    """Make one sound of SOUNDS into outdir. Returns the output path."""
    recipe = SOUNDS[name]
    with tempfile.TemporaryDirectory(prefix="qsnd") as tmp:
        if "music" in recipe:
            wav = os.path.join(tmp, "music.wav")
            _write_wav(wav, music.render(recipe["music"], RATE, PEAK_DB))
        elif "say" in recipe:
            wav = _render_speech(recipe, tmp)
            _level(wav)
        else:
            wav = _render_layers(recipe, tmp)
            if "loop" in recipe:
                _make_loop(wav, recipe["loop"])
            _level(wav)
        out = os.path.join(outdir, name)
        encode_mp3(wav, out, recipe.get("bitrate", BITRATE))
    return out

#!/usr/bin/python3
"""How well an offline recogniser understands the spoken praise.

    tools/speech_check.py DIR [--min N]

Each vac_snd_*.mp3 of DIR is decoded to 16 kHz and given to pocketsphinx with a
grammar of the sixteen praise phrases, so the recogniser has to choose one of
them; a file counts as understood when it chooses the phrase that file says.
Prints one line per file and the score; exit status 1 below --min.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sounds  # noqa: E402


def phrase(text):
    """"You did it!" -> "you did it": the words as the grammar spells them."""
    return " ".join(re.findall(r"[a-z']+", text.lower()))


def praise():
    """{file name: phrase} of every spoken praise cue."""
    return {n: phrase(r["say"]) for n, r in sounds.SOUNDS.items()
            if n.startswith("vac_snd_") and "say" in r}


def grammar(phrases):
    return ("#JSGF V1.0;\ngrammar praise;\npublic <p> = "
            + " | ".join(sorted(set(phrases))) + " ;\n")


def recognise(mp3, gram, tmp):
    wav = os.path.join(tmp, "in.wav")
    subprocess.run(["sox", "-q", mp3, "-r", "16000", "-c", "1", "-b", "16", wav],
                   check=True, stderr=subprocess.DEVNULL)
    done = subprocess.run(["pocketsphinx_continuous", "-infile", wav, "-jsgf", gram,
                           "-logfn", os.devnull], capture_output=True, text=True, check=True)
    return " ".join(done.stdout.split())


def score(folder):
    """[(file, expected, heard)] for every praise file of folder."""
    cues = praise()
    out = []
    with tempfile.TemporaryDirectory(prefix="qspeech") as tmp:
        gram = os.path.join(tmp, "praise.gram")
        with open(gram, "w") as f:
            f.write(grammar(cues.values()))
        for name in sorted(cues, key=lambda n: int(re.findall(r"\d+", n)[0])):
            out.append((name, cues[name], recognise(os.path.join(folder, name), gram, tmp)))
    return out


def main(argv=None):
    ap = argparse.ArgumentParser(description="Score the spoken praise with pocketsphinx.")
    ap.add_argument("folder")
    ap.add_argument("--min", type=int, default=0, help="fewest files that must be understood")
    args = ap.parse_args(argv)
    results = score(args.folder)
    good = 0
    for name, want, heard in results:
        ok = want == heard
        good += ok
        print(f"{'ok ' if ok else 'BAD'} {name}: says {want!r}, heard {heard!r}")
    print(f"speech_check: {good} of {len(results)} understood (need {args.min})")
    return 0 if good >= args.min else 1


if __name__ == "__main__":
    sys.exit(main())

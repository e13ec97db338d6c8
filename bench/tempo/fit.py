#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Refits the weights of the cues that choose the beat's level among the comb's peaks (Periodicity.cpp).

Each song gives its candidates and their cues (hear_cues, one JSON line a file, or a few a file from
the listener's looks with --window) and its true tempo (manifest.tsv). The choice is a multinomial logistic one: a candidate's score is the weighed sum of its
cues, and the fit maximises the log of the share of softmax(score) that falls on the candidates within
4 % of the true tempo, less a small L2 penalty. Prints the weights, and how often the chosen candidate
is the true tempo's level: on the songs fitted, and on songs held out (every other set, and random
halves of all of them).

    fit.py --set SET_FOLDER CUES.jsonl [--set SET_FOLDER CUES.jsonl ...] [--weights w1,w2,...]
"""

import argparse
import json
import math
import random
from pathlib import Path

TOLERANCE = 0.04
CUES = ["Regularity", "Prior", "Tilt", "MidOnHalf", "FourBeats", "HatsOnHalves", "SixteenBeats", "HalfComb",
        "ChordsOnTwo", "ChordsOnFour", "ChordsOnOne"]
# songWeights; --weights for windowWeights
WEIGHTS = [3.99, 4.26, 1.41, 1.75, 1.60, 0.53, 1.49, 1.28, -1.02, 1.93, -1.02]


def loadSet(folder, cuesPath):
    tempos = {}
    for line in (Path(folder) / "manifest.tsv").read_text().splitlines()[1:]:
        fields = line.split("\t")
        tempos[fields[0]] = float(fields[1])
    songs = []
    for line in Path(cuesPath).read_text().splitlines():
        song = json.loads(line)
        tempo = tempos[song["file"]]
        cands = song["candidates"]
        right = [i for i, c in enumerate(cands) if abs(c["bpm"] / tempo - 1) <= TOLERANCE]
        songs.append({"file": song["file"], "window": song.get("window", 0), "tempo": tempo, "cues": [c["cues"] for c in cands],
                      "bpms": [c["bpm"] for c in cands], "right": right, "set": Path(folder).name})
    return songs


def chosen(song, w):
    scores = [sum(a * b for a, b in zip(w, cues)) for cues in song["cues"]]
    return max(range(len(scores)), key=lambda i: scores[i]) if scores else -1


def accuracy(songs, w):
    return sum(1 for s in songs if chosen(s, w) in s["right"]) / max(1, len(songs))


def fit(songs, start, l2=0.002, rate=0.3, steps=6000):
    w = list(start)
    usable = [s for s in songs if s["right"]]
    for _ in range(steps):
        grad = [-2 * l2 * x * len(usable) for x in w]
        for s in usable:
            scores = [sum(a * b for a, b in zip(w, cues)) for cues in s["cues"]]
            top = max(scores)
            exps = [math.exp(x - top) for x in scores]
            total = sum(exps)
            good = sum(exps[i] for i in s["right"])
            for k in range(len(w)):
                expected = sum(e * c[k] for e, c in zip(exps, s["cues"])) / total
                expectedGood = sum(exps[i] * s["cues"][i][k] for i in s["right"]) / good
                grad[k] += expectedGood - expected
        w = [x + rate * g / len(usable) for x, g in zip(w, grad)]
    return w


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--set", nargs=2, action="append", metavar=("FOLDER", "CUES"), required=True)
    parser.add_argument("--weights", help="weights to score instead of the built-in ones")
    parser.add_argument("--halvings", type=int, default=10)
    parser.add_argument("--l2", type=float, default=0.002, help="the weights' penalty")
    parser.add_argument("--steps", type=int, default=6000)
    args = parser.parse_args()
    sets = [loadSet(folder, cues) for folder, cues in args.set]
    everything = [s for songs in sets for s in songs]
    w0 = [float(x) for x in args.weights.split(",")] if args.weights else WEIGHTS

    print("the weights as they are:", ", ".join(f"{x:.2f}" for x in w0))
    for songs in sets:
        reachable = sum(1 for s in songs if s["right"])
        print(f"  {songs[0]['set']}: level right {accuracy(songs, w0):.0%} of {len(songs)}"
              f" (a candidate at the tempo in {reachable})")

    fitted = lambda songs: fit(songs, w0, l2=args.l2, steps=args.steps)  # noqa: E731
    w = fitted(everything)
    print("fitted on all:", ", ".join(f"{x:.2f}" for x in w))
    for songs in sets:
        print(f"  {songs[0]['set']}: level right {accuracy(songs, w):.0%} (in the fit)")
    for i, held in enumerate(sets):
        rest = [s for j, songs in enumerate(sets) if j != i for s in songs]
        if rest:
            print(f"  fitted without {held[0]['set']}: it gets {accuracy(held, fitted(rest)):.0%}")
    rng = random.Random(1)
    held = []
    # Halves of the songs: a song's looks at several points (hear_cues --window) stay together.
    names = sorted({(s["set"], s["file"]) for s in everything})
    for _ in range(args.halvings):
        rng.shuffle(names)
        fitHalf = set(names[:len(names) // 2])
        held.append(accuracy([s for s in everything if (s["set"], s["file"]) not in fitHalf],
                             fitted([s for s in everything if (s["set"], s["file"]) in fitHalf])))
    print(f"  random halves held out: {sum(held) / len(held):.0%} (from {min(held):.0%} to {max(held):.0%})")
    for s in everything:
        c = chosen(s, w)
        if c not in s["right"]:
            at = f" ({s['window']} s in)" if s["window"] else ""
            print(f"  miss {s['file']}{at}: {s['tempo']:g} heard at {s['bpms'][c] if c >= 0 else 0:.2f}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Renders the tempo set: composes each song as a type-1 MIDI file, plays it through FluidSynth with
the FluidR3 General MIDI sound font, and converts it to the song's format. Writes manifest.tsv (file,
true tempo in quarter notes a minute, style, meter, seconds, format) beside the files.

The folder is reused while its stamp matches these sources; render again with --force.
"""

import argparse
import concurrent.futures
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import compose  # noqa: E402
from songs import SONGS  # noqa: E402

SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATES = {"22": 22050, "32": 32000, "44": 44100, "48": 48000, "96": 96000}
SOURCES = ["render.py", "compose.py", "midi.py", "songs.py"]


def stamp():
    here = Path(__file__).resolve().parent
    digest = hashlib.sha256()
    for name in SOURCES:
        digest.update((here / name).read_bytes())
    return digest.hexdigest()[:16]


def parseFormat(fmt):
    """wav48m -> ("wav", 48000, 1); mp3 -> ("mp3", 44100, 2)."""
    kind = next(k for k in ("wav", "flac", "ogg", "mp3", "opus") if fmt.startswith(k))
    rest = fmt[len(kind):]
    channels = 1 if rest.endswith("m") else 2
    rest = rest.rstrip("m")
    return kind, RATES[rest] if rest else 44100, channels


def styleText(song):
    text = song.style.name
    if song.halfTime:
        text += ", half-time feel"
    if song.beatQuarters != 1:
        text += f", counted in dotted quarters at {song.bpm:g}"
    if song.drift:
        text += f", played without a click (the tempo wanders up to {100 * song.drift:g} %)"
    if not song.style.drums:
        text += ", no drums"
    intro = {"silence": "silent intro", "pads": "intro without drums", "hats": "intro of hi-hats and bass"}
    if song.intro in intro:
        text += ", " + intro[song.intro]
    return text


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def renderMidi(mid, target, fmt, level, scratch, cut=None):
    """Plays mid through FluidSynth and writes target in fmt (see parseFormat), normalised to level dB and
    cut to its first `cut` seconds where given. Returns the file's length in seconds."""
    kind, rate, channels = parseFormat(fmt)
    raw = scratch / f"{target.stem}.raw.wav"
    run(["fluidsynth", "-n", "-i", "-q", "-F", str(raw), "-O", "float", "-T", "wav", "-r", "44100",
         "-g", "0.5", SOUND_FONT, str(mid)])
    # -R: sox's dither repeats from run to run, so a render is the same file every time
    shape = ["-c", str(channels), "-r", str(rate)]
    effects = (["trim", "0", str(cut)] if cut else []) + ["gain", "-n", str(level)]
    if kind == "opus":
        pcm = scratch / f"{target.stem}.wav"
        run(["sox", "-R", str(raw), "-b", "16", *shape, str(pcm), *effects])
        # a fixed stream serial: opusenc picks a random one, and the file would differ from run to run
        bitrate = "96" if channels == 2 else "48"
        run(["opusenc", "--quiet", "--serial", "1", "--bitrate", bitrate, str(pcm), str(target)])
    else:
        options = {"wav": ["-b", "16"], "flac": ["-b", "24" if rate > 44100 else "16"],
                   "ogg": ["-C", "5"], "mp3": ["-C", "192" if channels == 2 else "96"]}[kind]
        run(["sox", "-R", str(raw), *options, *shape, str(target), *effects])
    raw.unlink()
    # soxi cannot open Opus: take the length from the PCM it was encoded from
    measured = pcm if kind == "opus" else target
    seconds = float(subprocess.run(["soxi", "-D", str(measured)], check=True, capture_output=True,
                                   text=True).stdout.strip())
    if kind == "opus":
        pcm.unlink()
    return seconds


def renderSong(song, out, scratch):
    kind, _rate, _channels = parseFormat(song.fmt)
    name = f"{song.name}.{kind}"
    mid = out / "midi" / f"{song.name}.mid"
    # in quarter notes a minute as the file holds it, in whole microseconds a quarter: 133.33 is 133.32985…
    tempo = compose.Composer(song).compose(str(mid))
    seconds = renderMidi(mid, out / name, song.fmt, song.level, scratch)
    return [name, f"{tempo:.3f}", styleText(song),
            f"{song.style.meter[0]}/{song.style.meter[1]}", f"{seconds:.1f}", song.fmt]


def ensure(out, jobs=2, force=False):
    """Renders the set into out unless it is there already, from these very sources."""
    out = Path(out)
    stampFile = out / "stamp"
    # taken before rendering, so that sources edited meanwhile make the next run render again
    sources = stamp()
    if not force and stampFile.exists() and stampFile.read_text().strip() == sources \
            and (out / "manifest.tsv").exists():
        return
    for tool in ("fluidsynth", "sox", "soxi", "opusenc"):
        if shutil.which(tool) is None:
            sys.exit(f"render.py: {tool} is missing (scripts/setup.sh installs it)")
    if not Path(SOUND_FONT).exists():
        sys.exit(f"render.py: {SOUND_FONT} is missing (fluid-soundfont-gm)")
    if out.exists():
        shutil.rmtree(out)
    (out / "midi").mkdir(parents=True)
    print(f"tempo set: rendering {len(SONGS)} songs into {out}", flush=True)
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        rows = list(pool.map(lambda s: renderSong(s, out, Path(tmp)), SONGS))
    with open(out / "manifest.tsv", "w") as f:
        f.write("file\ttempo\tstyle\tmeter\tseconds\tformat\n")
        for row in rows:
            f.write("\t".join(row) + "\n")
    stampFile.write_text(sources + "\n")
    print(f"tempo set: {len(rows)} files, {sum(float(r[4]) for r in rows) / 60:.1f} minutes", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=Path, help="folder for the files and manifest.tsv")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--force", action="store_true", help="render again even when the stamp matches")
    args = parser.parse_args()
    ensure(args.out, args.jobs, args.force)


if __name__ == "__main__":
    main()

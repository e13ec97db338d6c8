#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Renders the set of songs written by others: the MIDI music of Debian packages under a free licence,
fetched with `apt-get download` and unpacked, never installed. Keeps each song whose tempo map holds one
tempo over the part rendered (its first 120 s) and that lasts 30 s or more, plays it as render.py plays
the composed songs, and writes manifest.tsv in render.py's columns. The songs left out, and why, go to
dropped.tsv; the packages, their versions and their licences to packages.tsv.

The folder is reused while its stamp (these sources and the packages' versions) matches; --force renders
again.
"""

import argparse
import collections
import concurrent.futures
import hashlib
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import midi  # noqa: E402
import render  # noqa: E402

# package: (licence, the files that hold its music)
PACKAGES = {
    "freedoom": ("BSD-3-Clause", ["usr/share/games/doom/freedoom*.wad"]),
    "planetblupi-music-midi": ("GPL-3+", ["usr/share/planetblupi/music/*.mid"]),
    "openttd-openmsx": ("GPL-2", ["usr/share/games/openttd/baseset/openmsx/*.mid"]),
}
SOURCES = ["outside.py", "render.py", "midi.py"]
LONGEST = 120  # seconds rendered of each song: the estimate reads the whole file
SHORTEST = 30
STEADY = 0.005  # tempo events this close to each other are one tempo written again
FORMAT = "flac"
LEVEL = -1
GRIDDED = 0.5  # the least gridShare of a song that keeps to its tempo map: notes at random give 0.25
DEFAULT_TEMPO = 500_000  # µs a quarter, where a file sets none


def candidateVersions():
    """The version apt would fetch of each package, asked once: apt-cache takes seconds a call."""
    show = subprocess.run(["apt-cache", "show", "--no-all-versions", *PACKAGES], capture_output=True,
                          text=True)
    versions, package = {}, None
    for line in show.stdout.splitlines():
        if line.startswith("Package:"):
            package = line.split(":", 1)[1].strip()
        elif line.startswith("Version:") and package in PACKAGES:
            versions[package] = line.split(":", 1)[1].strip()
    missing = [package for package in PACKAGES if package not in versions]
    if missing:
        sys.exit(f"outside.py: apt knows no {', '.join(missing)} "
                 "(scripts/setup.sh --bench runs apt-get update)")
    return {package: versions[package] for package in PACKAGES}


def stamp(versions):
    digest = hashlib.sha256()
    for name in SOURCES:
        digest.update((HERE / name).read_bytes())
    for package, version in sorted(versions.items()):
        digest.update(f"{package}={version}\n".encode())
    return digest.hexdigest()[:16]


def wadMidis(path):
    """The music lumps (D_*) of a WAD: (lump name, bytes)."""
    data = path.read_bytes()
    _kind, count, directory = struct.unpack_from("<4sii", data, 0)
    for i in range(count):
        offset, size, name = struct.unpack_from("<ii8s", data, directory + 16 * i)
        name = name.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("D_"):
            yield name, data[offset:offset + size]


def _readVarLen(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos


def _tracks(data):
    """The track chunks of a standard MIDI file."""
    pos = 8 + struct.unpack_from(">I", data, 4)[0]
    while pos + 8 <= len(data):
        kind, size = struct.unpack_from(">4sI", data, pos)
        if kind == b"MTrk":
            yield data[pos + 8:pos + 8 + size]
        pos += 8 + size


def _events(track):
    """(tick, offset, status, data) of each event of a track; a meta event's status is 0xFF00 + its kind."""
    pos, tick, running = 0, 0, 0
    while pos < len(track):
        start = pos
        delta, pos = _readVarLen(track, pos)
        tick += delta
        status = track[pos]
        if status in (0xFF, 0xF0, 0xF7):
            if status == 0xFF:
                status = 0xFF00 + track[pos + 1]
                pos += 1
            size, pos = _readVarLen(track, pos + 1)
            yield tick, start, status, track[pos:pos + size]
            pos += size
            if status == 0xFF2F:
                return
            continue
        # a data byte first: the status of the event before goes on (running status)
        if status & 0x80:
            running = status
            pos += 1
        size = 1 if running & 0xF0 in (0xC0, 0xD0) else 2
        yield tick, start, running, track[pos:pos + size]
        pos += size


def cut(data, lastTick):
    """The MIDI file with every event after lastTick left out, so FluidSynth plays no more than is kept."""
    out = bytearray(data[:8 + struct.unpack_from(">I", data, 4)[0]])
    for track in _tracks(data):
        end, tick, channels = len(track), 0, set()
        for at, start, status, _ in _events(track):
            if at > lastTick or status == 0xFF2F:
                end = start
                break
            tick = at
            if status < 0xF0:
                channels.add(status & 0x0F)
        # FluidSynth renders until every voice is quiet: a note still held would sound for ever
        release = b"".join(bytes([0xB0 | channel, 64, 0, 0, 0xB0 | channel, 123, 0, 0])
                           for channel in sorted(channels))
        body = track[:end] + midi._varLen(lastTick - tick) + release + b"\xff\x2f\x00"
        out += b"MTrk" + struct.pack(">I", len(body)) + body
    return bytes(out)


class Song:
    """What the benchmark needs of a standard MIDI file: its tempo map, meters, notes and length."""

    def __init__(self, data):
        if data[:4] != b"MThd":
            raise ValueError("not a standard MIDI file" + (" (MUS)" if data[:4] == b"MUS\x1a" else ""))
        fmt, division = struct.unpack_from(">H2xH", data, 8)
        if division & 0x8000:
            raise ValueError("time in SMPTE frames, not in quarter notes")
        if fmt == 2:
            raise ValueError("format 2: tracks that play one after another")
        self.ticksPerQuarter = division
        self.tempos = []  # (tick, µs a quarter)
        self.meters = []  # (tick, "n/d")
        self.notes = []  # (tick, channel) of each note-on
        self.lastTick = 0
        for track in _tracks(data):
            for tick, _start, status, body in _events(track):
                if status == 0xFF51 and len(body) == 3:
                    self.tempos.append((tick, int.from_bytes(body, "big")))
                elif status == 0xFF58 and len(body) >= 2:
                    self.meters.append((tick, f"{body[0]}/{2 ** body[1]}"))
                elif status < 0xF0 and status & 0xF0 == 0x90 and len(body) == 2 and body[1] > 0:
                    self.notes.append((tick, status & 0x0F))
                if status < 0xF0 and status & 0xF0 in (0x80, 0x90):
                    self.lastTick = max(self.lastTick, tick)
        # by tick alone: of two tempos at one tick, the one written later is the one that plays
        self.tempos.sort(key=lambda event: event[0])
        if not self.tempos or self.tempos[0][0] > 0:
            self.tempos.insert(0, (0, DEFAULT_TEMPO))

    def tickAt(self, seconds):
        fromTick, micros = self.tempos[0]
        for nextTick, nextMicros in self.tempos[1:]:
            if self.seconds(nextTick) >= seconds:
                break
            fromTick, micros = nextTick, nextMicros
        return fromTick + round((seconds - self.seconds(fromTick)) * 1e6 * self.ticksPerQuarter / micros)

    def seconds(self, tick):
        total, (fromTick, micros) = 0.0, self.tempos[0]
        for nextTick, nextMicros in self.tempos[1:]:
            if nextTick >= tick:
                break
            total += (nextTick - fromTick) * micros / self.ticksPerQuarter / 1e6
            fromTick, micros = nextTick, nextMicros
        return total + (tick - fromTick) * micros / self.ticksPerQuarter / 1e6

    def length(self):
        return self.seconds(self.lastTick)

    def temposUntil(self, end):
        """(seconds in force, quarter notes a minute) of each tempo that plays before end seconds."""
        found = []
        for i, (tick, micros) in enumerate(self.tempos):
            start = self.seconds(tick)
            stop = self.seconds(self.tempos[i + 1][0]) if i + 1 < len(self.tempos) else end
            if start < end and min(stop, end) > start:
                found.append((min(stop, end) - start, 60e6 / micros))
        return found

    def metersUntil(self, end):
        shown = []
        for tick, meter in sorted(self.meters):
            if self.seconds(tick) < end and (not shown or shown[-1] != meter):
                shown.append(meter)
        if len(shown) > 3:
            return ", ".join(shown[:3]) + " and more"
        return ", ".join(shown) if shown else "none given"

    def gridShare(self, end):
        """The largest share of the note onsets before end that lie on one grid of the quarter (halves,
        thirds, quarters, sixths or eighths of it, at the grid's best phase), within an eighth of the
        grid's step: about 1 for a song written to its tempo map, 0.25 for notes that keep to none."""
        onsets = [tick for tick, _ in self.notes if self.seconds(tick) < end]
        best = 0.0
        for parts in (2, 3, 4, 6, 8):
            step = self.ticksPerQuarter / parts
            phases = collections.Counter(round(tick % step) for tick in onsets).most_common(4)
            for phase, _ in phases:
                near = sum(1 for tick in onsets
                           if abs((tick - phase + step / 2) % step - step / 2) <= step / 8)
                best = max(best, near / len(onsets))
        return best

    def drumsUntil(self, end):
        """Whether channel 10, General MIDI's drum kit, plays a beat: a note a bar (of four quarters) or
        more, where a few cymbal strokes are no beat."""
        strokes = sum(1 for tick, channel in self.notes if channel == 9 and self.seconds(tick) < end)
        return strokes >= self.tickAt(end) / (4 * self.ticksPerQuarter)


def judge(data):
    """(true tempo, meter, has drums, seconds rendered, whole length, the MIDI file to play) of a song kept,
    or the reason it is dropped, as a string."""
    try:
        song = Song(data)
    except (ValueError, IndexError, struct.error) as error:
        return str(error) if isinstance(error, ValueError) else f"unreadable ({error})"
    whole = song.length()
    if whole < SHORTEST:
        return f"{whole:.0f} s long, under {SHORTEST} s"
    end = min(whole, LONGEST)
    tempos = song.temposUntil(end)
    bpms = [bpm for _, bpm in tempos]
    if max(bpms) / min(bpms) - 1 >= STEADY:
        changes = [bpm for i, bpm in enumerate(bpms) if i == 0 or bpm != bpms[i - 1]]
        steps = " → ".join(f"{bpm:.2f}" for bpm in changes[:5]) + (" …" if len(changes) > 5 else "")
        return f"the tempo changes in the first {end:.0f} s: {steps}"
    # a converter that writes notes at a fixed clock (MUS's 140 a second) leaves a tempo map of its own
    grid = song.gridShare(end)
    if grid < GRIDDED:
        return (f"its notes keep to no grid of the quarter (at best {100 * grid:.0f} %): "
                "the tempo map is a converter's clock")
    # averaged over the time each holds, as render.py does for a song that wanders
    tempo = sum(held * bpm for held, bpm in tempos) / sum(held for held, _ in tempos)
    # a song can run for half an hour: FluidSynth plays it to a little past the cut, not to its end
    played = cut(data, song.tickAt(LONGEST + 2)) if whole > LONGEST else data
    return tempo, song.metersUntil(end), song.drumsUntil(end), end, whole, played


def unpack(package, version, scratch, out):
    """Downloads the package into scratch and unpacks it there; returns the folder and the .deb's sha256."""
    subprocess.run(["apt-get", "download", f"{package}={version}"], cwd=scratch, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deb = next(scratch.glob(f"{package}_*.deb"))
    root = scratch / package
    subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
    shutil.copy(root / "usr/share/doc" / package / "copyright", out / "copyright" / package)
    return root, hashlib.sha256(deb.read_bytes()).hexdigest()


def songsOf(package, root):
    """(song name, MIDI bytes, where it comes from) of each song the unpacked package holds."""
    for pattern in PACKAGES[package][1]:
        for path in sorted(root.glob(pattern)):
            if path.suffix == ".wad":
                for lump, data in wadMidis(path):
                    yield f"{path.stem}-{lump.lower()}", data, f"{path.name} {lump}"
            else:
                yield f"{package.split('-')[0]}-{path.stem}", path.read_bytes(), path.name


def ensure(out, jobs=2, force=False):
    """Renders the set into out unless it is there already, from these sources and package versions."""
    out = Path(out)
    stampFile = out / "stamp"
    versions = candidateVersions()
    sources = stamp(versions)
    if not force and stampFile.exists() and stampFile.read_text().strip() == sources \
            and (out / "manifest.tsv").exists():
        return
    for tool in ("apt-get", "dpkg-deb", "fluidsynth", "sox", "soxi"):
        if shutil.which(tool) is None:
            sys.exit(f"outside.py: {tool} is missing (scripts/setup.sh --bench installs it)")
    if not Path(render.SOUND_FONT).exists():
        sys.exit(f"outside.py: {render.SOUND_FONT} is missing (fluid-soundfont-gm)")
    if out.exists():
        shutil.rmtree(out)
    (out / "midi").mkdir(parents=True)
    (out / "copyright").mkdir()
    kept, dropped, packages, seen = [], [], [], {}
    with tempfile.TemporaryDirectory() as tmp:
        scratch = Path(tmp)
        for package, version in versions.items():
            root, debDigest = unpack(package, version, scratch, out)
            packages.append([package, version, PACKAGES[package][0], debDigest])
            for name, data, origin in songsOf(package, root):
                digest = hashlib.sha256(data).digest()
                verdict = f"the same file as {seen[digest]}" if digest in seen else judge(data)
                seen.setdefault(digest, name)
                if isinstance(verdict, str):
                    dropped.append([name, origin, verdict])
                    continue
                (out / "midi" / f"{name}.mid").write_bytes(data)
                (scratch / f"{name}.mid").write_bytes(verdict[-1])
                kept.append((name, origin, verdict))
        print(f"songs written by others: rendering {len(kept)} songs into {out} "
              f"({len(dropped)} left out, see dropped.tsv)", flush=True)

        def play(song):
            name, origin, (tempo, meter, drums, _end, whole, _played) = song
            # cut a shorter song too: FluidSynth plays the last notes' release past the end
            seconds = render.renderMidi(scratch / f"{name}.mid", out / f"{name}.{FORMAT}", FORMAT, LEVEL,
                                        scratch, cut=LONGEST)
            style = origin + ("" if drums else ", no drums")
            if whole > LONGEST:
                style += f", first {LONGEST} s of {whole:.0f}"
            return [f"{name}.{FORMAT}", f"{tempo:.3f}", style, meter, f"{seconds:.1f}", FORMAT]

        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            rows = list(pool.map(play, kept))
    writeTable(out / "manifest.tsv", ["file", "tempo", "style", "meter", "seconds", "format"], rows)
    writeTable(out / "dropped.tsv", ["song", "origin", "reason"], dropped)
    writeTable(out / "packages.tsv", ["package", "version", "licence", "sha256"], packages)
    stampFile.write_text(sources + "\n")
    print(f"songs written by others: {len(rows)} files, {sum(float(r[4]) for r in rows) / 60:.1f} minutes",
          flush=True)


def writeTable(path, header, rows):
    with open(path, "w") as f:
        for row in [header, *rows]:
            f.write("\t".join(row) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=Path, nargs="?", default=Path("build/evalset-outside"),
                        help="folder for the files, manifest.tsv and dropped.tsv")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--force", action="store_true", help="render again even when the stamp matches")
    parser.add_argument("--packages", action="store_true",
                        help="print the packages the songs come from (for scripts/setup.sh) and stop")
    args = parser.parse_args()
    if args.packages:
        print(" ".join(PACKAGES))
        return
    ensure(args.out, args.jobs, args.force)


if __name__ == "__main__":
    main()

# SPDX-License-Identifier: GPL-3.0-or-later
"""Composes the songs of the tempo set as multi-track MIDI.

A song is a style (its drum grooves, bass and chord rhythms, instruments) played at one tempo in one key,
arranged in sections: an intro that may leave the drums out, verses and choruses, a break, fills at the
ends of phrases, and a last chord. Every choice comes from a random generator seeded by the song's name,
so the same table always gives the same files.
"""

import random
from dataclasses import dataclass, field

import midi

# General MIDI drum keys, by the short names the grooves use.
KIT = {
    "K": 36, "K2": 35, "S": 38, "S2": 40, "RS": 37, "CP": 39, "HH": 42, "PH": 44, "OH": 46,
    "CR": 49, "CR2": 57, "RD": 51, "RB": 53, "CH": 52, "T1": 50, "T2": 48, "T3": 45, "T4": 43,
    "TB": 54, "CB": 56, "MA": 70, "CV": 75, "WB": 76, "BH": 60, "BL": 61, "CGH": 62, "CGO": 63, "CGL": 64,
    "TIH": 65, "CA": 69, "GU": 73,
}
VELOCITY = {"X": 118, "x": 94, "o": 52, "g": 34}

SCALES = {"major": [0, 2, 4, 5, 7, 9, 11], "minor": [0, 2, 3, 5, 7, 8, 10], "dorian": [0, 2, 3, 5, 7, 9, 10],
          "mixolydian": [0, 2, 4, 5, 7, 9, 10]}
NOTE_NAMES = {"C": 0, "C#": 1, "Db": 1, "D": 2, "Eb": 3, "E": 4, "F": 5, "F#": 6, "Gb": 6, "G": 7,
              "Ab": 8, "A": 9, "Bb": 10, "B": 11}


@dataclass
class Style:
    name: str
    meter: tuple  # (numerator, denominator)
    steps: int  # grid steps per bar
    grooves: dict  # section kind -> {drum: pattern}; a pattern may span several bars
    bass: str  # one bar (or several) of bass rhythm over the grid
    chords: str  # chord rhythm over the grid
    progression: list  # scale degrees, one per bar (0-based), 7 marks a seventh chord as "5:7"
    programs: dict  # part -> GM program (0-based)
    scale: str = "major"
    swing: float = 0.5  # share of a swung pair the first step takes
    swingUnit: int = 1  # grid steps in one half of a swung pair
    human: float = 0.004  # timing spread in seconds (0 for a drum machine)
    leadDensity: float = 0.45
    leadRange: tuple = (67, 84)
    fillKind: str = "toms"  # toms, snare, none
    fillSteps: int = 0  # 0: half a bar
    strum: float = 0.0  # seconds between strummed strings
    chordLength: float = 0.9  # gate of chord hits
    bassLength: float = 0.85
    sevenths: bool = False
    crashEvery: int = 8
    clicksPerBeat: int = 24  # MIDI clocks per metronome click, for the time signature
    drums: bool = True  # False: no drummer at all, not even the last crash

    @property
    def quartersPerBar(self):
        return self.meter[0] * 4 / self.meter[1]


@dataclass
class Song:
    name: str
    style: Style
    bpm: float  # the counted beat's tempo: what the set calls true
    key: str
    seconds: float
    fmt: str
    intro: str = "drums"  # silence, drums, pads, hats, or full: none, the song starts at once
    beatQuarters: float = 1.0  # the counted beat in quarter notes (1.5 for a dotted quarter)
    level: float = -1.0  # peak level in dBFS after rendering
    halfTime: bool = False  # the grooves' backbeat falls once a bar: noted in the style column
    drift: float = 0.0  # a band without a click: the tempo wanders bar by bar up to this share either way
    loose: float = 1.0  # the players' timing spread against the style's
    structure: list = field(default_factory=list)

    @property
    def quarterBpm(self):
        return self.bpm * self.beatQuarters


class Composer:
    def __init__(self, song):
        self.song = song
        self.style = song.style
        self.rng = random.Random(song.name)
        self.barTicks = round(self.style.quartersPerBar * midi.TICKS_PER_QUARTER)
        self.stepTicks = self.barTicks / self.style.steps
        self.ticksPerSecond = song.quarterBpm / 60 * midi.TICKS_PER_QUARTER
        mode = SCALES[self.style.scale]
        self.root = 36 + NOTE_NAMES[song.key]
        if self.root > 40:
            self.root -= 12
        self.scale = mode


    def stepTick(self, bar, step):
        """The tick of a grid step, swung and loosened by a player's hand."""
        unit = self.style.swingUnit
        tick = step * self.stepTicks
        if self.style.swing != 0.5 and step % unit == 0 and (step // unit) % 2 == 1:
            tick += (self.style.swing - 0.5) * 2 * unit * self.stepTicks
        return bar * self.barTicks + tick

    def humanize(self, tick, amount=1.0):
        if self.style.human <= 0:
            return round(tick)
        spread = self.style.human * self.song.loose * amount * self.ticksPerSecond
        return round(tick + max(-2.5 * spread, min(2.5 * spread, self.rng.gauss(0, spread))))


    def degreeNote(self, degree, octave=0):
        scale = self.scale
        return self.root + 12 * (octave + degree // 7) + scale[degree % 7]

    def chordOf(self, bar):
        token = self.style.progression[bar % len(self.style.progression)]
        degree, _, extra = str(token).partition(":")
        degree = int(degree)
        tones = [degree, degree + 2, degree + 4]
        if extra == "7" or self.style.sevenths:
            tones.append(degree + 6)
        return degree, tones

    def voicing(self, tones, low=55, high=74):
        notes = []
        for t in tones:
            n = self.degreeNote(t, 2)
            while n < low:
                n += 12
            while n > high:
                n -= 12
            notes.append(n)
        return sorted(set(notes))


    def drums(self, track, bar, kind, fill, crash, channel=9):
        style = self.style
        grooves = style.grooves.get(kind) or {}
        fillFrom = style.steps if not fill or style.fillKind == "none" else \
            style.steps - (style.fillSteps or style.steps // 2)
        for drum, pattern in grooves.items():
            bars = len(pattern) // style.steps
            offset = (bar % bars) * style.steps
            for step in range(style.steps):
                ch = pattern[offset + step]
                if ch == "." or ch == " ":
                    continue
                if step >= fillFrom and drum not in ("K", "K2"):
                    continue
                vel = VELOCITY.get(ch, 90) + self.rng.randint(-6, 6)
                if drum in ("HH", "RD", "PH", "MA", "CA") and vel > 60:
                    vel -= 6 * (step % 2)
                tick = self.humanize(self.stepTick(bar, step), 0.6 if drum in ("K", "S") else 1.0)
                track.note(tick, round(self.stepTicks * 0.9), channel, KIT[drum], vel)
        if crash:
            track.note(self.humanize(self.stepTick(bar, 0)), self.barTicks, channel, KIT["CR"], 112)
        if fill and style.fillKind != "none":
            self.fill(track, bar, fillFrom, channel)

    def fill(self, track, bar, fromStep, channel):
        style = self.style
        drums = ["S", "S", "T1", "T1", "T2", "T3", "T4"] if style.fillKind == "toms" else ["S"]
        count = style.steps - fromStep
        for i in range(count):
            step = fromStep + i
            if i > 0 and self.rng.random() < 0.2:
                continue
            which = drums[min(len(drums) - 1, i * len(drums) // count)]
            vel = 70 + round(45 * i / max(1, count - 1)) + self.rng.randint(-5, 5)
            track.note(self.humanize(self.stepTick(bar, step)), round(self.stepTicks * 0.9), channel,
                       KIT[which], vel)

    def bass(self, track, bar, channel, sparse=False):
        style = self.style
        degree, tones = self.chordOf(bar)
        nextDegree, _ = self.chordOf(bar + 1)
        pattern = style.bass if not sparse else "R" + "-" * (style.steps - 1)
        bars = len(pattern) // style.steps
        pattern = pattern[(bar % bars) * style.steps:][:style.steps]
        rootNote = self.degreeNote(degree, 0)
        if rootNote > self.root + 9:
            rootNote -= 12
        notes = {
            "R": rootNote, "O": rootNote + 12, "F": rootNote + 7, "T": self.degreeNote(degree + 2, 0),
            "S": self.degreeNote(degree + 6, 0), "A": self.degreeNote(nextDegree, 0) - 1,
        }
        walkNotes = [rootNote, notes["T"], notes["F"], notes["S"]]
        starts = [i for i, ch in enumerate(pattern) if ch not in ".-"]
        for i in starts:
            ch = pattern[i]
            end = i + 1
            while end < style.steps and pattern[end] == "-":
                end += 1
            if ch.upper() == "W":
                key = rootNote if i == 0 else self.rng.choice(walkNotes)
                if i == starts[-1]:
                    key = notes["A"] if self.rng.random() < 0.6 else key
            else:
                key = notes.get(ch.upper(), rootNote)
            while key > self.root + 19:
                key -= 12
            vel = (100 if ch.isupper() else 70) + self.rng.randint(-6, 6)
            length = (end - i) * self.stepTicks * style.bassLength
            track.note(self.humanize(self.stepTick(bar, i)), round(length), channel, key, vel)

    def chords(self, track, bar, channel, pattern=None, velocity=80, gate=None):
        style = self.style
        _, tones = self.chordOf(bar)
        notes = self.voicing(tones)
        pattern = pattern or style.chords
        bars = len(pattern) // style.steps
        pattern = pattern[(bar % bars) * style.steps:][:style.steps]
        gate = gate or style.chordLength
        for i, ch in enumerate(pattern):
            if ch in ".-":
                continue
            end = i + 1
            while end < style.steps and pattern[end] == "-":
                end += 1
            start = self.humanize(self.stepTick(bar, i))
            vel = velocity + (12 if ch == "X" else -18 if ch == "o" else 0)
            down = (i // 2) % 2 == 0
            order = notes if down else list(reversed(notes))
            if ch.isdigit():
                # one tone of the chord, counted from the lowest: an arpeggio; 5 and up reach the next octave
                n = int(ch) - 1
                order = [notes[n % len(notes)] + 12 * (n // len(notes))]
            for j, key in enumerate(order):
                tick = start + round(j * style.strum * self.ticksPerSecond)
                track.note(tick, round((end - i) * self.stepTicks * gate), channel, key,
                           vel + self.rng.randint(-5, 5))

    def leadPhrase(self):
        """Two bars of melody as (step, length in steps, degree above the tonic)."""
        style = self.style
        steps = style.steps
        notes = []
        degree = self.rng.choice([0, 2, 4, 7])
        step = 0
        while step < 2 * steps:
            strong = step % (steps // style.meter[0] if style.meter[0] in (2, 3, 4, 5) else steps // 2) == 0
            if self.rng.random() < (style.leadDensity + (0.25 if strong else 0)):
                length = self.rng.choice([1, 2, 2, 3, 4, 4, 6, 8]) if steps >= 12 else self.rng.choice([1, 2])
                length = min(length, 2 * steps - step)
                degree += self.rng.choice([-2, -1, -1, 1, 1, 2, 0, 3, -3])
                degree = max(-2, min(11, degree))
                notes.append((step, length, degree))
                step += length
            else:
                step += 1
        return notes

    def lead(self, track, bar, phrase, channel):
        style = self.style
        for step, length, degree in phrase:
            b = bar + step // style.steps
            s = step % style.steps
            _, tones = self.chordOf(b)
            if s == 0 and degree % 7 not in [t % 7 for t in tones]:
                degree += 1  # land the downbeat on a chord tone
            key = self.degreeNote(degree, 3)
            while key < style.leadRange[0]:
                key += 12
            while key > style.leadRange[1]:
                key -= 12
            length = round(length * self.stepTicks * 0.92)
            tick = self.humanize(self.stepTick(b, s))
            track.note(tick, length, channel, key, 88 + self.rng.randint(-10, 10))


    def arrangement(self):
        """A list of bars: (section kind, drums groove kind, parts playing, fill, crash)."""
        song = self.song
        # the last chord and its ring take some seconds of their own
        totalBars = max(8, round((song.seconds - 5) * song.quarterBpm / 60 / self.style.quartersPerBar))
        plan = []
        introBars = 4 if totalBars >= 24 else 2
        if song.intro != "full":
            for _ in range(introBars):
                plan.append(("intro", {
                    "silence": None, "drums": "verse", "pads": None, "hats": "hats"}[song.intro],
                    {"silence": set(), "drums": {"bass"} if self.rng.random() < 0.5 else set(),
                     "pads": {"pad"}, "hats": {"bass", "pad"}}[song.intro]))
        cycle = [("verse", 8), ("chorus", 8), ("verse", 8), ("break", 4), ("chorus", 8), ("chorus", 8)]
        i = 0
        while len(plan) < totalBars - 1:
            kind, length = cycle[i % len(cycle)]
            i += 1
            for _ in range(min(length, totalBars - 1 - len(plan))):
                parts = {"bass", "chords"}
                groove = kind if kind in self.style.grooves else "verse"
                if kind == "chorus":
                    parts |= {"lead", "pad"}
                if kind == "break":
                    parts = {"pad", "bass"}
                    groove = "break" if "break" in self.style.grooves else None
                plan.append((kind, groove, parts))
        plan.append(("end", None, set()))
        bars = []
        for n, (kind, groove, parts) in enumerate(plan):
            nextKind = plan[n + 1][0] if n + 1 < len(plan) else "end"
            sectionEnds = nextKind != kind
            phraseEnd = sectionEnds or (n + 1) % 8 == 0
            # a fill leads into the next phrase, never into the last chord
            leadsOn = phraseEnd if kind != "intro" else sectionEnds
            fill = groove is not None and nextKind != "end" and leadsOn
            prevKind = plan[n - 1][0] if n > 0 else None
            crash = groove is not None and n > 0 and (prevKind != kind or n % self.style.crashEvery == 0)
            bars.append((kind, groove, parts, fill, crash))
        return bars

    def tempoMap(self, bars):
        """The tempo of each bar: the written one, or for a band without a click a slow wander around it
        (from a generator of its own, so the notes stay those of the steady song)."""
        if self.song.drift <= 0:
            return [self.song.quarterBpm] * bars
        rng = random.Random(self.song.name + " tempo")
        wander, tempos = 0.0, []
        for _ in range(bars):
            wander = max(-1.0, min(1.0, 0.85 * wander + rng.gauss(0, 0.35)))
            tempos.append(self.song.quarterBpm * (1 + self.song.drift * wander))
        return tempos

    def compose(self, path):
        """Writes the song and returns its tempo in quarter notes a minute, averaged over its length as
        the tempo events hold it (whole microseconds a quarter)."""
        song, style = self.song, self.style
        numerator, denominator = style.meter
        drums = midi.Track("Drums")
        bass = midi.Track("Bass")
        chords = midi.Track("Chords")
        pad = midi.Track("Pad")
        lead = midi.Track("Lead")
        channels = {"bass": 0, "chords": 1, "pad": 2, "lead": 3}
        setup = [(bass, "bass", 100, 64), (chords, "chords", 88, 44), (pad, "pad", 70, 84),
                 (lead, "lead", 90, 72)]
        for track, part, volume, pan in setup:
            ch = channels[part]
            track.program(0, ch, style.programs.get(part) or 0)
            track.control(0, ch, 7, volume)
            track.control(0, ch, 10, pan)
            track.control(0, ch, 91, 40)
        drums.control(0, 9, 7, 110)
        drums.control(0, 9, 91, 30)
        phrase = self.leadPhrase()
        variant = self.leadPhrase()
        bars = self.arrangement()
        tempos = [60_000_000 / midi.microsecondsPerQuarter(t) for t in self.tempoMap(len(bars))]
        # a steady song has one tempo event; a wandering one, one a bar
        events = [(0, tempos[0])] + [(b * self.barTicks, t) for b, t in enumerate(tempos) if b and song.drift]
        tracks = [midi.conductor(events, numerator, denominator, style.clicksPerBeat)]
        for bar, (kind, groove, parts, fill, crash) in enumerate(bars):
            if kind == "end":
                if style.drums:
                    drums.note(round(self.stepTick(bar, 0)), self.barTicks, 9, KIT["CR"], 115)
                    drums.note(round(self.stepTick(bar, 0)), 240, 9, KIT["K"], 110)
                _, tones = self.chordOf(0)
                for key in self.voicing(tones):
                    chords.note(round(self.stepTick(bar, 0)), self.barTicks * 2, 1, key, 85)
                bass.note(round(self.stepTick(bar, 0)), self.barTicks * 2, 0, self.degreeNote(0, 0), 100)
                continue
            if groove is not None and style.drums:
                self.drums(drums, bar, groove, fill, crash)
            if "bass" in parts:
                self.bass(bass, bar, 0, sparse=kind in ("intro", "break"))
            if "chords" in parts and style.programs.get("chords") is not None:
                self.chords(chords, bar, 1)
            if "pad" in parts and style.programs.get("pad") is not None:
                self.chords(pad, bar, 2, pattern="x" + "-" * (style.steps - 1), velocity=62, gate=0.98)
            if "lead" in parts and style.programs.get("lead") is not None and bar % 2 == 0:
                self.lead(lead, bar, phrase if (bar // 2) % 4 != 3 else variant, 3)
        tracks += [drums, bass, chords, pad, lead]
        midi.writeFile(path, tracks)
        # the last chord rings at the last tempo: average over the bars that are played in time
        played = tempos[:-1] if len(tempos) > 1 else tempos
        return len(played) / sum(1 / t for t in played)

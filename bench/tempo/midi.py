# SPDX-License-Identifier: GPL-3.0-or-later
"""A small type-1 standard MIDI file writer, enough for the songs of the tempo set."""

import struct

TICKS_PER_QUARTER = 960


def _varLen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def microsecondsPerQuarter(quarterBpm):
    return round(60_000_000 / quarterBpm)


class Track:
    def __init__(self, name):
        # (tick, order, bytes): at one tick, note-offs (order 0) go before controllers (1) and note-ons (2)
        self.events = []
        self.meta(0, 0x03, name.encode("ascii"))

    def meta(self, tick, kind, data):
        self.events.append((tick, 1, bytes([0xFF, kind]) + _varLen(len(data)) + data))

    def program(self, tick, channel, program):
        self.events.append((tick, 1, bytes([0xC0 | channel, program])))

    def control(self, tick, channel, number, value):
        self.events.append((tick, 1, bytes([0xB0 | channel, number, value])))

    def note(self, tick, length, channel, key, velocity):
        key = max(0, min(127, key))
        velocity = max(1, min(127, velocity))
        tick = max(0, tick)
        self.events.append((tick, 2, bytes([0x90 | channel, key, velocity])))
        self.events.append((tick + max(1, length), 0, bytes([0x80 | channel, key, 0])))

    def chunk(self):
        body = bytearray()
        last = 0
        endTick = 0
        for tick, _order, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            body += _varLen(tick - last) + data
            last = tick
            endTick = tick
        body += _varLen(max(0, endTick - last)) + b"\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def conductor(tempos, numerator, denominator, clocksPerClick):
    """Track 0 as a sequencer writes it: name, time signature and the tempo map, (tick, quarter bpm)."""
    track = Track("Tempo")
    track.meta(0, 0x58, bytes([numerator, denominator.bit_length() - 1, clocksPerClick, 8]))
    for tick, quarterBpm in tempos:
        track.meta(tick, 0x51, struct.pack(">I", microsecondsPerQuarter(quarterBpm))[1:])
    return track


def writeFile(path, tracks):
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS_PER_QUARTER)
    with open(path, "wb") as f:
        f.write(header)
        for track in tracks:
            f.write(track.chunk())

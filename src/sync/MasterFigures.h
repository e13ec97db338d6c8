// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tempo/BeatTimeline.h"

#include <cstdint>
#include <optional>

namespace pendrel::sync {

// A timebase master is another program: what it publishes is outside input, read inside every JACK
// cycle. Each figure is judged here before anything is computed from it, so that no figure can make a
// cycle run long or a count overflow.

// The highest tempo taken from a master (Link's own limit, far past any music). A faster one, or one
// that is not a positive finite number, is no tempo at all.
inline constexpr double highestMasterTempo = 999;

inline bool usableTempo(double bpm) {
    // Written so that NaN fails too.
    return bpm > 0 && bpm <= highestMasterTempo;
}

// The bar, beat and tick fields of a master's position, as read.
struct BarBeatTick {
    std::int32_t bar = 0;  // from 1
    std::int32_t beat = 0; // from 1, within the bar
    std::int32_t tick = 0;
    bool hasTickDouble = false; // the finer tick below is given
    double tickDouble = 0;
    double beatsPerBar = 0;
    double ticksPerBeat = 0;
    bool hasFrameOffset = false; // the figures stand for a frame this many frames into the cycle
    std::uint32_t frameOffset = 0;
};

// Beats of a bar count this high or higher are refused: at 999 bpm that is over eight years of playing,
// and below it a beat count in double keeps far under a frame's precision.
inline constexpr double highestSongBeat = 4294967296.0; // 2^32
inline constexpr double highestBeatsPerBar = 1000;
inline constexpr double highestTicksPerBeat = 1e9;

// Beats from the song's start to the cycle's first frame, as the figures say at `bpm` (already judged
// usable) and `rate` frames a second; nothing when a figure is not finite or out of range.
std::optional<double> songBeats(const BarBeatTick& figures, double bpm, std::uint32_t rate);

// The transport's beats as a timeline on the monotonic clock, for the players off JACK's cycle (the sound
// server's click, the window). Its tempo is kept as a session's is, 60'000'000 over the beat's length in
// whole microseconds, and its beat 0 is the song's whole beat `firstBeat` at or before the cycle, so the
// microsecond cut of the beat never adds up over a long song.
struct TransportBeats {
    tempo::BeatTimeline timeline{.bpmNum = 0, .bpmDen = 1, .originNs = 0};
    std::int64_t firstBeat = 0; // the song's beat (0: bar 1, beat 1) at the timeline's beat 0
    double beatsPerBar = 0;

    bool valid() const { return timeline.valid(); }
    // The song's beat `beat` falls within toleranceNs of where `other` puts it, at the same tempo.
    bool sameBeats(const TransportBeats& other, std::int64_t toleranceNs) const;
};

// From a cycle whose first frame falls at cycleStartNs, `beats` song beats (judged by songBeats) into a
// song at `bpm` (judged usable) with bars of beatsPerBar beats.
TransportBeats transportBeats(double beats, double bpm, double beatsPerBar, std::int64_t cycleStartNs);

} // namespace pendrel::sync

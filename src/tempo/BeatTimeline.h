// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pendrel::tempo {

// The metronome's beats as one timeline on the monotonic clock (std::chrono::steady_clock, which is
// CLOCK_MONOTONIC on Linux, as JACK's and the sound server's clocks are): a tempo and the host time of
// one beat. Beat n lies n beats after that beat, beat 0; every player (the sound server's click, JACK's
// click and the MIDI clock) maps these host times onto its own frames, so all of them play the same
// beats.
//
// The tempo is a fraction, bpmNum / bpmDen beats a minute: the user's whole tempo has bpmDen 1; a Link
// session's is 60'000'000 over its beat's length in microseconds, which is how a session keeps it.
struct BeatTimeline {
    std::int64_t bpmNum = 120;
    std::int64_t bpmDen = 1;
    std::int64_t originNs = 0; // steady_clock nanoseconds of beat 0
    // A session's beats, which the players must not move: a Start on a sink that cannot play the next
    // beat in time drops that beat instead of moving the timeline later. Its beat 0 is one of the
    // session's bar lines, every sessionBar beats, which every peer shares.
    bool shared = false;
    static constexpr int sessionBar = 4;

    static BeatTimeline whole(int bpm, std::int64_t originNs) {
        return {.bpmNum = bpm, .bpmDen = 1, .originNs = originNs};
    }
    bool valid() const { return bpmNum > 0 && bpmDen > 0; }
    double bpm() const { return valid() ? double(bpmNum) / double(bpmDen) : 0.0; }
    // The same beats at the same moments, whatever the numbers say (120/1 and 240/2 are one tempo).
    bool sameTempo(const BeatTimeline& other) const;

    // Host time of the k-th of `perBeat` equal steps counted from beat 0, cut to the nanosecond.
    std::int64_t stepNs(std::int64_t k, int perBeat = 1) const;
    // The first step at or after host time t (at least 1: beat 0 itself is never played).
    std::int64_t firstStepAtOrAfter(std::int64_t ns, int perBeat = 1) const;
    // The step nearest host time t, of any sign.
    std::int64_t nearestStep(std::int64_t ns, int perBeat = 1) const;
    // The first step after host time t, of any sign: a session's beat 0 is one of its bar lines.
    std::int64_t firstStepAfter(std::int64_t ns, int perBeat = 1) const;

    bool operator==(const BeatTimeline&) const = default;
};

} // namespace pendrel::tempo

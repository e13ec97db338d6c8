// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace pendrel::tempo {

// The metronome's beats as one timeline on the monotonic clock (std::chrono::steady_clock, which is
// CLOCK_MONOTONIC on Linux, as JACK's and the sound server's clocks are): a whole tempo and the host
// time of one beat. Beat n lies n beats after that beat, beat 0; every player (the sound server's click,
// JACK's click and the MIDI clock) maps these host times onto its own frames, so all of them play the
// same beats.
struct BeatTimeline {
    int bpm = 120;
    std::int64_t originNs = 0; // steady_clock nanoseconds of beat 0

    static std::int64_t nowNs() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    static std::int64_t toNs(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    }

    // Host time of the k-th of `perBeat` equal steps counted from beat 0, cut to the nanosecond.
    std::int64_t stepNs(std::int64_t k, int perBeat = 1) const;
    // The first step at or after host time t (at least 1: beat 0 itself is never played).
    std::int64_t firstStepAtOrAfter(std::int64_t ns, int perBeat = 1) const;

    bool operator==(const BeatTimeline&) const = default;
};

// Hands the timeline from its one writer (the window's thread) to a real-time reader without a lock:
// a sequence count around plain atomic fields. The reader tries a bounded number of times and keeps
// what it had when the writer was busy each time.
class TimelineSlot {
public:
    void publish(const BeatTimeline& timeline);
    // True with the timeline in *out when a consistent one was read; false leaves *out alone.
    bool read(BeatTimeline* out) const;

private:
    std::atomic<std::uint32_t> m_sequence{0};
    std::atomic<int> m_bpm{0}; // 0: nothing published yet
    std::atomic<std::int64_t> m_originNs{0};
};

} // namespace pendrel::tempo

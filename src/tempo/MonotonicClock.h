// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

namespace pendrel::tempo {

// The one clock of the beat: nanoseconds on the monotonic clock (std::chrono::steady_clock, which is
// CLOCK_MONOTONIC on Linux, as JACK's, the sound server's and Link's clocks are). Every beat, every
// player's map of its frames and every source's moment is read through here, in this unit.
inline std::int64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline std::int64_t toMonotonicNs(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Whole milliseconds of the same clock, for what the window shows and the user's hands do: the tap's
// series (the input events' times are whole milliseconds) and the hold on a followed tempo's display.
inline std::int64_t monotonicMs() {
    return monotonicNs() / 1'000'000;
}

} // namespace pendrel::tempo

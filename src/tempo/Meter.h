// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace pendrel::tempo {

// What one click of the metronome plays: the sound of a bar's first beat, of any other beat, of a step
// between beats, or nothing.
enum class Voice : std::uint8_t { Silent, Normal, Accent, Sub };

// How the beats are grouped and divided: a bar of beatsPerBar beats, each with a voice of its own (by
// default the first accented, the others normal), `subdivision` equal steps a beat (1: the beats alone),
// and a count-in of whole bars before the song's first beat. A bar of 0 beats is no bar: every beat plays
// the normal voice, as a metronome with no meter set does.
struct Meter {
    static constexpr int maxBeatsPerBar = 12;
    static constexpr int maxSubdivision = 4;
    static constexpr int maxCountInBars = 2;

    int beatsPerBar = 0;
    std::array<Voice, maxBeatsPerBar> pattern = defaultPattern();
    int subdivision = 1;
    int countInBars = 0;

    static constexpr std::array<Voice, maxBeatsPerBar> defaultPattern() {
        std::array<Voice, maxBeatsPerBar> p{};
        p.fill(Voice::Normal);
        p[0] = Voice::Accent;
        return p;
    }
    static constexpr Meter bar(int beats, int subdivision = 1, int countInBars = 0) {
        return {.beatsPerBar = beats, .subdivision = subdivision, .countInBars = countInBars};
    }
    // Every figure in range: a bar of 0 or 2 to 12 beats, 1 to 4 steps a beat, 0 to 2 bars of count-in
    // (which needs a bar).
    constexpr bool valid() const {
        return (beatsPerBar == 0 || (beatsPerBar >= 2 && beatsPerBar <= maxBeatsPerBar)) &&
               subdivision >= 1 && subdivision <= maxSubdivision && countInBars >= 0 &&
               countInBars <= maxCountInBars && (countInBars == 0 || beatsPerBar > 0);
    }
    // The voice of step `step` (perBeat = subdivision steps a beat) counted from a bar line at step 0, of
    // any sign: a whole beat plays its place in the bar, a step between beats the subdivision's voice.
    constexpr Voice voiceAt(std::int64_t step) const {
        const std::int64_t per = subdivision < 1 ? 1 : subdivision;
        if (step % per != 0)
            return Voice::Sub;
        if (beatsPerBar <= 0)
            return Voice::Normal;
        std::int64_t place = (step / per) % beatsPerBar;
        if (place < 0)
            place += beatsPerBar;
        return pattern[std::size_t(place)];
    }

    constexpr bool operator==(const Meter&) const = default;
};

} // namespace pendrel::tempo

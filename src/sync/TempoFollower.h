// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Catalogue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pendrel::sync {

// Turns a master's exact tempo into the whole beats per minute the pages take.
//
// Rounded half up (97.5 shows 98) and kept in 1 to 240. A tempo that wavers around a rounding
// boundary must not make every page flicker, so once a tempo is shown it changes only when the exact
// tempo has moved at least 0.8 bpm away from it: 0.3 past the boundary. A master swinging between
// 120.4 and 120.6 therefore leaves 120 (or 121) standing; one that moves to 120.8 shows 121.
//
// However fast a master changes, the shown tempo changes at most once in a quarter of a second: a real
// change after a steady stretch shows at the first reading, and a master flipping between two tempos
// every cycle moves the pages four times a second at most, not with every reading.
//
// A tempo that is no tempo (not a positive finite number, or above what a master may publish) shows
// nothing: the tempo shown stands.
class TempoFollower {
public:
    static constexpr int lowest = calc::tempoInput.low;
    static constexpr int highest = calc::tempoInput.high;
    static constexpr double hold = 0.8;
    static constexpr std::int64_t steadyMs = 250;

    struct Shown {
        int bpm = 0;
        // The exact tempo lay outside 1 to 240 and was clamped to the limit.
        bool clamped = false;
    };

    // Whole bpm, rounded half up, clamped to 1 to 240.
    static Shown round(double exact);

    // The exact tempo in the words the tool tips and pendrel-calc share: "97.30 bpm",
    // "300.00 bpm (beyond the pages' 1 to 240: shown as 240)", or for a figure that is no tempo
    // "no usable tempo (inf bpm)".
    static std::string describe(double exact);

    // A reading at `nowMs` on a steady clock. The first tempo after following starts is shown at once;
    // later ones only past the hold, and no sooner than steadyMs after the last change. Gives the tempo
    // to show when it differs from the one shown, nothing otherwise.
    std::optional<Shown> update(double exact, std::int64_t nowMs);

    // Following starts afresh: the next tempo is shown at once.
    void restart() { m_shown.reset(); }
    // The pages show `bpm` already (the user set it, and a peer took it up): reading it back shows nothing.
    void accept(int bpm) { m_shown = bpm; }

    std::optional<int> shown() const { return m_shown; }

private:
    std::optional<int> m_shown;
    std::int64_t m_changedAt = 0;
};

} // namespace pendrel::sync

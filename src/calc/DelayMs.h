// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"

#include <array>
#include <string>

namespace pendrel::calc {

struct DelayMsResult {
    // D1..D12: half, quarter, eighth, sixteenth, the dotted four, the triplet four.
    std::array<std::string, 12> texts;
    // Whole milliseconds of the cut quarter note (metronome tick) and half note (pan sweep).
    int metronomeIntervalMs = 0;
    int panIntervalMs = 0;
};

// Delay time of each note value at `tempo` beats per minute (1..240), in
// milliseconds cut (not rounded) to hundredths: at 120 bpm the eighth-note
// triplet is 166.666... ms and shows 166.66.
DelayMsResult delayMs(int tempo, const Separators& separators);

} // namespace pendrel::calc

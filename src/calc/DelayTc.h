// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Rational.h"

#include <array>
#include <string>

namespace pendrel::calc {

// A length in timecode at 30 frames per second (non-drop) and 80 bits per
// frame: whole seconds (never folded into minutes), frames 0..29, bits 0..79.
struct TimecodeSplit {
    long seconds = 0;
    long frames = 0;
    long bits = 0;
};

// Cuts a non-negative length in seconds into whole seconds, frames and bits.
// Every part is floored on the exact value, so 7.5 frames is 7 frames 40 bits.
TimecodeSplit splitTimecode(const Rational& seconds);

// "0s 15f 0b": no padding, no sign, no separators of any locale.
std::string timecodeText(const TimecodeSplit& split);

struct DelayTcResult {
    // D01..D012: half, quarter, eighth, sixteenth, the dotted four, the triplet four.
    std::array<std::string, 12> texts;
};

// Length of each note value at `tempo` beats per minute (1..240) in the fixed
// 30-frame, 80-bit timecode of the dl-TC page; the OffSync page's frame rate
// and bit type play no part here.
DelayTcResult delayTc(int tempo);

} // namespace pendrel::calc

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"

#include <array>
#include <optional>
#include <string>

namespace pendrel::calc {

// Sampling rates in hertz by position in the Samples page's rate list. The rate
// always comes from here, never from the list entry's text.
inline constexpr std::array<long, 6> sampleRateTable = {8000, 11025, 22050, 32000, 44100, 48000};

struct SamplesResult {
    std::string sp2;          // samples per half note
    std::string sp4;          // per quarter note
    std::string sp8;          // per eighth note
    std::string sp16;         // per sixteenth note
    std::string totalSamples; // samples in the whole loop
    std::string totalLength;  // loop length in seconds
};

// Samples per note value and per loop of `bars` bars of four beats (1..200) at
// `tempo` (1..240, the page's own tempo spin button) and the rate at
// `rateIndex` of sampleRateTable. Bare numbers, no grouping, rounded half away
// from zero: 4134.375 shows 4134.38.
//
// Text typed into the rate list leaves it without a selected entry (index -1);
// any index outside the table gives nullopt, and the page then keeps the
// results it shows.
std::optional<SamplesResult> loopSamples(int rateIndex, int bars, int tempo, const Separators& separators);

} // namespace pendrel::calc

// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/Samples.h"

namespace pendrel::calc {

std::optional<SamplesResult> loopSamples(int rateIndex, int bars, int tempo, const Separators& separators) {
    if (rateIndex < 0 || static_cast<std::size_t>(rateIndex) >= sampleRateTable.size())
        return std::nullopt;
    const Rational perBeat = ratio(sampleRateTable[static_cast<std::size_t>(rateIndex)] * 60, tempo);
    const Rational loopBeats = Rational(4 * bars);
    // The loop total runs to ten digits at 1 bpm and 200 bars (2304000000.00), so
    // it keeps fifteen significant digits where the others keep ten.
    return SamplesResult{
        formatFixed(perBeat * 2, 2, separators),
        formatFixed(perBeat, 2, separators),
        formatFixed(perBeat / 2, 2, separators),
        formatFixed(perBeat / 4, 2, separators),
        formatFixed(perBeat * loopBeats, 2, separators, 15),
        formatFixed(ratio(60, tempo) * loopBeats, 3, separators),
    };
}

} // namespace pendrel::calc

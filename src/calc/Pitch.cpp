// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/Pitch.h"

#include <cmath>

namespace pendrel::calc {

std::optional<double> pitchShiftTones(int intervalIndex, int halfToneIndex, int directionIndex) {
    if (intervalIndex < 0 || static_cast<std::size_t>(intervalIndex) >= intervalTable.size() ||
        halfToneIndex < 0 || static_cast<std::size_t>(halfToneIndex) >= halfToneTable.size())
        return std::nullopt;
    const double tones = intervalTable[static_cast<std::size_t>(intervalIndex)] +
                         halfToneTable[static_cast<std::size_t>(halfToneIndex)];
    // A downward unison becomes -0.0; its exact value is plain zero, so no text
    // ever carries a minus sign for it.
    return directionIndex == 1 ? -tones : tones;
}

double pitchRatio(double tones) {
    return std::pow(2.0, tones / 6.0);
}

std::optional<PitchResult> pitchInterval(int intervalIndex, int halfToneIndex, int directionIndex,
                                         const Separators& separators) {
    const auto tones = pitchShiftTones(intervalIndex, halfToneIndex, directionIndex);
    if (!tones)
        return std::nullopt;
    // The shift is a sum of binary fractions and exact; the ratio is the double
    // the power function gives, taken at its exact value so that rounding for
    // display never sees a second, hidden rounding.
    const Rational shift = exactly(*tones);
    const Rational ratioValue = exactly(pitchRatio(*tones));
    return PitchResult{
        formatFixed(shift, 3, separators),
        formatFixed(ratioValue, 4, separators),
        formatFixed((ratioValue - 1) * 100, 2, separators),
        formatFixed(shift * 200, 0, separators),
    };
}

} // namespace pendrel::calc

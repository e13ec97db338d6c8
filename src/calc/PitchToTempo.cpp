// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/PitchToTempo.h"

#include "calc/Pitch.h"

namespace pendrel::calc {

std::optional<std::string> pitchToTempo(int tempo, int intervalIndex, int halfToneIndex, int directionIndex,
                                        const Separators& separators) {
    const auto tones = pitchShiftTones(intervalIndex, halfToneIndex, directionIndex);
    if (!tones)
        return std::nullopt;
    // The same ratio as the Pitch page, multiplied exactly: an octave is exactly
    // double the tempo.
    return formatFixed(exactly(pitchRatio(*tones)) * tempo, 4, separators);
}

} // namespace pendrel::calc

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Catalogue.h"
#include "calc/Format.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pendrel::calc {

// Intervals in whole tones (an octave is six) by list position, "Unison" to
// "Octave": entry i is i semitones. Shared by the Pitch and PTempo pages.
inline constexpr std::array<double, 13> intervalTable = {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0,
                                                         3.5, 4.0, 4.5, 5.0, 5.5, 6.0};
// Their items, intervalNames, are in the catalogue.

// Extra fractions of a semitone, also in whole tones: "12.5%" of a semitone is
// 0.0625 of a whole tone. Every entry is exact in binary.
inline constexpr std::array<double, 6> halfToneTable = {0.0, 0.03125, 0.0625, 0.125, 0.25, 0.375};
// Their items, halfToneNames, are in the catalogue.

// The signed shift in whole tones for the three selections of either pitch page.
// Direction position 1 is "Down"; every other position counts as "Up". Nullopt
// when a list position lies outside its table (a list with no selection); the
// page then keeps what it shows.
std::optional<double> pitchShiftTones(int intervalIndex, int halfToneIndex, int directionIndex);

// Frequency ratio of a shift: 2 to the power tones / 6, evaluated in double
// with std::pow. Callers take its exact binary value before any rounding.
double pitchRatio(double tones);

struct PitchResult {
    std::string tone;      // whole tones, 3 decimals
    std::string pitch;     // frequency ratio, 4 decimals
    std::string varispeed; // speed change in percent, 2 decimals
    std::string cent;      // cents, whole
};

// The Pitch page's four texts. Halves at the last decimal round away from zero
// ("12.5%" alone shows 0.063 and 13 cents), and a downward unison shows no minus
// sign anywhere.
std::optional<PitchResult> pitchInterval(int intervalIndex, int halfToneIndex, int directionIndex,
                                         const Separators& separators);

} // namespace pendrel::calc

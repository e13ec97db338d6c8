// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Rational.h"

#include <array>

namespace pendrel::calc {

// The twelve note values of the chart every tempo page shows, in the order of
// its results: half, quarter, eighth, sixteenth; the same four dotted; one note
// of a triplet of quarters, eighths, sixteenths and thirty-seconds. Each is its
// length in beats (quarter notes).
inline const std::array<Rational, 12>& noteValueBeats() {
    static const std::array<Rational, 12> beats = {
        Rational(2),    Rational(1),    Rational(1, 2), Rational(1, 4),  //
        Rational(3),    Rational(3, 2), Rational(3, 4), Rational(3, 8),  //
        Rational(2, 3), Rational(1, 3), Rational(1, 6), Rational(1, 12), //
    };
    return beats;
}

} // namespace pendrel::calc

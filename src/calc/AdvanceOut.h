// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"

#include <array>
#include <optional>
#include <string>

namespace pendrel::calc {

// Sampling rates in hertz by position in the 48AdvOut page's rate group:
// "44.056 KHz", "44.1KHz", "48 KHz".
inline constexpr std::array<long, 3> advanceRateTable = {44056, 44100, 48000};

// An advance-out of `words` sample periods (1..250) in milliseconds at the rate
// at `rateIndex`, with 6 decimals: one word at 44.1 kHz is "0.022676". Nullopt
// for a position outside the table (a group with nothing checked); the page
// then keeps what it shows.
std::optional<std::string> advanceOut(int words, int rateIndex, const Separators& separators);

} // namespace pendrel::calc

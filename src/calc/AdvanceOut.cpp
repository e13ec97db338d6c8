// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/AdvanceOut.h"

namespace pendrel::calc {

std::optional<std::string> advanceOut(int words, int rateIndex, const Separators& separators) {
    if (rateIndex < 0 || static_cast<std::size_t>(rateIndex) >= advanceRateTable.size())
        return std::nullopt;
    // Rates held as whole hertz rather than binary kilohertz, so 44.056 kHz is exact.
    const Rational ms = ratio(words * 1000L, advanceRateTable[static_cast<std::size_t>(rateIndex)]);
    return formatFixed(ms, 6, separators);
}

} // namespace pendrel::calc

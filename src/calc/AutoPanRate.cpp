// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/AutoPanRate.h"

namespace pendrel::calc {

std::string autoPanRate(int tempo, const Separators& separators) {
    // A bar lasts 240 / tempo seconds, so the rate is tempo / 240 Hz; cut on the
    // exact value, 162 bpm gives exactly 0.675 Hz and not 0.674.
    const Rational hertz = ratio(tempo, 240);
    return formatFixed(floorToDecimals(hertz, 3), 4, separators);
}

} // namespace pendrel::calc

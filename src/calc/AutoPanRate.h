// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"

#include <string>

namespace pendrel::calc {

// The AutoPan page's `Rate`: one left-right sweep per bar of four beats at
// `tempo` (1..240), in hertz cut (not rounded) to thousandths and shown with
// four decimals, the last always 0: 120 bpm reads "0.5000", 100 bpm "0.4160".
// No unit; the page writes "HZ" beside it.
std::string autoPanRate(int tempo, const Separators& separators);

} // namespace pendrel::calc

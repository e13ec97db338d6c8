// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"

#include <array>
#include <string>

namespace pendrel::calc {

struct NotePanResult {
    // PN01..PN12: half, quarter, eighth, sixteenth, the dotted four, the triplet
    // four; each "<hertz> Hz".
    std::array<std::string, 12> texts;
};

// Frequency of a modulation whose full cycle lasts each note value at `tempo`
// (1..240), cut (not rounded) to thousandths: at 120 bpm the dotted half note's
// 2/3 Hz reads "0.666 Hz".
NotePanResult notePan(int tempo, const Separators& separators);

} // namespace pendrel::calc

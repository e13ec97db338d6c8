// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"

#include <string>
#include <string_view>
#include <variant>

namespace pendrel::calc {

// The one message of the program's own, shown when a tempo cannot be solved.
inline constexpr std::string_view playingTimeNoValue = "Playing Time is No Value!";

// What the CM-Time page's Calc. button reads. The playing time is a 30 fps
// non-drop, 80 bits per frame timecode: 2400 bits a second, 144000 a minute.
struct CmTimeInputs {
    int target = 2;               // ItemIndex of cmSelect: 0 Tempo, 1 Measure, 2 Time
    std::string_view tempoText;   // text of cmTempo, such as "120" or "130.17"
    int beatType = 4;             // position of UpDownCmBeat
    std::string_view measureText; // text of cmMesure, such as "1" or "16.25"
    int minutes = 0;              // positions of UpDownCmMin, UpDownCmSec, UpDownCmFrame, UpDownCmBit
    int seconds = 0;
    int frames = 0;
    int bits = 0;
};

// A Tempo solve: position goes to UpDownCmTempo and TrackBarCm (truncated), text
// to cmTempo (rounded to hundredths). 108.999... gives 108 and "109.00".
struct CmTempoSolved {
    Integer position;
    std::string text;
};

// A Measure solve: position goes to UpDownCmMes (floored), text to cmMesure (rounded).
struct CmMeasureSolved {
    Integer position;
    std::string text;
};

// A Time solve: the positions of UpDownCmMin, UpDownCmSec, UpDownCmFrame and
// UpDownCmBit. The minutes are not reduced modulo 60.
struct CmTimeSolved {
    Integer minutes;
    Integer seconds;
    Integer frames;
    Integer bits;
};

// Nothing changes; the page shows this text in a modal box with an OK button.
struct CmTimeMessage {
    std::string text;
};

// std::monostate: nothing changes and nothing is shown.
using CmTimeResult =
    std::variant<std::monostate, CmTempoSolved, CmMeasureSolved, CmTimeSolved, CmTimeMessage>;

// The solver behind the Calc. button. Positions are the computed whole numbers,
// whatever the spin buttons' ranges; the texts keep the computed values, so later
// solves, which read the texts, carry the fractions on.
//
// Texts are read as exact decimals with the given separator. Tempo: a zero
// playing time, or a bar text that is not a number above zero, gives the
// message, and nothing is divided. Measure and Time: a tempo text that is not a
// number above zero ("0.00", "", "abc") gives std::monostate: nothing to divide
// by, so nothing changes and nothing is shown, as when a Measure solve has no
// bits per bar above zero. Time does the same for a bar text that is unreadable
// or below zero. The two-decimal texts keep every integer digit (no exponent,
// no cut to ten significant digits).
CmTimeResult calcCmTime(const CmTimeInputs& inputs, const Separators& separators);

// A solved position brought into a spin button's or track bar's range, for
// display: a Time solve can give 4000 minutes, a Tempo solve 576000000 bpm.
int clampPosition(const Integer& position, int minimum, int maximum);

} // namespace pendrel::calc

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/OffSync.h"

#include <optional>
#include <string>

namespace pendrel::calc {

// The target time: the positions of the four target spin buttons. They are
// taken as they are, even above a maximum that a change of frame rate or bit
// type has lowered: Delay carries the excess, Advance uses it unreduced.
struct TargetTime {
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    int units = 0;
};

// The edit point, in the DASH row (Dm1, Ds1, Df1) and the timecode row (Hm1, Hs1, Hf1, Hb1).
struct EditPointTexts {
    std::string dm1, ds1, df1;
    std::string hm1, hs1, hf1, hb1;
};

// Edit point = target - offset, wrapped into the hour. The milliseconds are cut,
// not rounded, to hundredths, and the timecode row subtracts the offset's whole
// units (its fraction of a unit dropped, as the offset row shows it).
EditPointTexts calcShiftAdvance(const TimecodeSettings& settings, const TargetTime& target,
                                const Separators& separators);

// Edit point = target + offset, not wrapped: the minutes can pass 59. The
// milliseconds are rounded to hundredths; the timecode row adds the offset's
// whole units.
EditPointTexts calcShiftDelay(const TimecodeSettings& settings, const TargetTime& target,
                              const Separators& separators);

// The OffShift page's routine: Advance for ItemIndex 0 of Direction2, Delay for
// 1; any other index changes nothing.
std::optional<EditPointTexts> calcOffShift(int directionIndex, const TimecodeSettings& settings,
                                           const TargetTime& target, const Separators& separators);

} // namespace pendrel::calc

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/OffSync.h"

#include <array>

namespace pendrel::ui {

// The timecode settings the OffSync and OffShift pages share, as the window
// holds them. The window owns the one copy; the OffSync page's radio groups and
// spin buttons write it, and both pages compute from it through at(), which
// gives the calculation's own calc::TimecodeSettings.
struct SharedTimecodeSettings {
    // Units per frame for the Bit items, frames per second for the Frame items.
    std::array<int, 3> BitTypeTable = calc::bitTypeTable;
    std::array<int, 2> FrameRateTable = calc::frameRateTable;

    int FrameRate = calc::startEntry(calc::frameRateTable, calc::frameRateInput);
    int BitsPerFrame = calc::startEntry(calc::bitTypeTable, calc::bitTypeInput);
    int BeatType = calc::beatTypeInput.start;
    int MeasureCount = calc::measureInput.start;

    // What the offset and shift routines compute with at `tempo`. Only the
    // offset's unit name needs the Bit group's item; the shift ignores it.
    calc::TimecodeSettings at(double tempo, int bitTypeIndex = -1) const {
        return {.tempo = static_cast<int>(tempo),
                .beatType = BeatType,
                .measureCount = MeasureCount,
                .frameRate = FrameRate,
                .bitsPerFrame = BitsPerFrame,
                .bitTypeIndex = bitTypeIndex};
    }
};

} // namespace pendrel::ui

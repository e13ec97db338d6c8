// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/DelayMs.h"

#include "calc/NoteValues.h"

namespace pendrel::calc {

DelayMsResult delayMs(int tempo, const Separators& separators) {
    const Rational quarterMs = ratio(60000, tempo);
    DelayMsResult result;
    std::array<Rational, 12> cut;
    for (std::size_t i = 0; i < cut.size(); ++i) {
        cut[i] = floorToDecimals(quarterMs * noteValueBeats()[i], 2);
        result.texts[i] = formatFixed(cut[i], 2, separators);
    }
    // The timers take the cut texts' whole milliseconds: 618.55 ms ticks every 618 ms.
    result.panIntervalMs = static_cast<int>(floorOf(cut[0]).get_si());
    result.metronomeIntervalMs = static_cast<int>(floorOf(cut[1]).get_si());
    return result;
}

} // namespace pendrel::calc

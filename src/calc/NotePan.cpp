// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/NotePan.h"

#include "calc/NoteValues.h"

namespace pendrel::calc {

NotePanResult notePan(int tempo, const Separators& separators) {
    const Rational beatsPerSecond = ratio(tempo, 60);
    NotePanResult result;
    for (std::size_t i = 0; i < result.texts.size(); ++i) {
        // Cut on the exact frequency, so 81 bpm's half note shows its full 0.675 Hz.
        const Rational hertz = beatsPerSecond / noteValueBeats()[i];
        result.texts[i] = formatFixed(floorToDecimals(hertz, 3), 3, separators) + " Hz";
    }
    return result;
}

} // namespace pendrel::calc

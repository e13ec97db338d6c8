// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/DelayTc.h"

#include "calc/NoteValues.h"

namespace pendrel::calc {
namespace {

constexpr long framesPerSecond = 30;
constexpr long bitsPerFrame = 80;
constexpr long bitsPerSecond = framesPerSecond * bitsPerFrame;

} // namespace

TimecodeSplit splitTimecode(const Rational& seconds) {
    // Whole bits first, then split them with integers: an exact whole number of
    // frames or bits can never come out one short this way.
    const long bits = floorOf(seconds * bitsPerSecond).get_si();
    return {bits / bitsPerSecond, bits % bitsPerSecond / bitsPerFrame, bits % bitsPerFrame};
}

std::string timecodeText(const TimecodeSplit& split) {
    return std::to_string(split.seconds) + "s " + std::to_string(split.frames) + "f " +
           std::to_string(split.bits) + "b";
}

DelayTcResult delayTc(int tempo) {
    const Rational beatSeconds = ratio(60, tempo);
    DelayTcResult result;
    for (std::size_t i = 0; i < result.texts.size(); ++i)
        result.texts[i] = timecodeText(splitTimecode(beatSeconds * noteValueBeats()[i]));
    return result;
}

} // namespace pendrel::calc

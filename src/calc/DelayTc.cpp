// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/DelayTc.h"

#include "calc/NoteValues.h"

namespace pendrel::calc {
namespace {

constexpr long kFramesPerSecond = 30;
constexpr long kBitsPerFrame = 80;
constexpr long kBitsPerSecond = kFramesPerSecond * kBitsPerFrame;

} // namespace

TimecodeSplit splitTimecode(const Rational& seconds) {
    // Whole bits first, then split them with integers: an exact whole number of
    // frames or bits can never come out one short this way.
    const long bits = floorOf(seconds * kBitsPerSecond).get_si();
    return {bits / kBitsPerSecond, bits % kBitsPerSecond / kBitsPerFrame, bits % kBitsPerFrame};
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

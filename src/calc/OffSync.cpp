// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/OffSync.h"

namespace pendrel::calc {

OffsetParts splitOffset(const TimecodeSettings& settings) {
    // Numerators over the tempo, in whole numbers, so nothing is rounded on the way.
    const Integer secondsNumerator = Integer(60) * settings.beatType * settings.measureCount;
    const Integer unitsNumerator = secondsNumerator * settings.frameRate * settings.bitsPerFrame;

    OffsetParts p;
    p.seconds = Rational(secondsNumerator, Integer(settings.tempo));
    // GMP arithmetic expects fractions in lowest terms, and building one from two integers does
    // not reduce it.
    p.seconds.canonicalize();
    p.units = Rational(unitsNumerator, Integer(settings.tempo));
    p.units.canonicalize();

    const Integer wholeSeconds = floorOf(p.seconds);
    p.minutes = floorOf(p.seconds / 60);
    p.secondsInMinute = floorRemainder(wholeSeconds, 60);
    p.secondFraction = p.seconds - wholeSeconds;

    // At 70 bpm, beat type 4, one bar, 30 fps and 80 units, there are 8228.57 units: 102 whole
    // frames, so frame 12 of its second, with 68.57 units left, shown as 68.
    p.wholeFrames = floorOf(p.units / settings.bitsPerFrame);
    p.frames = floorRemainder(p.wholeFrames, settings.frameRate);
    p.unitsInFrame = p.units - Rational(p.wholeFrames * settings.bitsPerFrame);
    p.wholeUnitsInFrame = floorOf(p.unitsInFrame);
    return p;
}

std::string unitLabel(int bitTypeIndex) {
    // An index of -1, as for a group without a selection, yields an empty name instead of reading
    // outside the table.
    if (bitTypeIndex < 0 || bitTypeIndex >= static_cast<int>(bitUnitNames.size()))
        return {};
    return std::string(bitUnitNames[static_cast<std::size_t>(bitTypeIndex)]);
}

OffSyncTexts calcOffSync(const TimecodeSettings& settings, const Separators& separators) {
    const OffsetParts offset = splitOffset(settings);
    OffSyncTexts texts;
    texts.dm = formatInteger(offset.minutes);
    texts.ds = formatInteger(offset.secondsInMinute);
    texts.df = formatFixed(offset.secondFraction * 1000, 2, separators);
    // Sharing the texts is exact: flooring to whole units and frames never changes the whole
    // second, since a second holds a whole number of both.
    texts.hm = texts.dm;
    texts.hs = texts.ds;
    texts.hf = formatInteger(offset.frames);
    texts.hb = formatInteger(offset.wholeUnitsInFrame);
    texts.type = unitLabel(settings.bitTypeIndex);
    return texts;
}

} // namespace pendrel::calc

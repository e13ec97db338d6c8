// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/OffShift.h"

namespace pendrel::calc {

namespace {

Integer floorDiv(const Integer& value, long divisor) {
    Integer q;
    mpz_fdiv_q_ui(q.get_mpz_t(), value.get_mpz_t(), static_cast<unsigned long>(divisor));
    return q;
}

// value - subtrahend, wrapped by one period when it drops below zero; returns
// whether it borrowed from the next larger field.
bool subtractWithBorrow(Integer& value, const Integer& subtrahend, long period) {
    value -= subtrahend;
    if (sgn(value) >= 0)
        return false;
    value += period;
    return true;
}

} // namespace

EditPointTexts calcShiftAdvance(const TimecodeSettings& settings, const TargetTime& target,
                                const Separators& separators) {
    const long frameRate = settings.frameRate;
    const long unitsPerFrame = settings.bitsPerFrame;
    const OffsetParts offset = splitOffset(settings);
    const Integer offsetMinutes = floorRemainder(offset.minutes, 60);

    // The part of the target below the second, in milliseconds, against the
    // offset's. Both are exact, so a difference of exactly zero borrows nothing.
    Rational targetMs(Integer(target.frames) * unitsPerFrame + target.units,
                      Integer(frameRate * unitsPerFrame));
    targetMs.canonicalize();
    targetMs *= 1000;
    const Rational msDifference = targetMs - offset.secondFraction * 1000;
    const bool borrowSecond = sgn(msDifference) < 0;
    Rational milliseconds = floorToDecimals(msDifference, 2);
    if (borrowSecond)
        milliseconds += 1000;

    Integer seconds = target.seconds;
    const bool borrowMinute =
        subtractWithBorrow(seconds, offset.secondsInMinute + (borrowSecond ? 1 : 0), 60);
    Integer minutes = target.minutes;
    subtractWithBorrow(minutes, offsetMinutes + (borrowMinute ? 1 : 0), 60);

    // The timecode row works in whole units, so it decides its own borrow from
    // the seconds. The millisecond row can borrow where this one does not: when
    // the target's frames and units equal the offset's and only the offset's
    // dropped fraction of a unit is left, the DASH row rightly goes back into the
    // previous second, while target minus the shown offset is a whole second.
    // Taking the DASH row's seconds there would put the timecode edit point a
    // full second early.
    Integer units = target.units;
    const bool borrowFrame = subtractWithBorrow(units, offset.wholeUnitsInFrame, unitsPerFrame);
    Integer frames = target.frames;
    const bool borrowTcSecond = subtractWithBorrow(frames, offset.frames + (borrowFrame ? 1 : 0), frameRate);
    Integer tcSeconds = target.seconds;
    const bool borrowTcMinute =
        subtractWithBorrow(tcSeconds, offset.secondsInMinute + (borrowTcSecond ? 1 : 0), 60);
    Integer tcMinutes = target.minutes;
    subtractWithBorrow(tcMinutes, offsetMinutes + (borrowTcMinute ? 1 : 0), 60);

    EditPointTexts texts;
    texts.df1 = formatFixed(milliseconds, 2, separators);
    texts.ds1 = formatInteger(seconds);
    texts.dm1 = formatInteger(minutes);
    texts.hs1 = formatInteger(tcSeconds);
    texts.hm1 = formatInteger(tcMinutes);
    texts.hb1 = formatInteger(units);
    texts.hf1 = formatInteger(frames);
    return texts;
}

EditPointTexts calcShiftDelay(const TimecodeSettings& settings, const TargetTime& target,
                              const Separators& separators) {
    const long frameRate = settings.frameRate;
    const long unitsPerFrame = settings.bitsPerFrame;
    const OffsetParts offset = splitOffset(settings);

    // The timecode row adds the offset's whole units to the target's.
    const Integer targetUnits =
        ((Integer(target.minutes) * 60 + target.seconds) * frameRate + target.frames) * unitsPerFrame +
        target.units;
    const Integer total = targetUnits + floorOf(offset.units);

    // The DASH row keeps the offset's fraction: the edit point in seconds.
    Rational belowSecond(Integer(target.frames) * unitsPerFrame + target.units,
                         Integer(frameRate * unitsPerFrame));
    belowSecond.canonicalize();
    const Rational editPoint =
        Rational(Integer(target.minutes) * 60 + target.seconds) + offset.seconds + belowSecond;
    // Rounded to the hundredth of a millisecond before it is split, so that a
    // fraction of 0.999995 s or more carries into the seconds instead of showing
    // 1000.00 ms under an unchanged second (67 bpm, beat type 2, 52 bars, 30 fps,
    // "100sf", target 0 0 25 97 is 1 min 33.99999502 s: "1" "34" "0.00").
    Rational shown(roundHalfAway(editPoint * 100000), Integer(100000));
    shown.canonicalize();
    const Integer shownSeconds = floorOf(shown);

    // The timecode row counts whole units, so it floors: the same edit point is
    // "1" "33" "29" "99" there. Its minutes and seconds agree with the DASH row's
    // in every other case.
    const long unitsPerSecond = frameRate * unitsPerFrame;
    const Integer tcSeconds = floorDiv(total, unitsPerSecond);

    EditPointTexts texts;
    texts.dm1 = formatInteger(floorDiv(shownSeconds, 60));
    texts.hm1 = formatInteger(floorDiv(tcSeconds, 60));
    texts.ds1 = formatInteger(floorRemainder(shownSeconds, 60));
    texts.hs1 = formatInteger(floorRemainder(tcSeconds, 60));
    texts.df1 = formatFixed((shown - shownSeconds) * 1000, 2, separators);
    texts.hf1 = formatInteger(floorRemainder(floorDiv(total, unitsPerFrame), frameRate));
    texts.hb1 = formatInteger(floorRemainder(total, unitsPerFrame));
    return texts;
}

std::optional<EditPointTexts> calcOffShift(int directionIndex, const TimecodeSettings& settings,
                                           const TargetTime& target, const Separators& separators) {
    switch (directionIndex) {
    case 0:
        return calcShiftAdvance(settings, target, separators);
    case 1:
        return calcShiftDelay(settings, target, separators);
    default:
        return std::nullopt;
    }
}

} // namespace pendrel::calc

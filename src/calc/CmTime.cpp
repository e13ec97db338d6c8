// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CmTime.h"

#include <algorithm>
#include <optional>

namespace pendrel::calc {

namespace {

constexpr long bitsPerMinute = 144000;
constexpr long bitsPerSecond = 2400;
constexpr long bitsPerFrame = 80;
constexpr long framesPerSecond = 30;

Integer playingTimeBits(const CmTimeInputs& in) {
    return Integer(in.minutes) * bitsPerMinute + Integer(in.seconds) * bitsPerSecond +
           Integer(in.frames) * bitsPerFrame + in.bits;
}

// A positive number read from a text, or nothing. Text that is not a decimal
// number, zero and anything below it all mean "no value": a tempo of "0.00" is
// what a Tempo solve of a tiny bar count over a long time leaves behind, and
// dividing by it must not happen.
std::optional<Rational> positiveDecimal(std::string_view text, const Separators& separators) {
    auto value = parseDecimal(text, separators);
    if (!value || sgn(*value) <= 0)
        return std::nullopt;
    return value;
}

// The two-decimal text of a solved tempo or bar count, rounded half away from
// zero at the hundredth. It keeps every integer digit: the usual ten significant
// digits would round 576000000.04 to "576000000.00" and, further on, put a text
// beside the spin button that disagrees with it in the units. A long chain of
// extreme solves can make these numbers grow; they stay plain digits, never an
// exponent, and the next solve reads them back exactly.
std::string twoDecimals(const Rational& value, const Separators& separators) {
    const Integer hundredths = roundHalfAway(value * 100);
    const Integer magnitude = abs(hundredths);
    const int digits = static_cast<int>(magnitude.get_str().size());
    Rational rounded(hundredths, Integer(100));
    rounded.canonicalize();
    return formatFixed(rounded, 2, separators, std::max(10, digits));
}

CmTimeResult solveTempo(const CmTimeInputs& in, const Separators& separators) {
    const Integer bits = playingTimeBits(in);
    // Checked before any division: a zero time, or bars that are zero, negative
    // or not a number at all, leave nothing to solve.
    const auto bars = positiveDecimal(in.measureText, separators);
    if (sgn(bits) <= 0 || !bars)
        return CmTimeMessage{std::string(playingTimeNoValue)};

    // Bits per minute over bits per beat.
    const Rational tempo = Rational(bitsPerMinute * in.beatType) * *bars / Rational(bits);
    return CmTempoSolved{truncOf(tempo), twoDecimals(tempo, separators)};
}

CmTimeResult solveMeasure(const CmTimeInputs& in, const Separators& separators) {
    // A tempo that is unreadable or not above zero gives no bits per bar above
    // zero, and that case changes nothing and shows nothing.
    const auto tempo = positiveDecimal(in.tempoText, separators);
    if (!tempo || in.beatType <= 0)
        return std::monostate{};
    const Rational bitsPerBar = Rational(bitsPerMinute * in.beatType) / *tempo;
    const Rational bars = Rational(playingTimeBits(in)) / bitsPerBar;
    return CmMeasureSolved{floorOf(bars), twoDecimals(bars, separators)};
}

CmTimeResult solveTime(const CmTimeInputs& in, const Separators& separators) {
    // Without a positive tempo there is no time to give, and a negative bar
    // count (which no solve writes) would give none before zero: both leave the
    // time as it was, silently, like a Measure solve without bits per bar.
    const auto tempo = positiveDecimal(in.tempoText, separators);
    const auto bars = parseDecimal(in.measureText, separators);
    if (!tempo || !bars || sgn(*bars) < 0 || in.beatType < 0)
        return std::monostate{};

    const Rational seconds = Rational(60 * in.beatType) * *bars / *tempo;
    const Rational bits = seconds * bitsPerSecond;
    const Integer wholeFrames = floorOf(bits / bitsPerFrame);
    CmTimeSolved time;
    time.minutes = floorOf(seconds / 60);
    time.seconds = floorOf(seconds) % 60;
    time.frames = wholeFrames % framesPerSecond;
    time.bits = floorOf(bits - Rational(wholeFrames * bitsPerFrame));
    return time;
}

} // namespace

CmTimeResult calcCmTime(const CmTimeInputs& inputs, const Separators& separators) {
    switch (inputs.target) {
    case 0:
        return solveTempo(inputs, separators);
    case 1:
        return solveMeasure(inputs, separators);
    case 2:
        return solveTime(inputs, separators);
    default:
        return std::monostate{};
    }
}

int clampPosition(const Integer& position, int minimum, int maximum) {
    if (position < minimum)
        return minimum;
    if (position > maximum)
        return maximum;
    return static_cast<int>(position.get_si());
}

} // namespace pendrel::calc

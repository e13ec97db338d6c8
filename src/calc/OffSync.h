// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Catalogue.h"
#include "calc/Format.h"

#include <array>
#include <string>

namespace pendrel::calc {

// Sub-frame units per frame for the items of the Bit radio group ("4tech", "80bit", "100sf").
inline constexpr std::array<int, 3> bitTypeTable = {4, 80, 100};
// Frames per second for the items of the Frame radio group ("25 fps", "30 fps").
inline constexpr std::array<int, 2> frameRateTable = {25, 30};

// Remainder of a floored division, never negative for a positive modulus: the
// seconds within the minute, the frames within the second.
inline Integer floorRemainder(const Integer& value, long modulus) {
    Integer r;
    mpz_fdiv_r_ui(r.get_mpz_t(), value.get_mpz_t(), static_cast<unsigned long>(modulus));
    return r;
}

// The timecode settings the OffSync and OffShift pages share. All are whole
// numbers from the pages' controls: tempo 1..240, beat type 2..8, bars 1..200,
// frame rate 25 or 30, units per frame 4, 80 or 100. None may be zero.
struct TimecodeSettings {
    int tempo = tempoInput.start;
    int beatType = beatTypeInput.start;
    int measureCount = measureInput.start;
    int frameRate = startEntry(frameRateTable, frameRateInput);
    int bitsPerFrame = startEntry(bitTypeTable, bitTypeInput);
    int bitTypeIndex = bitTypeInput.start; // ItemIndex of the Bit radio group; picks the unit name
};

// The offset of a run of bars, as the OffSync page shows it. The timecode row
// shares minutes and seconds with the DASH row; both are given so that every
// label has its own text. The same texts fill the OffShift page's offset rows.
struct OffSyncTexts {
    std::string dm, ds, df;     // DASH row: minutes, seconds, milliseconds ("142.86")
    std::string hm, hs, hf, hb; // timecode row: minutes, seconds, frames, whole units
    std::string type;           // unit name for Type, Type0, Type1: "tech", "bit", "subF"
};

// The offset time of a run of bars taken apart exactly. T and B are fractions
// over the tempo, so every floor and remainder here is taken on exact values: at
// 7 bpm, beat type 2, 7 bars, 25 fps and 80 units B is exactly 240000, never
// 239999.99... and one unit short.
struct OffsetParts {
    Rational seconds;          // T = 60 / tempo x beat type x bars
    Rational units;            // B = T x frame rate x units per frame
    Integer minutes;           // floor(T / 60), not reduced modulo 60
    Integer secondsInMinute;   // floor(T) mod 60
    Rational secondFraction;   // T - floor(T), in seconds
    Integer wholeFrames;       // floor(B / units per frame)
    Integer frames;            // wholeFrames mod frame rate
    Rational unitsInFrame;     // B - wholeFrames x units per frame, with its fraction
    Integer wholeUnitsInFrame; // floor(unitsInFrame): what the timecode row shows
};

OffsetParts splitOffset(const TimecodeSettings& settings);

// Name of the sub-frame unit of a Bit item; empty for an index outside 0..2.
std::string unitLabel(int bitTypeIndex);

// The offset of settings.measureCount bars at settings.tempo: minutes (never
// reduced modulo 60, so 96000 s shows 1600), seconds, milliseconds rounded to
// hundredths, and frames plus the whole units below the frame.
OffSyncTexts calcOffSync(const TimecodeSettings& settings, const Separators& separators);

} // namespace pendrel::calc

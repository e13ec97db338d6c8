// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

namespace pendrel::calc {

// What a result is and its unit, as a copied page and pendrel-calc both write
// it: "Half note: 1237.11 ms". The unit is the word the page shows beside the
// figure ("frame", "byte"), or the usual symbol where the page shows none; it
// is empty where the text carries its own ("0s 15f 0b") or where it follows a
// setting (the sub-frame unit: "bit", "tech", "subF").
struct ResultName {
    std::string_view label;
    std::string_view unit = {};
};

// The twelve note values of the chart every tempo page shows, in the order of
// its results: down the plain column, the dotted column, the triplet column.
inline constexpr std::array<std::string_view, 12> noteNames = {
    "Half note",           "Quarter note",           "Eighth note",
    "Sixteenth note",      "Dotted half note",       "Dotted quarter note",
    "Dotted eighth note",  "Dotted sixteenth note",  "Quarter-note triplet",
    "Eighth-note triplet", "Sixteenth-note triplet", "Thirty-second-note triplet",
};

// The unit of each chart's results.
inline constexpr std::string_view delayMsUnit = "ms";
inline constexpr std::string_view notePanUnit = "Hz";
inline constexpr std::string_view samplesUnit = "samples";

inline constexpr ResultName tempoName = {"Tempo", "bpm"};
inline constexpr ResultName measureName = {"Measure", "bar"};
inline constexpr ResultName panRateName = {"Pan rate", "Hz"};

// The offset of a run of bars (OffSync, and OffShift's offset rows), and the
// edit point (OffShift): DASH minutes, seconds, milliseconds; timecode
// minutes, seconds, frames, sub-frame units.
struct TimeNames {
    ResultName dm, ds, df;
    ResultName hm, hs, hf, hb;
};
inline constexpr TimeNames offsetNames = {
    .dm = {"DASH offset minutes", "min"},
    .ds = {"DASH offset seconds", "s"},
    .df = {"DASH offset milliseconds", "ms"},
    .hm = {"Timecode offset minutes", "min"},
    .hs = {"Timecode offset seconds", "s"},
    .hf = {"Timecode offset frames", "frame"},
    .hb = {"Timecode offset sub-frames"},
};
inline constexpr TimeNames editPointNames = {
    .dm = {"DASH edit point minutes", "min"},
    .ds = {"DASH edit point seconds", "s"},
    .df = {"DASH edit point milliseconds", "ms"},
    .hm = {"Timecode edit point minutes", "min"},
    .hs = {"Timecode edit point seconds", "s"},
    .hf = {"Timecode edit point frames", "frame"},
    .hb = {"Timecode edit point sub-frames"},
};

// The CM-Time page's playing time, at 30 frames and 80 bits a frame.
inline constexpr ResultName playingMinutesName = {"Playing time minutes", "min"};
inline constexpr ResultName playingSecondsName = {"Playing time seconds", "s"};
inline constexpr ResultName playingFramesName = {"Playing time frames", "frame"};
inline constexpr ResultName playingBitsName = {"Playing time bits", "bit"};

inline constexpr ResultName totalSamplesName = {"Total samples", "samples"};
inline constexpr ResultName totalLengthName = {"Total length", "s"};

inline constexpr ResultName toneName = {"Tone", "whole tones"};
inline constexpr ResultName pitchName = {"Pitch"};
inline constexpr ResultName varispeedName = {"Varispeed", "%"};
inline constexpr ResultName centName = {"Cent", "cents"};
inline constexpr ResultName newTempoName = {"New tempo", "bpm"};

inline constexpr ResultName advanceOutName = {"Advance out", "ms"};

// The Memory page's three sizes, each in the unit it shows beside it.
inline constexpr ResultName sizeBytesName = {"Size", "byte"};
inline constexpr ResultName sizeKilobytesName = {"Size", "kb"};
inline constexpr ResultName sizeMegabytesName = {"Size", "mb"};

} // namespace pendrel::calc

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

namespace pendrel::calc {

// The pages' facts, in one place: each page's title, its inputs' labels, units, ranges and start-up
// values, the fixed lists' items, and its results' labels and units. The window's pages, the screen
// reader's names and pendrel-calc all read them here, so a text is typed once.

// A page's title: the caption of its tab, and of the Page menu's item that shows it.
struct PageTitle {
    std::string_view tab;
    std::string_view menuCaption;
};

inline constexpr PageTitle frontPageTitle = {"FrontPage", "Front Page"};
inline constexpr PageTitle delayMsTitle = {"dl-MS", "DelayTime MS"};
inline constexpr PageTitle delayTcTitle = {"dl-TC", "DelayTime TC"};
inline constexpr PageTitle pitchTitle = {"Pitch", "Pitch"};
inline constexpr PageTitle autoPanTitle = {"AutoPan", "AutoPan Rate"};
inline constexpr PageTitle offSyncTitle = {"OffSync", "Offset To Sync"};
inline constexpr PageTitle offShiftTitle = {"OffShift", "Offset To Shift"};
inline constexpr PageTitle metronomeTitle = {"Metronome", "Metronome"};
inline constexpr PageTitle cmTimeTitle = {"CM-Time", "CM-Time"};
inline constexpr PageTitle advanceOutTitle = {"48AdvOut", "48Advance Out"};
inline constexpr PageTitle memoryTitle = {"Memory", "Memory"};
inline constexpr PageTitle samplesTitle = {"Samples", "Samples"};
inline constexpr PageTitle transTableTitle = {"TransTable", "Transpose Table"};
inline constexpr PageTitle notePanTitle = {"NotePan", "Auto Pan for Note"};
inline constexpr PageTitle pTempoTitle = {"PTempo", "Pitch to Tempo"};

// A whole number a page's spin button sets: its label and unit as a copied page and pendrel-calc
// write them, its range, and the value the page starts with.
struct WholeInput {
    std::string_view label;
    std::string_view unit;
    int low;
    int high;
    int start;
};

// The shared tempo: every tempo page's spin button and track bar, and pendrel-calc's --tempo.
inline constexpr WholeInput tempoInput = {"Tempo", "bpm", 1, 240, 120};
inline constexpr WholeInput beatTypeInput = {"Beat type", "beats per bar", 2, 8, 4};
// The OffSync and OffShift pages' run of bars (the CM-Time page's bar count is a text of its own).
inline constexpr WholeInput measureInput = {"Measure", "bar", 1, 200, 1};
// The OffShift page's target time; its frames and sub-frame units run to one below the frame rate and
// the units per frame.
inline constexpr WholeInput targetMinutesInput = {"Target minutes", "min", 0, 59, 0};
inline constexpr WholeInput targetSecondsInput = {"Target seconds", "s", 0, 59, 0};
inline constexpr WholeInput loopLengthInput = {"Loop length", "bar", 1, 200, 1};
inline constexpr WholeInput advanceWordsInput = {"Advance out", "word", 1, 250, 1};
inline constexpr WholeInput recordingTimeInput = {"Recording time", "s", 1, 3600, 1};

// The Pitch and PTempo pages' lists: the intervals, "Unison" to "Octave" (entry i is i semitones), and
// the extra fractions of a semitone.
inline constexpr std::array<std::string_view, 13> intervalNames = {
    "Unison", "Min2th", "Maj2th", "Min3rd", "Maj3rd", "Per4th", "Aug4th",
    "Per5th", "Min6th", "Maj6th", "Min7th", "Maj7th", "Octave"};
inline constexpr std::array<std::string_view, 6> halfToneNames = {"00.0%", "6.25%", "12.5%",
                                                                  "25.0%", "50.0%", "75.0%"};

// The sub-frame units a frame is divided into, and the frame rates, as the OffSync page's radio groups
// list them.
inline constexpr std::array<std::string_view, 3> bitTypeNames = {"4tech", "80bit", "100sf"};
inline constexpr std::array<std::string_view, 2> frameRateNames = {"25 fps", "30 fps"};

// The sampling rates of each page's list, spelled as the lists have always shown them (the Samples
// page's fourth with a lower-case "kHz", the Memory page's fourth with "Khz"), one item for each entry
// of the page's table of rates.
inline constexpr std::array<std::string_view, 6> sampleRateNames = {" 8.000 KHz", "11.025 KHz", "22.050 KHz",
                                                                    "32.000 kHz", "44.100 KHz", "48.000 KHz"};
inline constexpr std::array<std::string_view, 3> advanceRateNames = {"44.056 KHz", "44.1KHz", "48 KHz"};
inline constexpr std::array<std::string_view, 12> memoryRateNames = {
    "8 KHz",    "11.025 KHz", "16 KHz",   "22.050 Khz", "32 KHz",    "44.056 KHz",
    "44.1 KHz", "48 KHz",     "88.2 KHz", "96 KHz",     "176.4 KHz", "192 KHz"};
inline constexpr std::array<std::string_view, 5> memoryBitNames = {"8 bit", "16 bit", "20 bit", "24 bit",
                                                                   "32 bit"};
inline constexpr std::array<std::string_view, 8> memoryChannelNames = {"x 1", "x 2", "x 3", "x 4",
                                                                       "x 5", "x 6", "x 7", "x 8"};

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

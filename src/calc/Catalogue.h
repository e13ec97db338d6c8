// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <span>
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
// The CM-Time page's bars: its spin button steps from 1 to 500; its text also holds a solved count
// with two decimals, or 0, which pendrel-calc takes as the page's text does.
inline constexpr WholeInput cmMeasureInput = {"Measure", "bar", 1, 500, 1};
// The CM-Time page's playing time, at 30 frames a second and 80 bits a frame: an input, and what the
// page solves for.
inline constexpr WholeInput playingMinutesInput = {"Playing time minutes", "min", 0, 59, 0};
inline constexpr WholeInput playingSecondsInput = {"Playing time seconds", "s", 0, 59, 0};
inline constexpr WholeInput playingFramesInput = {"Playing time frames", "frame", 0, 29, 0};
inline constexpr WholeInput playingBitsInput = {"Playing time bits", "bit", 0, 79, 0};
// The OffShift page's target time. Its frames and sub-frame units run to one below the frame rate
// and the units per frame; their highs here are the highest any setting allows (30 fps, 100 units).
// The sub-frame unit follows the bit type, so it has no unit of its own.
inline constexpr WholeInput targetMinutesInput = {"Target minutes", "min", 0, 59, 0};
inline constexpr WholeInput targetSecondsInput = {"Target seconds", "s", 0, 59, 0};
inline constexpr WholeInput targetFramesInput = {"Target frames", "frame", 0, 29, 0};
inline constexpr WholeInput targetUnitsInput = {"Target sub-frames", "", 0, 99, 0};
inline constexpr WholeInput loopLengthInput = {"Loop length", "bar", 1, 200, 1};
inline constexpr WholeInput advanceWordsInput = {"Advance out", "word", 1, 250, 1};
inline constexpr WholeInput recordingTimeInput = {"Recording time", "s", 1, 3600, 1};
// pendrel-calc transpose's --shift: one row of the TransTable page's chart, 11 semitones up to 11 down.
inline constexpr WholeInput transposeShiftInput = {"Shift", "semitones", -11, 11, 0};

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
// The sub-frame unit's name for each bit type, which the OffSync and OffShift pages show after a count of
// sub-frame units, and pendrel-calc writes as the unit of those results.
inline constexpr std::array<std::string_view, 3> bitUnitNames = {"tech", "bit", "subF"};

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

// The radio groups' items: the pitch pages' direction, the OffShift page's direction and what the
// CM-Time page solves for. pendrel-calc takes them in any case ("up", "advance", "time").
inline constexpr std::array<std::string_view, 2> pitchDirectionNames = {"Up", "Down"};
inline constexpr std::array<std::string_view, 2> shiftDirectionNames = {"Advance", "Delay"};
inline constexpr std::array<std::string_view, 3> cmTargetNames = {"Tempo", "Measure", "Time"};

// A fixed list a page offers (a drop-down list or a radio group): its label as a copied page and
// pendrel-calc write it, its items, and the item the page starts on.
struct ListInput {
    std::string_view label;
    std::span<const std::string_view> items;
    int start;

    constexpr std::string_view startItem() const { return items[static_cast<std::size_t>(start)]; }
};

// The entry of a page's table that its list starts on: the start-up frame rate, sampling rate.
template <typename T, std::size_t N>
constexpr T startEntry(const std::array<T, N>& table, const ListInput& list) {
    return table.at(static_cast<std::size_t>(list.start));
}

inline constexpr ListInput intervalInput = {"Interval", intervalNames, 0};
inline constexpr ListInput halfToneInput = {"Half tone", halfToneNames, 0};
inline constexpr ListInput pitchDirectionInput = {"Direction", pitchDirectionNames, 0};
inline constexpr ListInput bitTypeInput = {"Bit type", bitTypeNames, 1};
inline constexpr ListInput frameRateInput = {"Frame rate", frameRateNames, 1};
inline constexpr ListInput shiftDirectionInput = {"Direction", shiftDirectionNames, 0};
inline constexpr ListInput cmTargetInput = {"Calculate target", cmTargetNames, 2};
inline constexpr ListInput sampleRateInput = {"Sampling rate", sampleRateNames, 4};
inline constexpr ListInput advanceRateInput = {"Sampling rate", advanceRateNames, 1};
inline constexpr ListInput memoryRateInput = {"Sampling rate", memoryRateNames, 6};
inline constexpr ListInput memoryBitInput = {"Sample width", memoryBitNames, 1};
inline constexpr ListInput memoryChannelInput = {"Channels", memoryChannelNames, 0};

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

// A whole-number input read back as a result: the CM-Time page's solved playing time, the OffShift
// page's echo of the settings.
constexpr ResultName nameOf(const WholeInput& input) {
    return {input.label, input.unit};
}

inline constexpr ResultName tempoName = nameOf(tempoInput);
inline constexpr ResultName measureName = nameOf(measureInput);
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

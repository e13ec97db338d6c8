// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Catalogue.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace pendrel::ui {

// What a control is for, as a person reads it rather than by its designed name.
enum class ControlRole {
    Input,   // something the user sets
    Result,  // a figure the page computes: selectable, copyable, announced when it changes
    Display, // shown but neither set nor computed (the pan sweep)
};

// One control of a page, found by its objectName.
struct ControlDescription {
    std::string_view name = {};   // the control's objectName
    std::string_view label = {};  // its line's label in a copied page: "Half note"
    std::string_view unit = {};   // appended to the text in a copied page, unless the text ends with it
    std::string_view spoken = {}; // its accessible name: "Tempo, beats per minute"
    // Where `spoken` is empty, the accessible name is the label and this: " delay, milliseconds".
    std::string_view spokenAfterLabel = {};
    ControlRole role = ControlRole::Input;
    bool copied = true; // a line of its own in a copied page (a tempo's spin button and track
                        // bar repeat its edit, so only the edit is copied)
    // A label on the same page whose text is the unit, where the unit follows a setting.
    std::string_view unitFrom = {};
    // A longer explanation, read after the name.
    std::string_view description = {};
};

// One page's inputs and results, in the order a copied page lists them.
struct PageDescription {
    std::string_view sheet; // the page's objectName
    std::span<const ControlDescription> controls;
};

// The name a screen reader gives the control: "Half note delay, milliseconds".
std::string spokenName(const ControlDescription& control);

const PageDescription* describePage(std::span<const PageDescription> pages, std::string_view sheet);
const ControlDescription* describeControl(const PageDescription& page, std::string_view name);

// The pages' controls, one list per page; the page table names each page's list.
namespace controls {

constexpr ControlDescription input(std::string_view name, std::string_view label, std::string_view unit,
                                   std::string_view spoken, std::string_view description = {}) {
    return {.name = name, .label = label, .unit = unit, .spoken = spoken, .description = description};
}

// An input the catalogue describes, labelled as pendrel-calc labels it.
constexpr ControlDescription input(std::string_view name, const calc::WholeInput& what,
                                   std::string_view spoken) {
    return input(name, what.label, what.unit, spoken);
}

// A list the catalogue holds, labelled as pendrel-calc labels it.
constexpr ControlDescription input(std::string_view name, const calc::ListInput& what,
                                   std::string_view spoken) {
    return input(name, what.label, {}, spoken);
}

// A second control for the same value (a spin button beside its edit, a track
// bar): named, but left out of a copied page.
constexpr ControlDescription mirror(std::string_view name, std::string_view spoken) {
    return {.name = name, .spoken = spoken, .copied = false};
}

// A result, labelled as pendrel-calc labels it.
constexpr ControlDescription result(std::string_view name, calc::ResultName what, std::string_view spoken,
                                    std::string_view unitFrom = {}) {
    return {.name = name,
            .label = what.label,
            .unit = what.unit,
            .spoken = spoken,
            .role = ControlRole::Result,
            .unitFrom = unitFrom};
}

// The first N results of a note-value chart, in the chart's order, each named
// for its note value: "Half note" and, read out, "Half note delay, milliseconds".
template <std::size_t N>
constexpr std::array<ControlDescription, N> noteResults(const std::array<std::string_view, N>& names,
                                                        std::string_view unit,
                                                        std::string_view spokenAfterLabel) {
    std::array<ControlDescription, N> results{};
    for (std::size_t i = 0; i < N; ++i)
        results[i] = {.name = names[i],
                      .label = calc::noteNames[i],
                      .unit = unit,
                      .spokenAfterLabel = spokenAfterLabel,
                      .role = ControlRole::Result};
    return results;
}

// A page's list: its other controls, then its note-value results.
template <std::size_t N, std::size_t M>
constexpr std::array<ControlDescription, N + M> followedBy(const std::array<ControlDescription, N>& first,
                                                           const std::array<ControlDescription, M>& then) {
    std::array<ControlDescription, N + M> all{};
    for (std::size_t i = 0; i < N; ++i)
        all[i] = first[i];
    for (std::size_t i = 0; i < M; ++i)
        all[N + i] = then[i];
    return all;
}

// A radio group is named by its caption; the description says what it chooses.
constexpr ControlDescription choice(std::string_view name, const calc::ListInput& what,
                                    std::string_view caption, std::string_view description) {
    return {.name = name, .label = what.label, .spoken = caption, .description = description};
}

constexpr ControlDescription button(std::string_view name, std::string_view spoken) {
    return {.name = name, .spoken = spoken, .copied = false};
}

// The pages' controls by their designed names. A copied line's unit is the one
// the page shows beside the control where it shows one ("bar", "word", "kb"),
// else the usual symbol; the spoken name spells the unit out.
inline constexpr std::array delayMsControls = followedBy(
    std::array{
        input("Tempo1", calc::tempoInput, "Tempo, beats per minute"),
        mirror("UpDownTempo1", "Tempo, beats per minute"),
        mirror("TrackBar1", "Tempo slider, beats per minute"),
    },
    noteResults<12>({"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D10", "D11", "D12"},
                    calc::delayMsUnit, " delay, milliseconds"));

// The timecode texts carry their own units ("0s 15f 0b").
inline constexpr std::array delayTcControls = followedBy(
    std::array{
        input("Tempo4", calc::tempoInput, "Tempo, beats per minute"),
        mirror("UpDownTempo4", "Tempo, beats per minute"),
        mirror("TrackBar4", "Tempo slider, beats per minute"),
    },
    noteResults<12>({"D01", "D02", "D03", "D04", "D05", "D06", "D07", "D08", "D09", "D010", "D011", "D012"},
                    {}, " delay, seconds, frames and bits"));

inline constexpr std::array pitchControls = {
    input("Interval", calc::intervalInput, "Interval"),
    input("HarfTone", calc::halfToneInput, "Half tone, fraction of a semitone"),
    choice("Direction", calc::pitchDirectionInput, "Direction", "Pitch up or down"),
    result("Tone", calc::toneName, "Tone, whole tones"),
    result("Pitch", calc::pitchName, "Pitch ratio"),
    result("Varispeed", calc::varispeedName, "Varispeed, percent"),
    result("Cent", calc::centName, "Cent, hundredths of a semitone"),
};

inline constexpr std::array autoPanControls = {
    input("Tempo2", calc::tempoInput, "Tempo, beats per minute"),
    mirror("UpDownTempo2", "Tempo, beats per minute"),
    mirror("TrackBar2", "Tempo slider, beats per minute"),
    result("D1_1", {calc::noteNames[0], calc::delayMsUnit}, "Half note time, milliseconds"),
    result("D2_2", {calc::noteNames[1], calc::delayMsUnit}, "Quarter note time, milliseconds"),
    result("Rate", calc::panRateName, "Pan rate for one bar, hertz"),
    ControlDescription{.name = "PanBar",
                       .spoken = "Pan position, left to right",
                       .role = ControlRole::Display,
                       .copied = false},
};

inline constexpr std::array offSyncControls = {
    input("Tempo3", calc::tempoInput, "Tempo, beats per minute"),
    mirror("UpDownTempo3", "Tempo, beats per minute"),
    mirror("TrackBar3", "Tempo slider, beats per minute"),
    choice("Bit", calc::bitTypeInput, "Bit ?", "Sub-frame units per frame"),
    choice("Frame", calc::frameRateInput, "Frame ?", "Frames per second"),
    input("Beat", calc::beatTypeInput, "Beat type, beats per bar"),
    mirror("UpDownBeat", "Beat type, beats per bar"),
    input("Measure", calc::measureInput, "Measure, bars"),
    mirror("UpDownMesure", "Measure, bars"),
    result("Dm", calc::offsetNames.dm, "DASH sync offset, minutes"),
    result("Ds", calc::offsetNames.ds, "DASH sync offset, seconds"),
    result("Df", calc::offsetNames.df, "DASH sync offset, milliseconds"),
    result("Hm", calc::offsetNames.hm, "Timecode sync offset, minutes"),
    result("Hs", calc::offsetNames.hs, "Timecode sync offset, seconds"),
    result("Hf", calc::offsetNames.hf, "Timecode sync offset, frames"),
    result("Hb", calc::offsetNames.hb, "Timecode sync offset, sub-frame units", "Type"),
};

inline constexpr std::array offShiftControls = {
    choice("Direction2", calc::shiftDirectionInput, "Direction",
           "Advance: the edit point before the target; Delay: after it"),
    input("TargetMin", calc::targetMinutesInput, "Target time, minutes"),
    mirror("UpDownMin", "Target time, minutes"),
    input("TargetSec", calc::targetSecondsInput, "Target time, seconds"),
    mirror("UpDownSec", "Target time, seconds"),
    input("TargetFrame", calc::targetFramesInput, "Target time, frames"),
    mirror("UpDownFrame", "Target time, frames"),
    ControlDescription{.name = "TargetBit",
                       .label = calc::targetUnitsInput.label,
                       .spoken = "Target time, sub-frame units",
                       .unitFrom = "Type2"},
    mirror("UpDownBit", "Target time, sub-frame units"),
    result("OTempo", calc::tempoName, "Tempo, beats per minute"),
    result("OBeat", calc::nameOf(calc::beatTypeInput), "Beat type, beats per bar"),
    result("OMesure", calc::measureName, "Measure, bars"),
    result("OBit", {calc::bitTypeInput.label, "units per frame"}, "Bit type, sub-frame units per frame"),
    result("OFrame", {"Frame type", "fps"}, "Frame type, frames per second"),
    result("Hm0", calc::offsetNames.hm, "Timecode sync offset, minutes"),
    result("Hs0", calc::offsetNames.hs, "Timecode sync offset, seconds"),
    result("Hf0", calc::offsetNames.hf, "Timecode sync offset, frames"),
    result("Hb0", calc::offsetNames.hb, "Timecode sync offset, sub-frame units", "Type0"),
    result("Hm1", calc::editPointNames.hm, "Timecode edit point, minutes"),
    result("Hs1", calc::editPointNames.hs, "Timecode edit point, seconds"),
    result("Hf1", calc::editPointNames.hf, "Timecode edit point, frames"),
    result("Hb1", calc::editPointNames.hb, "Timecode edit point, sub-frame units", "Type1"),
    result("Dm0", calc::offsetNames.dm, "DASH sync offset, minutes"),
    result("Ds0", calc::offsetNames.ds, "DASH sync offset, seconds"),
    result("Df0", calc::offsetNames.df, "DASH sync offset, milliseconds"),
    result("Dm1", calc::editPointNames.dm, "DASH edit point, minutes"),
    result("Ds1", calc::editPointNames.ds, "DASH edit point, seconds"),
    result("Df1", calc::editPointNames.df, "DASH edit point, milliseconds"),
};

inline constexpr std::array metronomeControls = {
    input("Tempo5", calc::tempoInput, "Tempo, beats per minute"),
    mirror("UpDownTempo5", "Tempo, beats per minute"),
    mirror("TrackBar5", "Tempo slider, beats per minute"),
    button("Button1", "Start metronome"),
    button("Button2", "Stop metronome"),
    input("BeatsPerBar", "Beats per bar", "", "Beats per bar, the first accented"),
    input("Subdivision", "Subdivision", "", "Subdivision, clicks a beat"),
    input("CountIn", "Count-in", "", "Count-in before the first beat"),
};

inline constexpr std::array cmTimeControls = {
    input("cmTempo", calc::tempoInput, "Tempo, beats per minute"),
    mirror("UpDownCmTempo", "Tempo, beats per minute"),
    mirror("TrackBarCm", "Tempo slider, beats per minute"),
    input("cmBeat", calc::beatTypeInput, "Beat type, beats per bar"),
    mirror("UpDownCmBeat", "Beat type, beats per bar"),
    input("cmMesure", calc::cmMeasureInput, "Measure, bars"),
    mirror("UpDownCmMes", "Measure, bars"),
    input("cmMin", calc::playingMinutesInput, "Playing time, minutes"),
    mirror("UpDownCmMin", "Playing time, minutes"),
    input("cmSec", calc::playingSecondsInput, "Playing time, seconds"),
    mirror("UpDownCmSec", "Playing time, seconds"),
    input("cmFrame", calc::playingFramesInput, "Playing time, frames at 30 frames per second"),
    mirror("UpDownCmFrame", "Playing time, frames at 30 frames per second"),
    input("cmBit", calc::playingBitsInput, "Playing time, bits at 80 bits per frame"),
    mirror("UpDownCmBit", "Playing time, bits at 80 bits per frame"),
    choice("cmSelect", calc::cmTargetInput, "Calculate Target?", "The quantity the Calc. button solves for"),
    button("CMBtn1", "Calculate"),
};

inline constexpr std::array advanceOutControls = {
    input("avWord", calc::advanceWordsInput, "Advance out, words"),
    mirror("UpDownAvWord", "Advance out, words"),
    choice("selFreq", calc::advanceRateInput, "Sampling Rate", "Sampling rate of the recorder"),
    result("avAns", calc::advanceOutName, "Advance out, milliseconds"),
};

inline constexpr std::array memoryControls = {
    input("Edit1", calc::recordingTimeInput, "Recording time, seconds"),
    mirror("UpDownMeSec", "Recording time, seconds"),
    input("memFreq", calc::memoryRateInput, "Sampling rate"),
    input("memBit", calc::memoryBitInput, "Sample width"),
    input("memMS", calc::memoryChannelInput, "Channels"),
    result("memAns", calc::sizeBytesName, "Size, bytes"),
    result("memAns1", calc::sizeKilobytesName, "Size, kilobytes of 1024 bytes"),
    result("memAns2", calc::sizeMegabytesName, "Size, megabytes of 1048576 bytes"),
};

inline constexpr std::array samplesControls =
    followedBy(followedBy(
                   std::array{
                       input("Edit2", calc::tempoInput, "Tempo, beats per minute"),
                       mirror("UpDownTempoSample", "Tempo, beats per minute"),
                       mirror("TrackBarSample", "Tempo slider, beats per minute"),
                       input("saFreq", calc::sampleRateInput, "Sampling rate"),
                       input("Edit3", calc::loopLengthInput, "Loop length, bars"),
                       mirror("UpDownSaMes", "Loop length, bars"),
                   },
                   noteResults<4>({"sp2", "sp4", "sp8", "sp16"}, calc::samplesUnit, ", samples")),
               std::array{
                   result("spTotalSamp", calc::totalSamplesName, "Total samples of the loop"),
                   result("spTotalLeng", calc::totalLengthName, "Total length of the loop, seconds"),
               });

// Each row of the chart is copied as one line: its label, then its notes.
inline constexpr std::array transTableControls = {
    result("tGrid", {"Transpose table"}, "Transpose table, semitones up and down"),
};

inline constexpr std::array notePanControls = followedBy(
    std::array{
        input("Edit4", calc::tempoInput, "Tempo, beats per minute"),
        mirror("UpDownPNote", "Tempo, beats per minute"),
        mirror("TrackBarPNote", "Tempo slider, beats per minute"),
    },
    noteResults<12>(
        {"PN01", "PN02", "PN03", "PN04", "PN05", "PN06", "PN07", "PN08", "PN09", "PN10", "PN11", "PN12"},
        calc::notePanUnit, " pan rate, hertz"));

inline constexpr std::array pTempoControls = {
    input("Edit5", calc::tempoInput, "Tempo, beats per minute"),
    mirror("UpDownpTempo", "Tempo, beats per minute"),
    mirror("TrackBarpTempo", "Tempo slider, beats per minute"),
    input("ptInterval", calc::intervalInput, "Interval"),
    input("ptHarfTone", calc::halfToneInput, "Half tone, fraction of a semitone"),
    choice("ptDirection", calc::pitchDirectionInput, "Direction", "Pitch up or down"),
    result("ptNTempo", calc::newTempoName, "New tempo, beats per minute"),
};

} // namespace controls

} // namespace pendrel::ui

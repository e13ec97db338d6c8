// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/ClickVoices.h"
#include "tempo/Meter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pendrel::audio {

// The rates a click track is written at.
inline constexpr std::array<int, 3> clickTrackRates{44100, 48000, 96000};
// The longest click track made: an hour, a few hundred megabytes at 96 kHz.
inline constexpr std::int64_t maxClickTrackSeconds = 3600;

// What a click track holds: `bars` bars of the meter at num/den beats per minute, after the meter's
// count-in. A track needs a bar: the meter's beatsPerBar must be 2 to 12 (a meter of no bar is refused).
struct ClickTrackSettings {
    std::int64_t bpmNum = 120;
    std::int64_t bpmDen = 1;
    int bars = 1;
    tempo::Meter meter = tempo::Meter::bar(4);
    int rate = 48000;
};

struct ClickOnset {
    std::int64_t frame;
    tempo::Voice voice;

    bool operator==(const ClickOnset&) const = default;
};

struct ClickTrack {
    int rate = 0;
    int channels = 1;
    std::vector<std::int16_t> samples; // interleaved
    std::vector<ClickOnset> onsets;    // every click that sounds, in order

    std::int64_t frames() const { return std::int64_t(samples.size()) / channels; }
};

// Steps of the whole track, count-in included.
std::int64_t clickTrackSteps(const ClickTrackSettings& settings);
// Frame of step k, counted from the count-in's first bar line (step 0, frame 0): with s steps a beat,
// floor(k * rate * 60 * den / (num * s)), cut, not rounded, to the frame, from integers for every step.
// Step clickTrackSteps() is the track's end, one bar after the last bar's start.
std::int64_t clickTrackStepFrame(const ClickTrackSettings& settings, std::int64_t step);
// Empty when the settings make a track, else what is wrong with them ("the tempo must be positive").
std::string clickTrackProblem(const ClickTrackSettings& settings);

// The track: silence with each step's voice copied in at its frame. A click longer than the gap to the
// next one is cut where the next one starts. The voices must be at the settings' rate. Throws
// std::invalid_argument where clickTrackProblem() finds a fault or the voices' rate differs.
ClickTrack renderClickTrack(const ClickTrackSettings& settings, const ClickVoices& voices);

} // namespace pendrel::audio

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/WavReader.h"
#include "tempo/Meter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pendrel::audio {

// The sounds a metronome plays as read from their files: the click, and the accent's and the step's
// own where the user chose one. One not chosen is made from the click (see ClickVoices).
struct ClickSounds {
    WavData normal;
    std::optional<WavData> accent;
    std::optional<WavData> sub;
};

// The user's own sounds for this run, each in place of the built-in one: the click's file, or the
// accent or step made from the click. Nothing of it is kept between runs.
struct OwnSounds {
    std::optional<WavData> normal;
    std::optional<WavData> accent;
    std::optional<WavData> sub;

    // The sounds to play, with `click` (the built-in file) where no click of the user's own is chosen.
    ClickSounds over(const WavData& click) const { return {normal.value_or(click), accent, sub}; }
};

// The three sounds of a metronome with bars: the normal click, the accent of a bar's first beat and the
// softer step between beats, as interleaved 16-bit frames at one rate and channel count. The accent and
// the step are made from the normal click alone, the same way every time, so that each is told from
// the others by its waveform, not only by its level: the accent is the click a fifth up (played 3/2 as
// fast) and half as loud again, held below full scale; the step is the click an octave up and 9 dB
// down. A plain value: once made it is only read, so a real-time thread may play from it.
struct ClickVoices {
    std::vector<std::int16_t> normal;
    std::vector<std::int16_t> accent;
    std::vector<std::int16_t> sub;
    int rate = 0;
    int channels = 1;

    static ClickVoices fromNormal(std::vector<std::int16_t> normal, int rate, int channels);
    // Each sound converted to `rate` and `channels`; an accent or a step not chosen is made from the
    // click as fromNormal makes it.
    static ClickVoices fromSounds(const ClickSounds& sounds, int rate, int channels);

    // The sound of `voice`; nothing for a silent one.
    std::span<const std::int16_t> of(tempo::Voice voice) const;
    std::int64_t framesOf(tempo::Voice voice) const { return std::int64_t(of(voice).size()) / channels; }
};

} // namespace pendrel::audio

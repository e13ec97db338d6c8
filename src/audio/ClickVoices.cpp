// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/ClickVoices.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace pendrel::audio {

namespace {

struct Ratio {
    std::int64_t num;
    std::int64_t den;
};

// The accent: a fifth up, half as loud again (or as loud as full scale allows).
constexpr Ratio accentSpeed{.num = 3, .den = 2};
constexpr Ratio accentGain{.num = 3, .den = 2};
// The step between beats: an octave up, 9 dB down (10^(-9/20) = 0.3548, to four places).
constexpr Ratio subSpeed{.num = 2, .den = 1};
constexpr Ratio subGain{.num = 3548, .den = 10000};

// The sound played `speed` times as fast: output frame i is input frame i * num / den, read between its
// two neighbours by integer linear interpolation, so the result is the same on every machine.
std::vector<std::int16_t> faster(const std::vector<std::int16_t>& in, int channels, Ratio speed) {
    const std::int64_t inFrames = std::int64_t(in.size()) / channels;
    if (inFrames == 0)
        return {};
    const std::int64_t outFrames = (inFrames - 1) * speed.den / speed.num + 1;
    std::vector<std::int16_t> out(std::size_t(outFrames * channels));
    for (std::int64_t i = 0; i < outFrames; ++i) {
        const std::int64_t at = i * speed.num / speed.den;
        const std::int64_t frac = i * speed.num % speed.den;
        const std::int64_t next = std::min(at + 1, inFrames - 1);
        for (int c = 0; c < channels; ++c) {
            const std::int64_t a = in[std::size_t(at * channels + c)];
            const std::int64_t b = in[std::size_t(next * channels + c)];
            out[std::size_t(i * channels + c)] =
                std::int16_t((a * (speed.den - frac) + b * frac) / speed.den);
        }
    }
    return out;
}

int peakOf(const std::vector<std::int16_t>& sound) {
    int peak = 0;
    for (const std::int16_t s : sound)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// Every sample times `gain`, cut towards zero; a gain that would carry the peak past full scale is
// lowered to put the peak at full scale exactly.
std::vector<std::int16_t> louder(std::vector<std::int16_t> sound, Ratio gain) {
    const std::int64_t peak = peakOf(sound);
    constexpr std::int64_t full = std::numeric_limits<std::int16_t>::max();
    if (peak * gain.num > full * gain.den)
        gain = {.num = full, .den = peak};
    for (std::int16_t& s : sound)
        s = std::int16_t(std::int64_t{s} * gain.num / gain.den);
    return sound;
}

} // namespace

ClickVoices ClickVoices::fromNormal(std::vector<std::int16_t> normal, int rate, int channels) {
    if (rate <= 0 || channels <= 0)
        throw std::invalid_argument("ClickVoices: sample rate and channel count must be positive");
    normal.resize(normal.size() - normal.size() % std::size_t(channels));
    ClickVoices voices{.normal = {},
                       .accent = louder(faster(normal, channels, accentSpeed), accentGain),
                       .sub = louder(faster(normal, channels, subSpeed), subGain),
                       .rate = rate,
                       .channels = channels};
    voices.normal = std::move(normal);
    return voices;
}

ClickVoices ClickVoices::fromSounds(const ClickSounds& sounds, int rate, int channels) {
    ClickVoices voices = fromNormal(convertFrames(sounds.normal, rate, channels), rate, channels);
    if (sounds.accent)
        voices.accent = convertFrames(*sounds.accent, rate, channels);
    if (sounds.sub)
        voices.sub = convertFrames(*sounds.sub, rate, channels);
    return voices;
}

std::span<const std::int16_t> ClickVoices::of(tempo::Voice voice) const {
    switch (voice) {
    case tempo::Voice::Normal:
        return normal;
    case tempo::Voice::Accent:
        return accent;
    case tempo::Voice::Sub:
        return sub;
    case tempo::Voice::Silent:
        break;
    }
    return {};
}

} // namespace pendrel::audio

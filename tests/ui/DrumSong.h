// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/WavWriter.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace pendrel::test {

// A drum-like pattern at a known tempo, for the tests that hear one: a kick on every beat, a snare on
// two and four, a closed hi-hat on every eighth, at `gain` of its own level. Mono, 16-bit, written as a
// WAV file at `path`; false, with the reason in *error, when it cannot be.
inline bool writeDrumSong(const QString& path, double bpm, double seconds, int rate, std::string* error,
                          float gain = 1.0f) {
    std::vector<float> mix(std::size_t(seconds * rate), 0.0f);
    std::minstd_rand noise(7);
    std::uniform_real_distribution<float> hiss(-1.0f, 1.0f);
    const auto add = [&](std::size_t at, double length, auto voice) {
        for (std::size_t i = 0; i < std::size_t(length * rate) && at + i < mix.size(); ++i)
            mix[at + i] += voice(double(i) / rate);
    };
    const double eighth = 30.0 / bpm;
    for (long step = 0; step * eighth < seconds; ++step) {
        const auto at = std::size_t(std::llround(step * eighth * rate));
        if (step % 2 == 0) {
            // The kick: a tone falling from 110 to 50 Hz.
            add(at, 0.25, [](double t) {
                const double phase = 2 * std::numbers::pi * (50 * t + 60 * (1 - std::exp(-t * 30)) / 30);
                return float(0.6 * std::exp(-t * 14) * std::sin(phase));
            });
            if (step % 4 == 2) // the snare, on the even beats
                add(at, 0.15, [&](double t) {
                    return float(std::exp(-t * 25) *
                                 (0.3 * hiss(noise) + 0.2 * std::sin(2 * std::numbers::pi * 190 * t)));
                });
        }
        float last = 0.0f; // the hat: noise with its lows taken out
        add(at, 0.04, [&](double t) {
            const float next = hiss(noise);
            const float high = next - last;
            last = next;
            return float(0.12 * std::exp(-t * 90) * high);
        });
    }
    std::vector<std::int16_t> samples(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        samples[i] = std::int16_t(std::lround(std::clamp(mix[i] * gain, -1.0f, 1.0f) * 32000.0f));
    return audio::writeWav(path.toStdString(), samples, rate, 1, error);
}

} // namespace pendrel::test

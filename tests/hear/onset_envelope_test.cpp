// SPDX-License-Identifier: GPL-3.0-or-later
#include "Grooves.h"
#include "hear/OnsetEnvelope.h"

#include <gtest/gtest.h>

#include <vector>

namespace pendrel::hear {
namespace {

constexpr int rate = 44100;
constexpr double chordSeconds = 2.0;

// Eight chords, each struck anew every `chordSeconds`: either C major and F major in turn, or C major
// every time.
std::vector<float> renderChords(bool change) {
    std::vector<float> out(std::size_t(8 * chordSeconds * rate), 0.0f);
    const auto length = std::size_t(chordSeconds * rate);
    for (std::size_t i = 0; i < 8; ++i) {
        const bool f = change && i % 2 == 1;
        for (const double hz :
             f ? std::vector<double>{349.23, 440.0, 523.25} : std::vector<double>{261.63, 329.63, 392.0})
            test::addTone(out, i * length, length, rate, hz, 0.1f);
    }
    return out;
}

// The chords' change, averaged near each chord's start (from the second, within 0.1 s) and within the
// chords (0.6 s and more from their starts).
struct Levels {
    double atChanges = 0.0;
    double within = 0.0;
};

Levels chordChanges(const std::vector<float>& audio) {
    OnsetEnvelope envelope(rate);
    std::vector<OnsetFrame> frames;
    envelope.add(audio.data(), audio.size(), frames);
    Levels levels;
    int at = 0;
    int within = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const double seconds = double(i) / envelope.frameRate(); // frame i is centred on that time
        const double fromStart = seconds - chordSeconds * std::floor(seconds / chordSeconds + 0.5);
        const double change = frames[i][Band::Harmony];
        if (seconds > 1.0 && std::abs(fromStart) <= 0.1) {
            levels.atChanges += change;
            ++at;
        } else if (std::abs(fromStart) >= 0.6) {
            levels.within += change;
            ++within;
        }
    }
    levels.atChanges /= std::max(1, at);
    levels.within /= std::max(1, within);
    return levels;
}

// A new chord stands out from the chord held before it; the same chord struck again is an onset, not a
// change of harmony.
TEST(OnsetEnvelope, tells_a_chords_change_from_the_same_chord_struck_again) {
    const Levels changing = chordChanges(renderChords(true));
    const Levels repeated = chordChanges(renderChords(false));
    EXPECT_GT(changing.atChanges, 0.2);
    EXPECT_GT(changing.atChanges, 5 * changing.within);
    EXPECT_LT(repeated.atChanges, 0.2 * changing.atChanges);
}

// Noise has no pitch: what its pitch classes wander by is small beside a chord's change.
TEST(OnsetEnvelope, hears_little_chord_change_in_noise) {
    OnsetEnvelope envelope(rate);
    const std::vector<float> noise = test::renderNoise(8.0 * chordSeconds, rate);
    std::vector<OnsetFrame> frames;
    envelope.add(noise.data(), noise.size(), frames);
    ASSERT_FALSE(frames.empty());
    double mean = 0.0;
    for (const OnsetFrame& frame : frames)
        mean += frame[Band::Harmony];
    mean /= double(frames.size());
    EXPECT_LT(mean, 0.2 * chordChanges(renderChords(true)).atChanges);
}

} // namespace
} // namespace pendrel::hear

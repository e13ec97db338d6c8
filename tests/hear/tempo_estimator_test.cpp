// SPDX-License-Identifier: GPL-3.0-or-later
#include "Grooves.h"
#include "hear/TempoEstimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace pendrel::hear {
namespace {

using test::Feel;
using test::Groove;

struct GrooveCase {
    std::string name;
    Groove groove;
};

std::ostream& operator<<(std::ostream& out, const GrooveCase& c) {
    return out << c.name;
}

class GrooveTempo : public testing::TestWithParam<GrooveCase> {};

TempoEstimate estimateOf(const std::vector<float>& audio, int rate, std::size_t block = 4096) {
    TempoEstimator estimator(rate);
    for (std::size_t at = 0; at < audio.size(); at += block)
        estimator.add(audio.data() + at, std::min(block, audio.size() - at));
    return estimator.estimate();
}

// The figure a sequencer would show, to the hundredth, and so the whole number the pages show.
TEST_P(GrooveTempo, is_heard_to_the_hundredth) {
    const Groove& groove = GetParam().groove;
    const TempoEstimate heard = estimateOf(test::renderGroove(groove), groove.rate);
    ASSERT_TRUE(heard.steady);
    EXPECT_NEAR(heard.bpm, groove.bpm, 0.02);
    EXPECT_EQ(std::floor(heard.bpm + 0.5), std::floor(groove.bpm + 0.5));
    EXPECT_GT(heard.confidence, 0.3);
}

INSTANTIATE_TEST_SUITE_P(
    Grooves, GrooveTempo,
    testing::Values(
        GrooveCase{"rock_120", {.bpm = 120.0}}, GrooveCase{"slow_ballad_71", {.bpm = 71.0}},
        GrooveCase{"slow_84", {.bpm = 84.0}}, GrooveCase{"non_whole_97_31", {.bpm = 97.31}},
        GrooveCase{"drum_and_bass_174", {.bpm = 174.0, .feel = Feel::Breakbeat}},
        GrooveCase{"fast_190", {.bpm = 190.0}}, GrooveCase{"swing_132", {.bpm = 132.0, .feel = Feel::Swing}},
        // Straight eighths at 3/2 recur as often as a shuffle's: where they fall tells them apart.
        GrooveCase{"shuffle_96", {.bpm = 96.0, .feel = Feel::Shuffle}},
        GrooveCase{"shuffle_84_not_126", {.bpm = 84.0, .feel = Feel::Shuffle}},
        GrooveCase{"slow_shuffle_72_not_108", {.bpm = 72.0, .feel = Feel::Shuffle}},
        GrooveCase{"half_time_feel_140", {.bpm = 140.0, .feel = Feel::HalfTime}},
        GrooveCase{"waltz_3_4_120", {.bpm = 120.0, .feel = Feel::Waltz}},
        GrooveCase{"four_on_the_floor_128_at_48k", {.bpm = 128.0, .feel = Feel::FourOnFloor, .rate = 48000}},
        GrooveCase{"rock_103_at_22k", {.bpm = 103.0, .rate = 22050}}),
    [](const testing::TestParamInfo<GrooveCase>& info) { return info.param.name; });

// A swing at 160 (hats on swung eighths, the snare on 2 and 4) also reads as swung
// sixteenths at 80, and the beat's level is weighed on real songs, where a doubled slow song is the
// commoner case: the level may be either, but the figure is the groove's, to the hundredth, at it.
TEST(TempoEstimator, hears_a_fast_swing_at_its_tempo_or_half_of_it) {
    const Groove groove{.bpm = 160.0, .feel = Feel::Swing};
    const TempoEstimate heard = estimateOf(test::renderGroove(groove), groove.rate);
    ASSERT_TRUE(heard.steady);
    const double level = heard.bpm < 120.0 ? groove.bpm / 2 : groove.bpm;
    EXPECT_NEAR(heard.bpm, level, 0.02);
}

TEST(TempoEstimator, hears_no_steady_beat_in_silence_noise_or_babble) {
    constexpr int rate = 44100;
    EXPECT_FALSE(estimateOf(std::vector<float>(rate * 20, 0.0f), rate).steady);
    EXPECT_FALSE(estimateOf(test::renderNoise(20.0, rate), rate).steady);
    EXPECT_FALSE(estimateOf(test::renderBabble(20.0, rate), rate).steady);
}

// However the audio is cut into blocks, the figure is the same to the last bit.
TEST(TempoEstimator, gives_the_same_figure_whatever_the_blocks) {
    const Groove groove{.bpm = 97.31, .seconds = 20.0};
    const std::vector<float> audio = test::renderGroove(groove);
    const TempoEstimate whole = estimateOf(audio, groove.rate, audio.size());
    for (const std::size_t block : {1u, 63u, 480u, 4096u, 100000u}) {
        const TempoEstimate cut = estimateOf(audio, groove.rate, block);
        EXPECT_EQ(cut.bpm, whole.bpm) << "blocks of " << block;
        EXPECT_EQ(cut.confidence, whole.confidence) << "blocks of " << block;
    }
}

} // namespace
} // namespace pendrel::hear

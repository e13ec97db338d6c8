// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/DelayTc.h"

#include <gtest/gtest.h>

using namespace pendrel::calc;

namespace {

// Checks how a note length is split into seconds, frames and bits, with 30 frames to a second and
// 80 bits to a frame, so 2400 bits to a second. Named cases pin single texts from delayTc, and a
// loop compares tempos 1 to 240 with integer division. The last test skips the tempo and hands
// exact fractions straight to splitTimecode and timecodeText, to reach lengths right beside a
// boundary.
struct TcCase {
    const char* name;
    int tempo;
    std::size_t label; // 0 for D01 .. 11 for D012
    const char* expected;
};

class DelayTcTable : public testing::TestWithParam<TcCase> {};

TEST_P(DelayTcTable, label_text) {
    const auto& c = GetParam();
    EXPECT_EQ(delayTc(c.tempo).texts[c.label], c.expected);
}

// At 120 bpm an eighth lasts 0.25 s, or 600 bits: 7 frames take 560 and 40 are left. The half note
// at 137 bpm is 2102.19 bits, cut to 2102, which gives 26 frames and 22 bits. The names become
// test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DelayTcTable,
    testing::Values(
        // The whole chart at 120 bpm.
        TcCase{"t120_half", 120, 0, "1s 0f 0b"}, TcCase{"t120_quarter", 120, 1, "0s 15f 0b"},
        TcCase{"t120_eighth_is_seven_and_a_half_frames", 120, 2, "0s 7f 40b"},
        TcCase{"t120_sixteenth", 120, 3, "0s 3f 60b"}, TcCase{"t120_dotted_half", 120, 4, "1s 15f 0b"},
        TcCase{"t120_dotted_quarter", 120, 5, "0s 22f 40b"},
        TcCase{"t120_dotted_eighth", 120, 6, "0s 11f 20b"},
        TcCase{"t120_dotted_sixteenth", 120, 7, "0s 5f 50b"},
        TcCase{"t120_quarter_triplet", 120, 8, "0s 10f 0b"},
        TcCase{"t120_eighth_triplet", 120, 9, "0s 5f 0b"},
        TcCase{"t120_sixteenth_triplet", 120, 10, "0s 2f 40b"},
        TcCase{"t120_thirty_second_triplet", 120, 11, "0s 1f 20b"},
        // Seconds are never folded into minutes.
        TcCase{"t1_half", 1, 0, "120s 0f 0b"}, TcCase{"t1_dotted_half", 1, 4, "180s 0f 0b"},
        TcCase{"t240_zero_seconds_and_frames_still_shown", 240, 11, "0s 0f 50b"},
        // 4.8 s and 7.2 s exactly: whole frames must not come out one short.
        TcCase{"t25_half_exact_frames", 25, 0, "4s 24f 0b"},
        TcCase{"t25_dotted_half_exact_frames", 25, 4, "7s 6f 0b"}, TcCase{"t137_half", 137, 0, "0s 26f 22b"}),
    [](const auto& info) { return std::string(info.param.name); });

// For every tempo and note value the text is the whole number of bits in the
// length, split by integer division: N = floor(144000 x beats / tempo).
TEST(DelayTc, every_tempo_matches_whole_bit_count) {
    const std::array<std::pair<long, long>, 12> beats = {
        {{2, 1}, {1, 1}, {1, 2}, {1, 4}, {3, 1}, {3, 2}, {3, 4}, {3, 8}, {2, 3}, {1, 3}, {1, 6}, {1, 12}}};
    for (int t = 1; t <= 240; ++t) {
        const auto result = delayTc(t);
        for (std::size_t i = 0; i < beats.size(); ++i) {
            // 144000 is the number of bits in a minute, 60 x 2400. A dotted sixteenth at 120 bpm
            // gives 144000 x 3 / 960 = 450 bits, or 0s 5f 50b.
            const long bits = 144000L * beats[i].first / (t * beats[i].second);
            // The remainder after whole seconds is divided into frames. The bits can be taken from
            // the full count because 2400 is a multiple of 80.
            const std::string expected = std::to_string(bits / 2400) + "s " +
                                         std::to_string(bits % 2400 / 80) + "f " + std::to_string(bits % 80) +
                                         "b";
            ASSERT_EQ(result.texts[i], expected) << "tempo " << t << " label " << i;
        }
    }
}

TEST(TimecodeSplit, parts_add_up_and_stay_in_range) {
    // Lengths on and just beside frame and second boundaries.
    const std::array<Rational, 6> lengths = {ratio(1, 30),      ratio(1, 30) - ratio(1, 1000000),
                                             ratio(24, 5),      ratio(1, 2400),
                                             ratio(2399, 2400), ratio(599, 5)};
    for (const auto& length : lengths) {
        const auto s = splitTimecode(length);
        // The sum alone would accept 0s 0f 80b for 1/30 s; the range checks below leave only 0s 1f
        // 0b.
        EXPECT_EQ(s.seconds * 2400 + s.frames * 80 + s.bits, floorOf(length * 2400)) << length;
        EXPECT_GE(s.frames, 0);
        EXPECT_LT(s.frames, 30);
        EXPECT_GE(s.bits, 0);
        EXPECT_LT(s.bits, 80);
    }
    EXPECT_EQ(timecodeText(splitTimecode(ratio(1, 30))), "0s 1f 0b");
    // A millionth of a second less than one frame is 79.9976 bits, so the bits are cut to 79 and
    // the frame is not reached.
    EXPECT_EQ(timecodeText(splitTimecode(ratio(1, 30) - ratio(1, 1000000))), "0s 0f 79b");
    // 599/5 s is 119.8 s, and 0.8 s is exactly 24 frames.
    EXPECT_EQ(timecodeText(splitTimecode(ratio(599, 5))), "119s 24f 0b");
}

} // namespace

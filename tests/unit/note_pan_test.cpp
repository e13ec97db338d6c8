// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/NotePan.h"

#include <gtest/gtest.h>

using namespace pendrel::calc;

namespace {

// Checks the note frequencies in hertz that notePan gives for a tempo, with one full chart, named
// edge cases, a loop over tempos 1 to 240 and a comma text. A frequency is tempo / (60 x beats),
// the inverse of the note length, so longer notes give smaller numbers. The result is cut to three
// decimals: the dotted half at 120 bpm is 2/3 Hz and shows 0.666.
TEST(NotePan, chart_at_120_bpm) {
    const std::array<const char*, 12> expected = {"1.000 Hz", "2.000 Hz", "4.000 Hz",  "8.000 Hz",
                                                  "0.666 Hz", "1.333 Hz", "2.666 Hz",  "5.333 Hz",
                                                  "3.000 Hz", "6.000 Hz", "12.000 Hz", "24.000 Hz"};
    const auto result = notePan(120, Separators{});
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(result.texts[i], expected[i]) << "PN" << i + 1;
}

struct PanCase {
    const char* name;
    int tempo;
    std::size_t label; // 0 for PN01 .. 11 for PN12
    const char* expected;
};

class NotePanEdges : public testing::TestWithParam<PanCase> {};

TEST_P(NotePanEdges, label_text) {
    const auto& c = GetParam();
    EXPECT_EQ(notePan(c.tempo, Separators{}).texts[c.label], c.expected);
}

// The slowest dotted half is 1/180 Hz, or 0.00555..., and is cut to 0.005. The exact cases would
// lose a thousandth if the value came out slightly low: 81 / 120 is exactly 0.675.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotePanEdges,
    testing::Values(PanCase{"fastest_shortest_note", 240, 11, "48.000 Hz"},
                    PanCase{"fastest_dotted_half", 240, 4, "1.333 Hz"},
                    PanCase{"slowest_dotted_half", 1, 4, "0.005 Hz"},
                    PanCase{"slowest_half", 1, 0, "0.008 Hz"},
                    // Exactly whole thousandths must show in full.
                    PanCase{"exact_thousandths_half_at_81", 81, 0, "0.675 Hz"},
                    PanCase{"exact_thousandths_quarter_triplet_at_81", 81, 8, "2.025 Hz"},
                    PanCase{"exact_thousandths_quarter_triplet_at_19", 19, 8, "0.475 Hz"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every tempo and note value: floor(50 x tempo / (3 x beats)) thousandths.
TEST(NotePan, every_tempo_matches_integer_arithmetic) {
    const std::array<std::pair<long, long>, 12> beats = {
        {{2, 1}, {1, 1}, {1, 2}, {1, 4}, {3, 1}, {3, 2}, {3, 4}, {3, 8}, {2, 3}, {1, 3}, {1, 6}, {1, 12}}};
    for (int t = 1; t <= 240; ++t) {
        const auto result = notePan(t, Separators{});
        for (std::size_t i = 0; i < beats.size(); ++i) {
            // Dividing by the beats swaps their numerator and denominator. For 3 beats at 120 bpm
            // this is 6000 / 9 = 666.
            const long thousandths = 50L * t * beats[i].second / (3 * beats[i].first);
            std::string fraction = std::to_string(thousandths % 1000);
            // Pads to three digits, so 5 becomes 005. The remainder is below 1000, so the pad
            // count cannot go below zero.
            fraction.insert(0, 3 - fraction.size(), '0');
            ASSERT_EQ(result.texts[i], std::to_string(thousandths / 1000) + "." + fraction + " Hz")
                << "tempo " << t << " PN" << i + 1;
        }
    }
}

TEST(NotePan, comma_decimal_separator) {
    const auto result = notePan(120, Separators{",", "."});
    EXPECT_EQ(result.texts[4], "0,666 Hz");
    // This is 24 Hz with three decimals, not a grouped 24 thousand.
    EXPECT_EQ(result.texts[11], "24,000 Hz");
}

} // namespace

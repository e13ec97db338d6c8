// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/PitchToTempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pendrel::calc;

namespace {

// Checks pitchToTempo, which multiplies a tempo by the frequency ratio of a pitch shift and
// returns the new tempo as a text with four decimals. The shift is chosen by interval position,
// semitone fraction position and direction, giving tempo * 2^(tones / 6). Fixed cases built by
// allCases pin known texts, while two sweeps over 1 to 240 bpm test the exact results of unison
// and octave and compare every selection with a long double calculation. The last tests cover
// positions outside the lists and the decimal separator.
constexpr int pitchUp = 0;
constexpr int pitchDown = 1;

struct TempoCase {
    std::string name;
    int tempo;
    int interval;
    int halfTone;
    int direction;
    const char* expected;
};

std::vector<TempoCase> allCases() {
    // Every interval at 120 bpm without a semitone fraction: up, down.
    const std::array<std::pair<const char*, const char*>, 13> at120 = {{
        {"120.0000", "120.0000"},
        {"127.1356", "113.2649"},
        {"134.6954", "106.9078"},
        {"142.7049", "100.9076"},
        {"151.1905", "95.2441"},
        {"160.1808", "89.8984"},
        {"169.7056", "84.8528"},
        {"179.7968", "80.0904"},
        {"190.4881", "75.5953"},
        {"201.8151", "71.3524"},
        {"213.8157", "67.3477"},
        {"226.5298", "63.5678"},
        {"240.0000", "60.0000"},
    }};
    // Two cases for each of the 13 intervals and four single ones follow, 30 in total, each with a
    // distinct name as the test framework requires.
    std::vector<TempoCase> cases;
    for (int i = 0; i < 13; ++i) {
        const auto& [up, down] = at120[static_cast<std::size_t>(i)];
        cases.push_back({"interval_" + std::to_string(i) + "_up", 120, i, 0, pitchUp, up});
        cases.push_back({"interval_" + std::to_string(i) + "_down", 120, i, 0, pitchDown, down});
    }
    // The ratio must not be rounded before multiplying: the four-decimal 1.4983 would give
    // 149.8300 instead of 149.8307.
    cases.push_back({"fifth_up_at_100", 100, 7, 0, pitchUp, "149.8307"});
    cases.push_back({"octave_up_at_240", 240, 12, 0, pitchUp, "480.0000"});
    cases.push_back({"largest_shift_up_at_240", 240, 12, 5, pitchUp, "501.2514"});
    // The slowest result: 6.375 tones down turn 1 bpm into 0.4788, which keeps its leading zero.
    cases.push_back({"largest_shift_down_at_1", 1, 12, 5, pitchDown, "0.4788"});
    return cases;
}

class PitchToTempoTable : public testing::TestWithParam<TempoCase> {};

TEST_P(PitchToTempoTable, new_tempo_text) {
    const auto& c = GetParam();
    // An empty optional compares unequal to a text, so a missing result fails here without a
    // separate check.
    EXPECT_EQ(pitchToTempo(c.tempo, c.interval, c.halfTone, c.direction, Separators{}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Reference, PitchToTempoTable, testing::ValuesIn(allCases()),
                         [](const auto& info) { return info.param.name; });

// Unison keeps the tempo and an octave doubles or halves it exactly, at every tempo.
TEST(PitchToTempo, unison_and_octave_are_exact_at_every_tempo) {
    for (int t = 1; t <= 240; ++t) {
        const std::string same = std::to_string(t) + ".0000";
        EXPECT_EQ(pitchToTempo(t, 0, 0, pitchUp, Separators{}), same);
        EXPECT_EQ(pitchToTempo(t, 0, 0, pitchDown, Separators{}), same);
        EXPECT_EQ(pitchToTempo(t, 12, 0, pitchUp, Separators{}), std::to_string(2 * t) + ".0000");
        // Halving leaves either nothing or exactly one half, so the fraction follows from the
        // parity: 93 gives 46.5000 and 120 gives 60.0000.
        EXPECT_EQ(pitchToTempo(t, 12, 0, pitchDown, Separators{}),
                  std::to_string(t / 2) + (t % 2 ? ".5000" : ".0000"));
    }
}

// Every tempo and selection against an independent long double evaluation; no
// new tempo lies within 1e-5 of a rounding boundary at the fourth decimal.
TEST(PitchToTempo, every_tempo_and_selection_agrees_with_long_double) {
    const std::array<long double, 6> halfTones = {0.0L, 0.03125L, 0.0625L, 0.125L, 0.25L, 0.375L};
    for (int interval = 0; interval < 13; ++interval) {
        for (int halfTone = 0; halfTone < 6; ++halfTone) {
            for (int direction : {pitchUp, pitchDown}) {
                long double tones = interval * 0.5L + halfTones[static_cast<std::size_t>(halfTone)];
                if (direction == pitchDown)
                    tones = -tones;
                // The ratio depends only on the selection, so one value serves all 240 tempos.
                const long double ratio = std::pow(2.0L, tones / 6.0L);
                for (int t = 1; t <= 240; ++t) {
                    // Rounds once, on the finished product in ten-thousandths. The largest, 240
                    // bpm at 6.375 tones up, is 5012514, read as 501.2514.
                    const long units = std::llround(ratio * t * 10000);
                    std::string fraction = std::to_string(units % 10000);
                    // Pads to four digits, since an exact 480 leaves a remainder of 0 that must
                    // print as 0000.
                    fraction.insert(0, 4 - fraction.size(), '0');
                    ASSERT_EQ(pitchToTempo(t, interval, halfTone, direction, Separators{}),
                              std::to_string(units / 10000) + "." + fraction)
                        << t << " " << interval << " " << halfTone << " " << direction;
                }
            }
        }
    }
}

TEST(PitchToTempo, list_position_outside_a_table_gives_no_result) {
    EXPECT_FALSE(pitchToTempo(120, -1, 0, pitchUp, Separators{}).has_value());
    EXPECT_FALSE(pitchToTempo(120, 0, 6, pitchUp, Separators{}).has_value());
}

// Same selection as the 179.7968 row of the table, so only the decimal mark differs.
TEST(PitchToTempo, comma_decimal_separator) {
    EXPECT_EQ(pitchToTempo(120, 7, 0, pitchUp, Separators{",", "."}), "179,7968");
}

} // namespace

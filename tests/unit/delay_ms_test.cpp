// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/DelayMs.h"

#include <gtest/gtest.h>

using namespace pendrel::calc;

namespace {

// Checks the note lengths in milliseconds that delayMs gives for a tempo, as twelve texts and two
// timer intervals. Worked rows fix four tempos, single tests pin the cut at hundredths and the
// decimal separator, and a loop recomputes tempos 1 to 240 with whole numbers. The tables share
// one order by position: half to sixteenth, the same four dotted, then quarter to thirty-second
// triplets. Texts are compared as strings, so padding and separator count too.
struct DelayRow {
    int tempo;
    std::array<const char*, 12> texts;
    int metronome;
    int pan;
};

class DelayMsTable : public testing::TestWithParam<DelayRow> {};

TEST_P(DelayMsTable, texts_and_timer_intervals) {
    const auto& row = GetParam();
    const auto result = delayMs(row.tempo, Separators{});
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(result.texts[i], row.texts[i]) << "D" << i + 1;
    // The interval drops the fraction: at 97 bpm the quarter is 618.55 ms and the interval 618,
    // where rounding would give 619.
    EXPECT_EQ(result.metronomeIntervalMs, row.metronome);
    EXPECT_EQ(result.panIntervalMs, row.pan);
}

// Tempos 1 and 240 are the ends of the range the loop below covers. The tempo becomes the test
// name, so a tempo may appear only once here.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, DelayMsTable,
    testing::Values(DelayRow{120,
                             {"1000.00", "500.00", "250.00", "125.00", "1500.00", "750.00", "375.00",
                              "187.50", "333.33", "166.66", "83.33", "41.66"},
                             500,
                             1000},
                    DelayRow{97,
                             {"1237.11", "618.55", "309.27", "154.63", "1855.67", "927.83", "463.91",
                              "231.95", "412.37", "206.18", "103.09", "51.54"},
                             618,
                             1237},
                    DelayRow{1,
                             {"120000.00", "60000.00", "30000.00", "15000.00", "180000.00", "90000.00",
                              "45000.00", "22500.00", "40000.00", "20000.00", "10000.00", "5000.00"},
                             60000,
                             120000},
                    DelayRow{240,
                             {"500.00", "250.00", "125.00", "62.50", "750.00", "375.00", "187.50", "93.75",
                              "166.66", "83.33", "41.66", "20.83"},
                             250,
                             500}),
    [](const auto& info) { return "tempo_" + std::to_string(info.param.tempo); });

TEST(DelayMs, exact_hundredths_are_not_cut_one_short) {
    // 60000 / 100 / 3 is exactly 200 ms; a binary evaluation can land just below.
    const auto r = delayMs(100, Separators{});
    // The text is cut, so a value a hair under 200 would print as 199.99.
    EXPECT_EQ(r.texts[9], "200.00");
    EXPECT_EQ(r.texts[10], "100.00");
}

TEST(DelayMs, triplets_are_cut_not_rounded) {
    const auto r = delayMs(120, Separators{});
    // 500 / 3 is 166.666..., which rounding would turn into 166.67.
    EXPECT_EQ(r.texts[9], "166.66");
    EXPECT_EQ(r.texts[11], "41.66");
}

TEST(DelayMs, comma_decimal_separator) {
    const auto r = delayMs(97, Separators{",", "."});
    // The first separator is the decimal one. The point for thousands is passed too but does not
    // appear, because these texts are not grouped.
    EXPECT_EQ(r.texts[0], "1237,11");
    EXPECT_EQ(r.texts[4], "1855,67");
}

// Across the whole range: every text is the exact length cut to hundredths, and
// the timers take the whole milliseconds of the cut half and quarter notes.
TEST(DelayMs, every_tempo_matches_integer_arithmetic) {
    // Length in hundredths of a millisecond, as numerator / denominator of 6,000,000 / T x beats.
    const std::array<std::pair<long, long>, 12> beats = {
        {{2, 1}, {1, 1}, {1, 2}, {1, 4}, {3, 1}, {3, 2}, {3, 4}, {3, 8}, {2, 3}, {1, 3}, {1, 6}, {1, 12}}};
    for (int t = 1; t <= 240; ++t) {
        const auto r = delayMs(t, Separators{});
        for (std::size_t i = 0; i < 12; ++i) {
            // Multiplying first leaves a single division and so a single cut: 12000000 / 97 gives
            // 123711, shown as 1237.11.
            const long hundredths = 6000000L * beats[i].first / (static_cast<long>(t) * beats[i].second);
            // A remainder below 10 needs its leading zero, or 5 hundredths would read as 5 tenths.
            const std::string expected = std::to_string(hundredths / 100) + "." +
                                         (hundredths % 100 < 10 ? "0" : "") +
                                         std::to_string(hundredths % 100);
            ASSERT_EQ(r.texts[i], expected) << "tempo " << t << " D" << i + 1;
        }
        // Cutting to hundredths and then to whole milliseconds gives the same number as cutting
        // once, so one integer division is enough.
        EXPECT_EQ(r.metronomeIntervalMs, 60000 / t) << t;
        EXPECT_EQ(r.panIntervalMs, 120000 / t) << t;
    }
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/AutoPanRate.h"

#include <gtest/gtest.h>

using namespace pendrel::calc;

namespace {

struct RateCase {
    int tempo;
    const char* expected;
};

class AutoPanRateTable : public testing::TestWithParam<RateCase> {};

// A bar of four beats lasts 240 / tempo seconds, so the rate is tempo / 240 Hz. It is cut at the
// third decimal and shown with four, the last a 0: 100 bpm gives 0.41666 and "0.4160".
TEST_P(AutoPanRateTable, one_sweep_per_bar_cut_to_thousandths) {
    EXPECT_EQ(autoPanRate(GetParam().tempo, Separators{}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoPanRateTable,
                         testing::Values(RateCase{120, "0.5000"}, RateCase{100, "0.4160"},
                                         RateCase{200, "0.8330"}, RateCase{240, "1.0000"},
                                         RateCase{1, "0.0040"},
                                         // A bar of exactly 40/27 s: 0.675 Hz, not one thousandth short.
                                         RateCase{162, "0.6750"}),
                         [](const auto& info) { return "tempo_" + std::to_string(info.param.tempo); });

TEST(AutoPanRate, every_tempo_is_floor_of_25_tempo_over_6_thousandths) {
    for (int t = 1; t <= 240; ++t) {
        // 1000 x t / 240 reduces to 25 x t / 6, and integer division does the cutting: t = 162
        // gives exactly 675.
        const int thousandths = 25 * t / 6;
        std::string fraction = std::to_string(thousandths % 1000);
        // Tempo 1 gives 4 thousandths, which must read "004" before the final 0 is added, making
        // "0.0040".
        fraction.insert(0, 3 - fraction.size(), '0');
        ASSERT_EQ(autoPanRate(t, Separators{}), std::to_string(thousandths / 1000) + "." + fraction + "0")
            << t;
    }
}

TEST(AutoPanRate, comma_decimal_separator) {
    EXPECT_EQ(autoPanRate(100, Separators{",", "."}), "0,4160");
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/AdvanceOut.h"

#include <gtest/gtest.h>

using namespace pendrel::calc;

namespace {

// One word count with its expected texts. The position in the array is also the rate argument
// handed to advanceOut.
struct AdvanceRow {
    int words;
    std::array<const char*, 3> texts; // at 44.056, 44.1 and 48 kHz
};

class AdvanceOutTable : public testing::TestWithParam<AdvanceRow> {};

TEST_P(AdvanceOutTable, milliseconds_at_each_rate) {
    const auto& row = GetParam();
    // advanceOut returns an optional, and an empty one equals no text, so a missing result fails
    // here as well.
    for (int rate = 0; rate < 3; ++rate)
        EXPECT_EQ(advanceOut(row.words, rate, Separators{}), row.texts[static_cast<std::size_t>(rate)])
            << "rate " << rate;
}

INSTANTIATE_TEST_SUITE_P(Reference, AdvanceOutTable,
                         testing::Values(AdvanceRow{1, {"0.022698", "0.022676", "0.020833"}},
                                         AdvanceRow{2, {"0.045397", "0.045351", "0.041667"}},
                                         AdvanceRow{10, {"0.226984", "0.226757", "0.208333"}},
                                         AdvanceRow{100, {"2.269838", "2.267574", "2.083333"}},
                                         AdvanceRow{250, {"5.674596", "5.668934", "5.208333"}}),
                         [](const auto& info) { return "words_" + std::to_string(info.param.words); });

// Every count at every rate: words x 1000 / hertz, rounded half up at the sixth
// decimal with integers.
TEST(AdvanceOut, every_count_matches_integer_rounding) {
    const std::array<long, 3> hertz = {44056, 44100, 48000};
    for (int rate = 0; rate < 3; ++rate) {
        const long h = hertz[static_cast<std::size_t>(rate)];
        for (long words = 1; words <= 250; ++words) {
            // Adding half the divisor before an integer division rounds half up; doubling both
            // sides keeps that half whole for odd rates. Two words at 48000 Hz are 41666.67
            // millionths and become 41667.
            const long millionths = (2 * words * 1000 * 1000000 + h) / (2 * h);
            std::string fraction = std::to_string(millionths % 1000000);
            // Restores the leading zeros that to_string drops: 20833 becomes "020833". The
            // remainder is below 1000000, so the pad count cannot go negative.
            fraction.insert(0, 6 - fraction.size(), '0');
            ASSERT_EQ(advanceOut(static_cast<int>(words), rate, Separators{}),
                      std::to_string(millionths / 1000000) + "." + fraction)
                << words << " words, rate " << rate;
        }
    }
}

// Valid positions are 0 to 2; the values tried are the nearest on either side.
TEST(AdvanceOut, position_outside_the_rate_table_gives_no_result) {
    EXPECT_FALSE(advanceOut(1, -1, Separators{}).has_value());
    EXPECT_FALSE(advanceOut(1, 3, Separators{}).has_value());
}

TEST(AdvanceOut, comma_decimal_separator) {
    // The first member of Separators is the decimal separator.
    EXPECT_EQ(advanceOut(250, 0, Separators{",", "."}), "5,674596");
}

} // namespace

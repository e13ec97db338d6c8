// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/Samples.h"

#include <gtest/gtest.h>

using namespace pendrel::calc;

namespace {

// Checks loopSamples, which works out how many audio samples fit into notes of four lengths and
// into a whole loop, plus the loop's length in seconds. A quarter note lasts 60 / tempo seconds
// and a bar holds four of them. At 44100 samples per second, 120 bpm and one bar, a quarter note
// is 22050 samples and the loop is 88200 samples or 2 seconds. Fixed cases pin chosen texts, and a
// sweep compares the results with roundedText, which rounds fractions using integers only.
struct SamplesCase {
    const char* name;
    // A position in the sample rate list, not a rate: the expected texts follow from 8000 at
    // position 0, 44100 at 4 and 48000 at 5.
    int rateIndex;
    // Affects only the two totals; the four note values are the same for one bar and for two.
    int bars;
    int tempo;
    std::array<const char*, 6> texts; // sp2, sp4, sp8, sp16, total samples, total length
};

class SamplesTable : public testing::TestWithParam<SamplesCase> {};

TEST_P(SamplesTable, all_six_texts) {
    const auto& c = GetParam();
    // Each text is rounded from its own exact value. At 137 bpm the total is 77255.47, while
    // doubling the printed half note, 38627.74, would give 77255.48.
    const auto r = loopSamples(c.rateIndex, c.bars, c.tempo, Separators{});
    ASSERT_TRUE(r.has_value());
    const std::array<std::string, 6> got = {r->sp2, r->sp4, r->sp8, r->sp16, r->totalSamples, r->totalLength};
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], c.texts[i]) << "text " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SamplesTable,
    testing::Values(
        SamplesCase{
            "start_up", 4, 1, 120, {"44100.00", "22050.00", "11025.00", "5512.50", "88200.00", "2.000"}},
        SamplesCase{
            "tempo_137", 4, 1, 137, {"38627.74", "19313.87", "9656.93", "4828.47", "77255.47", "1.752"}},
        SamplesCase{
            "two_bars", 4, 2, 120, {"44100.00", "22050.00", "11025.00", "5512.50", "176400.00", "4.000"}},
        SamplesCase{"lowest_rate_fastest_tempo",
                    0,
                    1,
                    240,
                    {"4000.00", "2000.00", "1000.00", "500.00", "8000.00", "1.000"}},
        // Largest values stay in plain fixed form.
        SamplesCase{"largest_values",
                    5,
                    200,
                    1,
                    {"5760000.00", "2880000.00", "1440000.00", "720000.00", "2304000000.00", "48000.000"}},
        // 4134.375 and 1378.125 exactly: halves round up.
        SamplesCase{"exact_half_at_160",
                    4,
                    1,
                    160,
                    {"33075.00", "16537.50", "8268.75", "4134.38", "66150.00", "1.500"}},
        SamplesCase{"exact_half_at_11025",
                    1,
                    1,
                    120,
                    {"11025.00", "5512.50", "2756.25", "1378.13", "22050.00", "2.000"}}),
    [](const auto& info) { return std::string(info.param.name); });

// a / b (both positive) rounded half up at `decimals` places, written out with integers only.
std::string roundedText(long a, long b, int decimals) {
    long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Adding b before dividing by 2b rounds a half up. For 2646000 / 640 = 4134.375 at two places:
    // (529200000 + 640) / 1280 = 413438, printed as 4134.38.
    const long units = (2 * a * scale + b) / (2 * b);
    std::string fraction = std::to_string(units % scale);
    // Without the padding an exact 2 seconds would read 2.0 instead of 2.000.
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return std::to_string(units / scale) + "." + fraction;
}

TEST(Samples, every_rate_tempo_and_some_bar_counts_match_integer_rounding) {
    for (std::size_t rate = 0; rate < sampleRateTable.size(); ++rate) {
        // Samples in one minute; dividing by the tempo gives one quarter note, so everything below
        // stays a fraction of whole numbers.
        const long perMinute = sampleRateTable[rate] * 60;
        for (int t = 1; t <= 240; ++t) {
            for (int bars : {1, 3, 7, 200}) {
                const auto r = loopSamples(static_cast<int>(rate), bars, t, Separators{});
                ASSERT_TRUE(r.has_value());
                ASSERT_EQ(r->sp2, roundedText(perMinute * 2, t, 2)) << rate << " " << t;
                ASSERT_EQ(r->sp4, roundedText(perMinute, t, 2)) << rate << " " << t;
                // Shorter notes enlarge the divisor instead of halving the dividend, which keeps
                // the fraction exact until the one rounding.
                ASSERT_EQ(r->sp8, roundedText(perMinute, 2L * t, 2)) << rate << " " << t;
                ASSERT_EQ(r->sp16, roundedText(perMinute, 4L * t, 2)) << rate << " " << t;
                ASSERT_EQ(r->totalSamples, roundedText(perMinute * 4 * bars, t, 2)) << rate << " " << t;
                // Four beats of 60 seconds make 240 per bar. The sample rate plays no part in the
                // length.
                ASSERT_EQ(r->totalLength, roundedText(240L * bars, t, 3)) << t << " " << bars;
            }
        }
    }
}

// The list has positions 0 to 5, so 6 is the first one beyond it.
TEST(Samples, list_position_outside_the_table_gives_no_result) {
    for (int index : {-1, 6, 100})
        EXPECT_FALSE(loopSamples(index, 1, 120, Separators{}).has_value()) << index;
}

// Uses the largest totals on purpose: even ten digits before the comma show no trace of the second
// separator.
TEST(Samples, comma_decimal_separator_and_no_grouping) {
    const auto r = loopSamples(5, 200, 1, Separators{",", "."});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->sp2, "5760000,00");
    EXPECT_EQ(r->totalSamples, "2304000000,00");
    EXPECT_EQ(r->totalLength, "48000,000");
}

} // namespace

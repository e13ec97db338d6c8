// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/Pitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pendrel::calc;

namespace {

// Checks pitchInterval, which takes a position in the interval list, one in the semitone fraction
// list and a direction, and returns four texts: the shift in whole tones, the frequency ratio, the
// speed change in percent and the shift in cents. Two row tables are expanded by allCases into
// named cases for one parameterised test. Two sweeps then cover all 13 * 6 * 2 selections, one
// with integers for tone and cent, the other in long double for ratio and percentage. The
// remaining tests cover odd directions, positions outside the lists and the decimal separator.
constexpr int pitchUp = 0;
constexpr int pitchDown = 1;

// The name is an owned string because allCases assembles it at run time. It becomes the test name,
// so it must be unique and hold only letters, digits and underscores.
struct PitchCase {
    std::string name;
    int interval;
    // A list position, not an amount: positions 0 to 5 stand for 0, 1/32, 1/16, 1/8, 1/4 and 3/8
    // of a whole tone.
    int halfTone;
    int direction;
    std::array<const char*, 4> texts; // Tone, Pitch, Varispeed, Cent; nullptr: not checked
};

// Every interval without a semitone fraction, both ways.
struct IntervalRow {
    // The list position, which also equals the number of semitones.
    int interval;
    std::array<const char*, 4> up;
    std::array<const char*, 4> down;
};
// Position 7 is 3.5 whole tones, so the ratio is 2^(3.5 / 6) = 1.4983, or 49.83 percent faster.
// Downwards the ratio is the reciprocal, 0.6674, which is 33.26 percent slower, so the percentage
// is not simply negated as tone and cent are.
const std::array<IntervalRow, 13> intervalRows = {{
    {0, {"0.000", "1.0000", "0.00", "0"}, {"0.000", "1.0000", "0.00", "0"}},
    {1, {"0.500", "1.0595", "5.95", "100"}, {"-0.500", "0.9439", "-5.61", "-100"}},
    {2, {"1.000", "1.1225", "12.25", "200"}, {"-1.000", "0.8909", "-10.91", "-200"}},
    {3, {"1.500", "1.1892", "18.92", "300"}, {"-1.500", "0.8409", "-15.91", "-300"}},
    {4, {"2.000", "1.2599", "25.99", "400"}, {"-2.000", "0.7937", "-20.63", "-400"}},
    {5, {"2.500", "1.3348", "33.48", "500"}, {"-2.500", "0.7492", "-25.08", "-500"}},
    {6, {"3.000", "1.4142", "41.42", "600"}, {"-3.000", "0.7071", "-29.29", "-600"}},
    {7, {"3.500", "1.4983", "49.83", "700"}, {"-3.500", "0.6674", "-33.26", "-700"}},
    {8, {"4.000", "1.5874", "58.74", "800"}, {"-4.000", "0.6300", "-37.00", "-800"}},
    {9, {"4.500", "1.6818", "68.18", "900"}, {"-4.500", "0.5946", "-40.54", "-900"}},
    {10, {"5.000", "1.7818", "78.18", "1000"}, {"-5.000", "0.5612", "-43.88", "-1000"}},
    {11, {"5.500", "1.8877", "88.77", "1100"}, {"-5.500", "0.5297", "-47.03", "-1100"}},
    {12, {"6.000", "2.0000", "100.00", "1200"}, {"-6.000", "0.5000", "-50.00", "-1200"}},
}};

// Every semitone fraction on its own ("Unison"), both ways.
struct HalfToneRow {
    int halfTone;
    std::array<const char*, 4> up;
    std::array<const char*, 4> down;
};
// Position 2 is 0.0625 of a tone, or 12.5 cents. Both are exact halves at the last printed digit
// and move away from zero, to 0.063 and 13 upwards and to -0.063 and -13 downwards.
const std::array<HalfToneRow, 5> halfToneRows = {{
    {1, {"0.031", "1.0036", "0.36", "6"}, {"-0.031", "0.9964", "-0.36", "-6"}},
    {2, {"0.063", "1.0072", "0.72", "13"}, {"-0.063", "0.9928", "-0.72", "-13"}},
    {3, {"0.125", "1.0145", "1.45", "25"}, {"-0.125", "0.9857", "-1.43", "-25"}},
    {4, {"0.250", "1.0293", "2.93", "50"}, {"-0.250", "0.9715", "-2.85", "-50"}},
    {5, {"0.375", "1.0443", "4.43", "75"}, {"-0.375", "0.9576", "-4.24", "-75"}},
}};

// Gives two cases for each row, up and down, plus three combined shifts: 26 + 10 + 3 = 39 cases.
std::vector<PitchCase> allCases() {
    std::vector<PitchCase> cases;
    for (const auto& row : intervalRows) {
        const std::string name(intervalNames[static_cast<std::size_t>(row.interval)]);
        cases.push_back({name + "_up", row.interval, 0, pitchUp, row.up});
        cases.push_back({name + "_down", row.interval, 0, pitchDown, row.down});
    }
    for (const auto& row : halfToneRows) {
        const std::string name = "halftone_" + std::to_string(row.halfTone);
        cases.push_back({name + "_up", 0, row.halfTone, pitchUp, row.up});
        cases.push_back({name + "_down", 0, row.halfTone, pitchDown, row.down});
    }
    // An exact half of a thousandth and of a cent on top of a whole interval
    // (only those two texts are pinned here).
    cases.push_back({"Min2th_12_5_up", 1, 2, pitchUp, {"0.563", nullptr, nullptr, "113"}});
    // The largest shift.
    cases.push_back({"Octave_75_up", 12, 5, pitchUp, {"6.375", "2.0885", "108.85", "1275"}});
    // The octave's 6 tones plus 0.375 make 6.375, so the ratio downwards is 2^(-6.375 / 6) =
    // 0.4788.
    cases.push_back({"Octave_75_down", 12, 5, pitchDown, {"-6.375", "0.4788", "-52.12", "-1275"}});
    return cases;
}

class PitchTable : public testing::TestWithParam<PitchCase> {};

TEST_P(PitchTable, four_texts) {
    const auto& c = GetParam();
    const auto r = pitchInterval(c.interval, c.halfTone, c.direction, Separators{});
    // The fields below are read through the optional, which is undefined when it is empty, so the
    // test must stop here.
    ASSERT_TRUE(r.has_value());
    // The order must match PitchCase::texts, since the loop pairs the two arrays by index.
    const std::array<std::string, 4> got = {r->tone, r->pitch, r->varispeed, r->cent};
    for (std::size_t i = 0; i < got.size(); ++i)
        if (c.texts[i] != nullptr) {
            EXPECT_EQ(got[i], c.texts[i]) << "text " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(Reference, PitchTable, testing::ValuesIn(allCases()),
                         [](const auto& info) { return info.param.name; });

// Tone and Cent for every combination, from the shift counted in 32nds of a
// whole tone and rounded half away from zero with integers.
TEST(Pitch, tone_and_cent_round_halves_away_from_zero_everywhere) {
    // Indexed by semitone fraction position. Counting in 32nds makes every shift a whole number.
    const std::array<long, 6> halfToneIn32nds = {0, 1, 2, 4, 8, 12};
    auto roundedText = [](long numerator, long denominator, int decimals) {
        // numerator / denominator at `decimals` places, half away from zero.
        long scale = 1;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
        // Adding half of the divisor before truncating rounds a half upwards, and working on the
        // magnitude turns that into away from zero. For 18/32 at three places: (2 * 18 * 1000 +
        // 32) / 64 = 563, printed as 0.563.
        const long magnitude = (2 * std::labs(numerator) * scale + denominator) / (2 * denominator);
        std::string text = std::to_string(magnitude / scale);
        if (decimals > 0) {
            std::string fraction = std::to_string(magnitude % scale);
            // Restores zeros lost by the integer conversion: 1/32 gives a magnitude of 31, which
            // must read 0.031 and not 0.31.
            fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
            text += "." + fraction;
        }
        // The sign belongs to the printed value, so a negative number that rounds to zero carries
        // no minus.
        return (numerator < 0 && magnitude != 0 ? "-" : "") + text;
    };
    for (int interval = 0; interval < 13; ++interval) {
        for (int halfTone = 0; halfTone < 6; ++halfTone) {
            for (int direction : {pitchUp, pitchDown}) {
                // One interval step is half a tone, or 16 of 32 parts. The largest shift is 12 *
                // 16 + 12 = 204, and 204 / 32 = 6.375 tones.
                long n = interval * 16L + halfToneIn32nds[static_cast<std::size_t>(halfTone)];
                if (direction == pitchDown)
                    n = -n;
                const auto r = pitchInterval(interval, halfTone, direction, Separators{});
                ASSERT_TRUE(r.has_value());
                EXPECT_EQ(r->tone, roundedText(n, 32, 3)) << interval << " " << halfTone << " " << direction;
                // A whole tone is 200 cents. For n = 18 that is 3600 / 32 = 112.5, which rounds to
                // 113.
                EXPECT_EQ(r->cent, roundedText(n * 200, 32, 0))
                    << interval << " " << halfTone << " " << direction;
            }
        }
    }
}

// Pitch and Varispeed for every combination against an independent long double
// evaluation. No value of the pages' range lies within 1e-5 of a last-decimal
// rounding boundary, so the wider type must give the same texts.
TEST(Pitch, ratio_and_varispeed_agree_with_long_double_everywhere) {
    auto text = [](long double value, int decimals) {
        long scale = 1;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
        const long units = std::llround(value * scale);
        std::string fraction = std::to_string(std::labs(units) % scale);
        fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
        // The sign is written separately because the integer division can lose it: -0.36 becomes
        // -36 units, and 36 / 100 is 0.
        return (units < 0 ? "-" : "") + std::to_string(std::labs(units) / scale) + "." + fraction;
    };
    // All of these are multiples of 1/32 and therefore exact in binary, so the sum of tones adds
    // no rounding error of its own.
    const std::array<long double, 6> halfTones = {0.0L, 0.03125L, 0.0625L, 0.125L, 0.25L, 0.375L};
    for (int interval = 0; interval < 13; ++interval) {
        for (int halfTone = 0; halfTone < 6; ++halfTone) {
            for (int direction : {pitchUp, pitchDown}) {
                long double tones = interval * 0.5L + halfTones[static_cast<std::size_t>(halfTone)];
                if (direction == pitchDown)
                    tones = -tones;
                // An octave is six whole tones and doubles the frequency, hence the division by 6.
                const long double ratio = std::pow(2.0L, tones / 6.0L);
                const auto r = pitchInterval(interval, halfTone, direction, Separators{});
                ASSERT_TRUE(r.has_value());
                EXPECT_EQ(r->pitch, text(ratio, 4)) << interval << " " << halfTone << " " << direction;
                // The percentage comes from the unrounded ratio. Two decimals of a percentage sit
                // at the same digit as four decimals of the ratio, as in 1.4983 and 49.83.
                EXPECT_EQ(r->varispeed, text((ratio - 1) * 100, 2))
                    << interval << " " << halfTone << " " << direction;
            }
        }
    }
}

// Any other direction behaves like up, even a negative one, and still gives a result.
TEST(Pitch, only_position_one_means_down) {
    for (int direction : {-1, 2, 7}) {
        const auto r = pitchInterval(7, 0, direction, Separators{});
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->tone, "3.500") << direction;
        EXPECT_EQ(r->pitch, "1.4983") << direction;
    }
}

// Tries the first position beyond each end of both lists, with the other position valid, so each
// bound is checked separately.
TEST(Pitch, list_position_outside_a_table_gives_no_result) {
    for (const auto& [interval, halfTone] :
         std::array<std::pair<int, int>, 4>{{{-1, 0}, {13, 0}, {0, -1}, {0, 6}}})
        EXPECT_FALSE(pitchInterval(interval, halfTone, pitchUp, Separators{}).has_value())
            << interval << " " << halfTone;
}

// Only the decimal mark changes; the minus sign stays, and the cents, having no fraction, are
// unaffected.
TEST(Pitch, comma_decimal_separator) {
    const auto r = pitchInterval(7, 0, pitchDown, Separators{",", "."});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->tone, "-3,500");
    EXPECT_EQ(r->pitch, "0,6674");
    EXPECT_EQ(r->varispeed, "-33,26");
    EXPECT_EQ(r->cent, "-700");
}

} // namespace

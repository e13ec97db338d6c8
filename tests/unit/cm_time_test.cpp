// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CmTime.h"

#include <gtest/gtest.h>

using namespace pendrel::calc;

namespace {

constexpr int kTempo = 0;
constexpr int kMeasure = 1;
constexpr int kTime = 2;

const Separators kDot{".", ","};
const Separators kComma{",", "."};

// One line per outcome, so that a table row can name what must change and to what.
std::string describe(const CmTimeResult& result) {
    struct {
        std::string operator()(std::monostate) const { return "nothing"; }
        std::string operator()(const CmTempoSolved& t) const {
            return "tempo " + t.position.get_str() + " " + t.text;
        }
        std::string operator()(const CmMeasureSolved& m) const {
            return "bars " + m.position.get_str() + " " + m.text;
        }
        std::string operator()(const CmTimeSolved& t) const {
            return "time " + t.minutes.get_str() + " " + t.seconds.get_str() + " " + t.frames.get_str() +
                   " " + t.bits.get_str();
        }
        std::string operator()(const CmTimeMessage& m) const { return "message " + m.text; }
    } visitor;
    return std::visit(visitor, result);
}

struct CmCase {
    const char* name;
    CmTimeInputs inputs; // target, tempo text, beat type, bar text, min, sec, frame, bit
    const char* expected;
};

class CmTimeTable : public testing::TestWithParam<CmCase> {};

TEST_P(CmTimeTable, solves_the_chosen_quantity) {
    EXPECT_EQ(describe(calcCmTime(GetParam().inputs, kDot)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedValues, CmTimeTable,
    testing::Values(
        CmCase{"time_at_start", {kTime, "120", 4, "1"}, "time 0 2 0 0"},
        CmCase{"time_fractional", {kTime, "93", 3, "5"}, "time 0 9 20 25"},
        CmCase{"time_minutes_beyond_the_hour", {kTime, "1", 8, "500"}, "time 4000 0 0 0"},
        CmCase{"tempo_whole", {kTempo, "120", 4, "16", 0, 30, 0, 0}, "tempo 128 128.00"},
        CmCase{"tempo_fractional", {kTempo, "120", 4, "16", 0, 29, 15, 0}, "tempo 130 130.17"},
        CmCase{
            "tempo_of_zero_time", {kTempo, "120", 4, "1", 0, 0, 0, 0}, "message Playing Time is No Value!"},
        CmCase{"measure_whole", {kMeasure, "120", 4, "1", 0, 30, 0, 0}, "bars 15 15.00"},
        CmCase{"measure_fractional", {kMeasure, "130", 4, "1", 0, 30, 0, 0}, "bars 16 16.25"},
        CmCase{"measure_of_zero_time", {kMeasure, "120", 4, "1", 0, 0, 0, 0}, "bars 0 0.00"},
        // 144000 x 4 x 287 / (41 x 144000) is exactly 28.
        CmCase{
            "exactly_whole_tempo_is_not_cut_short", {kTempo, "120", 4, "287", 41, 0, 0, 0}, "tempo 28 28.00"},
        // 108.999...: truncated for the spin button, rounded for the text.
        CmCase{
            "tempo_truncated_but_text_rounded", {kTempo, "120", 4, "18", 0, 39, 19, 0}, "tempo 108 109.00"},
        // The fractional tempo carries into the next solve through its text.
        CmCase{"time_reads_the_tempo_text", {kTime, "130.17", 4, "16"}, "time 0 29 14 79"},
        CmCase{"measure_reads_the_tempo_text", {kMeasure, "130.17", 4, "1", 0, 30, 0, 0}, "bars 16 16.27"},
        CmCase{"tempo_reads_a_fractional_bar_text",
               {kTempo, "120", 4, "16.25", 0, 30, 0, 0},
               "tempo 130 130.00"},
        // The bar count "0.00" that a Measure solve of a zero time leaves.
        CmCase{"tempo_of_zero_bars",
               {kTempo, "120", 4, "0.00", 0, 30, 0, 0},
               "message Playing Time is No Value!"},
        CmCase{"tempo_of_negative_bars",
               {kTempo, "120", 4, "-1", 0, 30, 0, 0},
               "message Playing Time is No Value!"},
        CmCase{"tempo_of_unreadable_bars",
               {kTempo, "120", 4, "x", 0, 30, 0, 0},
               "message Playing Time is No Value!"},
        CmCase{"time_of_zero_bars", {kTime, "120", 4, "0.00"}, "time 0 0 0 0"},
        // A tempo that is zero, negative or not a number: no division, no change, no message.
        CmCase{"measure_at_tempo_zero", {kMeasure, "0.00", 4, "1", 0, 30, 0, 0}, "nothing"},
        CmCase{"time_at_tempo_zero", {kTime, "0.00", 4, "1"}, "nothing"},
        CmCase{"measure_at_negative_tempo", {kMeasure, "-120", 4, "1", 0, 30, 0, 0}, "nothing"},
        CmCase{"time_at_unreadable_tempo", {kTime, "1e5", 4, "1"}, "nothing"},
        CmCase{"time_at_empty_tempo", {kTime, "", 4, "1"}, "nothing"},
        CmCase{"time_with_unreadable_bars", {kTime, "120", 4, "nan"}, "nothing"},
        CmCase{"time_with_negative_bars", {kTime, "120", 4, "-2"}, "nothing"},
        CmCase{"unknown_target", {3, "120", 4, "1"}, "nothing"},
        CmCase{"no_target", {-1, "120", 4, "1"}, "nothing"},
        // Long results keep every digit at hundredths: no exponent, no cut to ten digits.
        CmCase{"tempo_far_beyond_the_range",
               {kTempo, "120", 8, "500", 0, 0, 0, 1},
               "tempo 576000000 576000000.00"},
        CmCase{"tempo_of_fifteen_digits",
               {kTempo, "120", 5, "1000000000000.01", 0, 3, 0, 0},
               "tempo 100000000000001 100000000000001.00"},
        CmCase{"tiny_bar_count_shows_zero", {kMeasure, "0.000001", 8, "1", 0, 0, 0, 1}, "bars 0 0.00"},
        CmCase{"tiny_tempo_gives_huge_time", {kTime, "0.0001", 8, "500"}, "time 40000000 0 0 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CmTime, reads_and_writes_the_users_decimal_separator) {
    EXPECT_EQ(describe(calcCmTime({kTime, "130,17", 4, "16"}, kComma)), "time 0 29 14 79");
    EXPECT_EQ(describe(calcCmTime({kMeasure, "130", 4, "1", 0, 30, 0, 0}, kComma)), "bars 16 16,25");
    EXPECT_EQ(describe(calcCmTime({kTempo, "120", 4, "16", 0, 29, 15, 0}, kComma)), "tempo 130 130,17");
    // A point is no decimal separator where the comma is.
    EXPECT_EQ(describe(calcCmTime({kTime, "130.17", 4, "16"}, kComma)), "nothing");
}

// A Tempo solve's texts fed back in, as the page does on the next press: the
// "0.00" a tiny bar count over a long time leaves makes the next Time solve do nothing.
TEST(CmTime, tempo_text_of_zero_stops_later_solves) {
    const auto tempo = calcCmTime({kTempo, "120", 2, "0.01", 59, 59, 29, 79}, kDot);
    ASSERT_EQ(describe(tempo), "tempo 0 0.00");
    const std::string text = std::get<CmTempoSolved>(tempo).text;
    EXPECT_EQ(describe(calcCmTime({kTime, text, 2, "0.01"}, kDot)), "nothing");
    EXPECT_EQ(describe(calcCmTime({kMeasure, text, 2, "0.01", 0, 30, 0, 0}, kDot)), "nothing");
}

// Every whole tempo with a spread of beat types and bar counts, against integer
// arithmetic on the numerators: bits = 144000 x b x M / Q.
TEST(CmTime, time_solve_agrees_with_integer_arithmetic) {
    for (long q = 1; q <= 240; ++q)
        for (long b = 2; b <= 8; ++b)
            for (long m : {1L, 2L, 3L, 7L, 16L, 99L, 287L, 500L}) {
                const long bits = 144000 * b * m / q;
                const std::string expected = "time " + std::to_string(bits / 144000) + " " +
                                             std::to_string(bits / 2400 % 60) + " " +
                                             std::to_string(bits / 80 % 30) + " " + std::to_string(bits % 80);
                const std::string tempoText = std::to_string(q), barText = std::to_string(m);
                ASSERT_EQ(describe(calcCmTime({kTime, tempoText, static_cast<int>(b), barText}, kDot)),
                          expected)
                    << q << " bpm " << b << "/" << m;
            }
}

TEST(CmTime, positions_are_clamped_for_display_only_by_request) {
    EXPECT_EQ(clampPosition(Integer(4000), 0, 59), 59);
    EXPECT_EQ(clampPosition(Integer(-3), 1, 240), 1);
    EXPECT_EQ(clampPosition(Integer(130), 1, 240), 130);
    EXPECT_EQ(clampPosition(Integer("100000000000000000000000"), 1, 500), 500);
}

} // namespace

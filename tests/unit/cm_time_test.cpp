// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CmTime.h"

#include <gtest/gtest.h>

using namespace pendrel::calc;

namespace {

constexpr int solveTempo = 0;
constexpr int solveMeasure = 1;
constexpr int solveTime = 2;

const Separators dotSeparators{".", ","};
const Separators commaSeparators{",", "."};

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
    EXPECT_EQ(describe(calcCmTime(GetParam().inputs, dotSeparators)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedValues, CmTimeTable,
    testing::Values(
        CmCase{"time_at_start", {solveTime, "120", 4, "1"}, "time 0 2 0 0"},
        CmCase{"time_fractional", {solveTime, "93", 3, "5"}, "time 0 9 20 25"},
        CmCase{"time_minutes_beyond_the_hour", {solveTime, "1", 8, "500"}, "time 4000 0 0 0"},
        CmCase{"tempo_whole", {solveTempo, "120", 4, "16", 0, 30, 0, 0}, "tempo 128 128.00"},
        CmCase{"tempo_fractional", {solveTempo, "120", 4, "16", 0, 29, 15, 0}, "tempo 130 130.17"},
        CmCase{"tempo_of_zero_time",
               {solveTempo, "120", 4, "1", 0, 0, 0, 0},
               "message Playing Time is No Value!"},
        CmCase{"measure_whole", {solveMeasure, "120", 4, "1", 0, 30, 0, 0}, "bars 15 15.00"},
        CmCase{"measure_fractional", {solveMeasure, "130", 4, "1", 0, 30, 0, 0}, "bars 16 16.25"},
        CmCase{"measure_of_zero_time", {solveMeasure, "120", 4, "1", 0, 0, 0, 0}, "bars 0 0.00"},
        // 144000 x 4 x 287 / (41 x 144000) is exactly 28.
        CmCase{"exactly_whole_tempo_is_not_cut_short",
               {solveTempo, "120", 4, "287", 41, 0, 0, 0},
               "tempo 28 28.00"},
        // 108.999...: truncated for the spin button, rounded for the text.
        CmCase{"tempo_truncated_but_text_rounded",
               {solveTempo, "120", 4, "18", 0, 39, 19, 0},
               "tempo 108 109.00"},
        // The fractional tempo carries into the next solve through its text.
        CmCase{"time_reads_the_tempo_text", {solveTime, "130.17", 4, "16"}, "time 0 29 14 79"},
        CmCase{
            "measure_reads_the_tempo_text", {solveMeasure, "130.17", 4, "1", 0, 30, 0, 0}, "bars 16 16.27"},
        CmCase{"tempo_reads_a_fractional_bar_text",
               {solveTempo, "120", 4, "16.25", 0, 30, 0, 0},
               "tempo 130 130.00"},
        // The bar count "0.00" that a Measure solve of a zero time leaves.
        CmCase{"tempo_of_zero_bars",
               {solveTempo, "120", 4, "0.00", 0, 30, 0, 0},
               "message Playing Time is No Value!"},
        CmCase{"tempo_of_negative_bars",
               {solveTempo, "120", 4, "-1", 0, 30, 0, 0},
               "message Playing Time is No Value!"},
        CmCase{"tempo_of_unreadable_bars",
               {solveTempo, "120", 4, "x", 0, 30, 0, 0},
               "message Playing Time is No Value!"},
        CmCase{"time_of_zero_bars", {solveTime, "120", 4, "0.00"}, "time 0 0 0 0"},
        // A tempo that is zero, negative or not a number: no division, no change, no message.
        CmCase{"measure_at_tempo_zero", {solveMeasure, "0.00", 4, "1", 0, 30, 0, 0}, "nothing"},
        CmCase{"time_at_tempo_zero", {solveTime, "0.00", 4, "1"}, "nothing"},
        CmCase{"measure_at_negative_tempo", {solveMeasure, "-120", 4, "1", 0, 30, 0, 0}, "nothing"},
        CmCase{"time_at_unreadable_tempo", {solveTime, "1e5", 4, "1"}, "nothing"},
        CmCase{"time_at_empty_tempo", {solveTime, "", 4, "1"}, "nothing"},
        CmCase{"time_with_unreadable_bars", {solveTime, "120", 4, "nan"}, "nothing"},
        CmCase{"time_with_negative_bars", {solveTime, "120", 4, "-2"}, "nothing"},
        CmCase{"unknown_target", {3, "120", 4, "1"}, "nothing"},
        CmCase{"no_target", {-1, "120", 4, "1"}, "nothing"},
        // Long results keep every digit at hundredths: no exponent, no cut to ten digits.
        CmCase{"tempo_far_beyond_the_range",
               {solveTempo, "120", 8, "500", 0, 0, 0, 1},
               "tempo 576000000 576000000.00"},
        CmCase{"tempo_of_fifteen_digits",
               {solveTempo, "120", 5, "1000000000000.01", 0, 3, 0, 0},
               "tempo 100000000000001 100000000000001.00"},
        CmCase{"tiny_bar_count_shows_zero", {solveMeasure, "0.000001", 8, "1", 0, 0, 0, 1}, "bars 0 0.00"},
        CmCase{"tiny_tempo_gives_huge_time", {solveTime, "0.0001", 8, "500"}, "time 40000000 0 0 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CmTime, reads_and_writes_the_users_decimal_separator) {
    EXPECT_EQ(describe(calcCmTime({solveTime, "130,17", 4, "16"}, commaSeparators)), "time 0 29 14 79");
    EXPECT_EQ(describe(calcCmTime({solveMeasure, "130", 4, "1", 0, 30, 0, 0}, commaSeparators)),
              "bars 16 16,25");
    EXPECT_EQ(describe(calcCmTime({solveTempo, "120", 4, "16", 0, 29, 15, 0}, commaSeparators)),
              "tempo 130 130,17");
    // A point is no decimal separator where the comma is.
    EXPECT_EQ(describe(calcCmTime({solveTime, "130.17", 4, "16"}, commaSeparators)), "nothing");
}

// A Tempo solve's texts fed back in, as the page does on the next press: the
// "0.00" a tiny bar count over a long time leaves makes the next Time solve do nothing.
TEST(CmTime, tempo_text_of_zero_stops_later_solves) {
    const auto tempo = calcCmTime({solveTempo, "120", 2, "0.01", 59, 59, 29, 79}, dotSeparators);
    ASSERT_EQ(describe(tempo), "tempo 0 0.00");
    const std::string text = std::get<CmTempoSolved>(tempo).text;
    EXPECT_EQ(describe(calcCmTime({solveTime, text, 2, "0.01"}, dotSeparators)), "nothing");
    EXPECT_EQ(describe(calcCmTime({solveMeasure, text, 2, "0.01", 0, 30, 0, 0}, dotSeparators)), "nothing");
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
                ASSERT_EQ(
                    describe(calcCmTime({solveTime, tempoText, static_cast<int>(b), barText}, dotSeparators)),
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

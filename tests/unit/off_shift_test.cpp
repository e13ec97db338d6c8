// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/OffShift.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pendrel::calc;

namespace {

constexpr int advance = 0;
constexpr int delay = 1;

struct ShiftCase {
    const char* name;
    TimecodeSettings settings;
    TargetTime target;
    int direction;
    std::array<const char*, 4> timecode; // Hm1 Hs1 Hf1 Hb1
    std::array<const char*, 3> dash;     // Dm1 Ds1 Df1
};

class OffShiftTable : public testing::TestWithParam<ShiftCase> {};

TEST_P(OffShiftTable, edit_point_rows) {
    const auto& c = GetParam();
    const auto r = calcOffShift(c.direction, c.settings, c.target, Separators{});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->hm1, c.timecode[0]);
    EXPECT_EQ(r->hs1, c.timecode[1]);
    EXPECT_EQ(r->hf1, c.timecode[2]);
    EXPECT_EQ(r->hb1, c.timecode[3]);
    EXPECT_EQ(r->dm1, c.dash[0]);
    EXPECT_EQ(r->ds1, c.dash[1]);
    EXPECT_EQ(r->df1, c.dash[2]);
}

// Settings: tempo, beat type, bars, frame rate, units per frame, Bit item.
const TimecodeSettings defaults{120, 4, 1, 30, 80, 1};    // offset 2 s
const TimecodeSettings sevenBpm{7, 2, 1, 30, 80, 1};      // offset 120/7 s: 0 17 4 22.857
const TimecodeSettings longest{1, 8, 200, 30, 80, 1};     // offset 1600 min
const TimecodeSettings tech{144, 8, 4, 30, 4, 0};         // offset 13.333... s
const TimecodeSettings techAfterBit{120, 4, 1, 30, 4, 0}; // "4tech" chosen, target units left at 79
const TimecodeSettings hundredths{67, 2, 52, 30, 100, 2}; // offset 93 + 9/67 s

INSTANTIATE_TEST_SUITE_P(
    WorkedValues, OffShiftTable,
    testing::Values(
        ShiftCase{"defaults_advance_wraps_into_previous_hour",
                  defaults,
                  {0, 0, 0, 0},
                  advance,
                  {"59", "58", "0", "0"},
                  {"59", "58", "0.00"}},
        ShiftCase{"defaults_delay", defaults, {0, 0, 0, 0}, delay, {"0", "2", "0", "0"}, {"0", "2", "0.00"}},
        ShiftCase{"advance_cuts_milliseconds",
                  defaults,
                  {1, 0, 15, 40},
                  advance,
                  {"0", "58", "15", "40"},
                  {"0", "58", "516.66"}},
        ShiftCase{"delay_rounds_milliseconds",
                  defaults,
                  {1, 0, 15, 40},
                  delay,
                  {"1", "2", "15", "40"},
                  {"1", "2", "516.67"}},
        ShiftCase{"advance_one_second_one_unit",
                  defaults,
                  {0, 1, 0, 1},
                  advance,
                  {"59", "59", "0", "1"},
                  {"59", "59", "0.41"}},
        ShiftCase{"fractional_offset_advance",
                  sevenBpm,
                  {0, 30, 10, 0},
                  advance,
                  {"0", "13", "5", "58"},
                  {"0", "13", "190.47"}},
        ShiftCase{"fractional_offset_delay",
                  sevenBpm,
                  {0, 30, 10, 0},
                  delay,
                  {"0", "47", "14", "22"},
                  {"0", "47", "476.19"}},
        ShiftCase{"delay_does_not_wrap_the_hour",
                  sevenBpm,
                  {59, 59, 29, 79},
                  delay,
                  {"60", "17", "4", "21"},
                  {"60", "17", "142.44"}},
        ShiftCase{"advance_takes_offset_minutes_modulo_60",
                  longest,
                  {0, 0, 0, 0},
                  advance,
                  {"20", "0", "0", "0"},
                  {"20", "0", "0.00"}},
        ShiftCase{"exactly_zero_millisecond_difference_borrows_nothing",
                  tech,
                  {3, 20, 10, 0},
                  advance,
                  {"3", "7", "0", "0"},
                  {"3", "7", "0.00"}},
        // Target frames and units equal the offset's, which has 0.857 of a unit
        // more: the DASH row goes back into second 42, the timecode row is the
        // target minus the shown offset, 59 43 0 0.
        ShiftCase{"timecode_row_takes_its_own_borrow",
                  sevenBpm,
                  {0, 0, 4, 22},
                  advance,
                  {"59", "43", "0", "0"},
                  {"59", "42", "999.64"}},
        // 1 min 33.99999502 s: the DASH row rounds up into the next second
        // instead of showing 1000.00; the timecode row floors to whole units.
        ShiftCase{"delay_milliseconds_carry_instead_of_1000",
                  hundredths,
                  {0, 0, 25, 97},
                  delay,
                  {"1", "33", "29", "99"},
                  {"1", "34", "0.00"}},
        ShiftCase{"delay_carries_units_above_the_maximum",
                  techAfterBit,
                  {0, 0, 0, 79},
                  delay,
                  {"0", "2", "19", "3"},
                  {"0", "2", "658.33"}},
        ShiftCase{"advance_uses_units_above_the_maximum_unreduced",
                  techAfterBit,
                  {0, 0, 0, 79},
                  advance,
                  {"59", "58", "0", "79"},
                  {"59", "58", "658.33"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OffShift, unknown_direction_changes_nothing) {
    EXPECT_FALSE(calcOffShift(2, defaults, {}, Separators{}).has_value());
    EXPECT_FALSE(calcOffShift(-1, defaults, {}, Separators{}).has_value());
}

TEST(OffShift, comma_decimal_separator) {
    const Separators comma{",", "."};
    EXPECT_EQ(calcShiftAdvance(defaults, {1, 0, 15, 40}, comma).df1, "516,66");
    EXPECT_EQ(calcShiftDelay(defaults, {1, 0, 15, 40}, comma).df1, "516,67");
}

long asLong(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

// "516.66" as 51666.
long hundredthsOf(const std::string& text) {
    const auto dot = text.find('.');
    return asLong(text.substr(0, dot)) * 100 + asLong(text.substr(dot + 1));
}

long timecodeUnits(const std::string& m, const std::string& s, const std::string& f, const std::string& u,
                   long rate, long perFrame) {
    return ((asLong(m) * 60 + asLong(s)) * rate + asLong(f)) * perFrame + asLong(u);
}

// The DASH row's milliseconds, exactly, in 1/(100 x tempo x F x U) ms so that
// every quantity is whole: the target, the offset, the edit point shown.
struct ScaledMs {
    long unit; // tempo x F x U: one hundredth of a millisecond
    long target;
    long offset;
    long shown;
};

ScaledMs scaledMs(const TimecodeSettings& s, const TargetTime& t, const EditPointTexts& edit) {
    const long perFrame = s.bitsPerFrame;
    const long d = static_cast<long>(s.tempo) * s.frameRate * perFrame;
    return {d,
            ((t.minutes * 60L + t.seconds) * 1000 * d + (t.frames * perFrame + t.units) * 1000L * s.tempo) *
                100,
            60000L * s.beatType * s.measureCount * s.frameRate * perFrame * 100,
            ((asLong(edit.dm1) * 60 + asLong(edit.ds1)) * 1000 * 100 + hundredthsOf(edit.df1)) * d};
}

// A fixed pseudo-random sequence of in-range targets and settings, the same on every run.
struct Lcg {
    unsigned long state = 12345;
    int below(int n) {
        state = state * 6364136223846793005UL + 1442695040888963407UL;
        return static_cast<int>((state >> 33) % static_cast<unsigned long>(n));
    }
};

template <typename Check> void forManyShifts(Check check) {
    Lcg rng;
    for (int tempo = 1; tempo <= 240; ++tempo)
        for (int i = 0; i < 60; ++i) {
            const std::size_t f = static_cast<std::size_t>(rng.below(2));
            const int u = rng.below(3);
            const TimecodeSettings s{tempo,
                                     2 + rng.below(7),
                                     1 + rng.below(200),
                                     frameRateTable[f],
                                     bitTypeTable[static_cast<std::size_t>(u)],
                                     u};
            const TargetTime t{rng.below(60), rng.below(60), rng.below(s.frameRate),
                               rng.below(s.bitsPerFrame)};
            check(s, t);
        }
}

// The timecode row of Delay is the target plus the offset's whole units as the
// offset row shows them; its DASH row is target plus offset, to the nearest
// hundredth of a millisecond, and never shows 1000.00.
TEST(OffShift, delay_minus_offset_is_the_target) {
    forManyShifts([](const TimecodeSettings& s, const TargetTime& t) {
        const long rate = s.frameRate, perFrame = s.bitsPerFrame;
        const auto offset = calcOffSync(s, Separators{});
        const auto edit = calcShiftDelay(s, t, Separators{});
        const long target = ((t.minutes * 60L + t.seconds) * rate + t.frames) * perFrame + t.units;
        ASSERT_EQ(timecodeUnits(edit.hm1, edit.hs1, edit.hf1, edit.hb1, rate, perFrame) -
                      timecodeUnits(offset.hm, offset.hs, offset.hf, offset.hb, rate, perFrame),
                  target)
            << s.tempo << " bpm " << s.beatType << "/" << s.measureCount;

        const ScaledMs ms = scaledMs(s, t, edit);
        ASSERT_LE(2 * std::labs(ms.target + ms.offset - ms.shown), ms.unit) << s.tempo << " " << edit.df1;
        ASSERT_LT(hundredthsOf(edit.df1), 100000);
    });
}

// Advance stays within the hour, its timecode row plus the offset's whole units
// is the target again, and its DASH row is target minus offset cut to the hundredth.
TEST(OffShift, advance_stays_within_the_hour_and_undoes_the_offset) {
    forManyShifts([](const TimecodeSettings& s, const TargetTime& t) {
        const long rate = s.frameRate, perFrame = s.bitsPerFrame;
        const auto offset = calcOffSync(s, Separators{});
        const auto edit = calcShiftAdvance(s, t, Separators{});
        for (const auto* field : {&edit.hm1, &edit.hs1, &edit.dm1, &edit.ds1}) {
            ASSERT_GE(asLong(*field), 0);
            ASSERT_LE(asLong(*field), 59);
        }
        ASSERT_GE(asLong(edit.hf1), 0);
        ASSERT_LT(asLong(edit.hf1), rate);
        ASSERT_GE(asLong(edit.hb1), 0);
        ASSERT_LT(asLong(edit.hb1), perFrame);
        ASSERT_GE(hundredthsOf(edit.df1), 0);
        ASSERT_LT(hundredthsOf(edit.df1), 100000);

        const long hour = 3600 * rate * perFrame;
        const long target = ((t.minutes * 60L + t.seconds) * rate + t.frames) * perFrame + t.units;
        const long back = timecodeUnits(edit.hm1, edit.hs1, edit.hf1, edit.hb1, rate, perFrame) +
                          timecodeUnits(offset.hm, offset.hs, offset.hf, offset.hb, rate, perFrame);
        ASSERT_EQ(back % hour, target) << s.tempo << " bpm " << s.beatType << "/" << s.measureCount;

        const ScaledMs ms = scaledMs(s, t, edit);
        const long hourScaled = 3600L * 1000 * 100 * ms.unit;
        const long cutAway = (((ms.target - ms.offset - ms.shown) % hourScaled) + hourScaled) % hourScaled;
        ASSERT_LT(cutAway, ms.unit) << s.tempo << " " << edit.df1;
    });
}

} // namespace

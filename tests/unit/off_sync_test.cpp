// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/OffSync.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace pendrel::calc;

namespace {

// Checks calcOffSync, which turns a tempo, beat type and bar count into a length of time and
// writes it twice: as minutes, seconds and milliseconds, and as minutes, seconds, frames and frame
// units. A table of fixed rows goes through one parameterised test, and a sweep recomputes each
// number from whole-number arithmetic. Both rest on a length of 60 * beat * bars / tempo seconds,
// so 120 bpm, beat type 4 and one bar give 240 / 120 = 2 seconds. Smaller tests cover the unit
// names and the decimal separator.
struct OffSyncCase {
    const char* name;
    TimecodeSettings settings;
    // Dm Ds Df, then Hf Hb and the unit name (Hm and Hs repeat Dm and Ds).
    std::array<const char*, 6> texts;
};

class OffSyncTable : public testing::TestWithParam<OffSyncCase> {};

TEST_P(OffSyncTable, dash_and_timecode_rows) {
    const auto& c = GetParam();
    // Milliseconds are rounded but frames and units are cut off. At 93 bpm, beat type 3 and 5 bars
    // the length is 900 / 93 = 9.677419 s: 677.42 ms, then 0.677419 * 25 = 16.94 gives frame 16,
    // and the leftover 0.935 * 100 gives unit 93.
    const auto r = calcOffSync(c.settings, Separators{});
    EXPECT_EQ(r.dm, c.texts[0]);
    EXPECT_EQ(r.ds, c.texts[1]);
    EXPECT_EQ(r.df, c.texts[2]);
    EXPECT_EQ(r.hm, c.texts[0]);
    EXPECT_EQ(r.hs, c.texts[1]);
    EXPECT_EQ(r.hf, c.texts[3]);
    EXPECT_EQ(r.hb, c.texts[4]);
    EXPECT_EQ(r.type, c.texts[5]);
}

// Fields: tempo, beat type, bars, frame rate, units per frame, Bit item.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, OffSyncTable,
    testing::Values(
        OffSyncCase{"defaults", {120, 4, 1, 30, 80, 1}, {"0", "2", "0.00", "0", "0", "bit"}},
        OffSyncCase{"fractional_offset_100sf_25fps",
                    {93, 3, 5, 25, 100, 2},
                    {"0", "9", "677.42", "16", "93", "subF"}},
        OffSyncCase{"seven_bpm_one_bar", {7, 2, 1, 30, 80, 1}, {"0", "17", "142.86", "4", "22", "bit"}},
        OffSyncCase{"minutes_never_wrap", {1, 8, 200, 30, 80, 1}, {"1600", "0", "0.00", "0", "0", "bit"}},
        // 240000 units exactly: a binary evaluation lands just below and loses a unit.
        OffSyncCase{
            "exact_whole_frames_not_cut_short", {7, 2, 7, 25, 80, 1}, {"2", "0", "0.00", "0", "0", "bit"}},
        OffSyncCase{
            "two_seconds_whole_frames_at_25fps", {120, 4, 1, 25, 80, 1}, {"0", "2", "0.00", "0", "0", "bit"}},
        OffSyncCase{"two_bars", {120, 4, 2, 30, 80, 1}, {"0", "4", "0.00", "0", "0", "bit"}},
        OffSyncCase{"tech_units", {7, 2, 1, 30, 4, 0}, {"0", "17", "142.86", "4", "1", "tech"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OffSync, unit_names_follow_the_bit_item) {
    EXPECT_EQ(unitLabel(0), "tech");
    EXPECT_EQ(unitLabel(1), "bit");
    EXPECT_EQ(unitLabel(2), "subF");
    // A position just past either end of the three items yields an empty text, not a neighbouring
    // name.
    EXPECT_EQ(unitLabel(3), "");
    EXPECT_EQ(unitLabel(-1), "");
}

TEST(OffSync, comma_decimal_separator) {
    EXPECT_EQ(calcOffSync({93, 3, 5, 25, 100, 2}, Separators{",", "."}).df, "677,42");
}

// Every tempo, beat type and frame format, over a spread of bar counts, against
// integer arithmetic on the numerators over the tempo.
TEST(OffSync, agrees_with_integer_arithmetic_on_numerators) {
    for (int tempo = 1; tempo <= 240; ++tempo)
        for (int beat = 2; beat <= 8; ++beat)
            for (int bars : {1, 2, 3, 7, 13, 64, 99, 127, 200})
                for (std::size_t f = 0; f < frameRateTable.size(); ++f)
                    for (std::size_t u = 0; u < bitTypeTable.size(); ++u) {
                        const long rate = frameRateTable[f];
                        const long perFrame = bitTypeTable[u];
                        const long seconds = 60L * beat * bars; // over the tempo
                        // Multiplying first leaves one truncating division, so no error builds up.
                        // With 7 bpm, beat type 2, one bar, 30 frames and 80 units: 120 * 30 * 80
                        // / 7 = 41142.
                        const long wholeUnits = seconds * rate * perFrame / tempo;
                        const long remainder = seconds % tempo;
                        // Hundredths of a millisecond, rounded half up (the value is positive).
                        const long hundredths = (2 * remainder * 100000 + tempo) / (2L * tempo);
                        char ms[32];
                        // The remainder is at most 239 of 240, which gives 995.83, so rounding
                        // never has to carry into the seconds. The two-digit padding keeps a
                        // leading zero in the fraction.
                        std::snprintf(ms, sizeof ms, "%ld.%02ld", hundredths / 100, hundredths % 100);

                        const TimecodeSettings s{tempo,
                                                 beat,
                                                 bars,
                                                 static_cast<int>(rate),
                                                 static_cast<int>(perFrame),
                                                 static_cast<int>(u)};
                        const auto r = calcOffSync(s, Separators{});
                        const std::string where = std::to_string(tempo) + " bpm " + std::to_string(beat) +
                                                  "/" + std::to_string(bars) + " " + std::to_string(rate) +
                                                  "x" + std::to_string(perFrame);
                        ASSERT_EQ(r.dm, std::to_string(seconds / tempo / 60)) << where;
                        ASSERT_EQ(r.ds, std::to_string(seconds / tempo % 60)) << where;
                        ASSERT_EQ(r.df, ms) << where;
                        // Whole units are grouped into frames, then reduced to the frame within
                        // its second: 41142 / 80 = 514, and 514 % 30 = 4. The next check takes
                        // what is left over, 41142 % 80 = 22.
                        ASSERT_EQ(r.hf, std::to_string(wholeUnits / perFrame % rate)) << where;
                        ASSERT_EQ(r.hb, std::to_string(wholeUnits % perFrame)) << where;
                    }
}

} // namespace

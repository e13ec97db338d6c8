// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/Format.h"

#include <gtest/gtest.h>

using namespace pendrel::calc;

namespace {

// Checks the conversion between exact rational values and text: fixed decimals, grouped numbers,
// plain integers, the shortest form, the rounding helpers and the parser. Inputs are fractions
// built with q, so a tie such as 2.5 is a true tie and not a binary value beside it. The two
// separator sets are shared by the tests, which expect the same digits with the marks swapped.
const Separators dotSeparators{".", ","};
const Separators commaSeparators{",", "."};

// Decimals are passed as a fraction, for example 4134.375 as q(41343750, 10000); a single argument
// means a whole number.
Rational q(long n, long d = 1) {
    return ratio(n, d);
}

struct FixedCase {
    const char* name;
    Rational value;
    int decimals;
    // Number of significant digits kept, apart from the decimals shown. Places beyond it are
    // filled with zeros: 123456789012.345 with 10 digits and 2 decimals becomes 123456789000.00.
    int precision;
    const char* expected;
};

class FixedForm : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedForm, rounds_half_away_from_zero_and_pads_decimals) {
    const auto& c = GetParam();
    EXPECT_EQ(formatFixed(c.value, c.decimals, dotSeparators, c.precision), c.expected);
}

// Ties move away from zero on both sides: 4134.375 gives 4134.38 and -0.0625 gives -0.063. The
// sign follows the rounded value, so -0.001 at two decimals is 0.00 without a minus.
INSTANTIATE_TEST_SUITE_P(
    Table, FixedForm,
    testing::Values(
        FixedCase{"whole_gets_decimals", q(1000), 2, 10, "1000.00"}, FixedCase{"zero", q(0), 2, 10, "0.00"},
        FixedCase{"zero_no_decimals", q(0), 0, 10, "0"},
        FixedCase{"below_one_keeps_leading_zero", q(1, 4), 3, 10, "0.250"},
        FixedCase{"exact_half_rounds_up", q(41343750, 10000), 2, 10, "4134.38"},
        FixedCase{"exact_half_negative_rounds_down", q(-1, 16), 3, 10, "-0.063"},
        FixedCase{"just_below_half_rounds_down", q(2499999, 1000000), 0, 10, "2"},
        FixedCase{"negative_rounding_to_zero_has_no_minus", q(-1, 1000), 2, 10, "0.00"},
        FixedCase{"negative_zero_whole", q(0), 3, 10, "0.000"},
        FixedCase{"negative_value", q(-3, 2), 3, 10, "-1.500"},
        FixedCase{"carry_into_new_digit", q(99999, 1000), 2, 10, "100.00"},
        FixedCase{"two_thirds_rounded", q(2, 3), 4, 10, "0.6667"},
        FixedCase{"precision_cuts_before_decimals", q(123456789012345, 1000), 2, 10, "123456789000.00"},
        FixedCase{"precision_15_keeps_two_decimals", q(230400000000, 100), 2, 15, "2304000000.00"},
        FixedCase{"precision_on_small_value", q(1, 3), 15, 10, "0.333333333300000"},
        FixedCase{"no_exponent_for_large_values", q(1000000000000000000L), 0, 10, "1000000000000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixedFormSeparators, comma_locale_uses_comma_and_never_groups) {
    EXPECT_EQ(formatFixed(q(1237110, 1000), 2, commaSeparators), "1237,11");
    EXPECT_EQ(formatFixed(q(180000), 2, commaSeparators), "180000,00");
    EXPECT_EQ(formatFixed(q(-1, 2), 1, commaSeparators), "-0,5");
}

TEST(NumberForm, groups_integer_digits_in_threes) {
    EXPECT_EQ(formatNumber(q(88200), 0, dotSeparators), "88,200");
    EXPECT_EQ(formatNumber(q(21600000), 3, dotSeparators, 15), "21,600,000.000");
    EXPECT_EQ(formatNumber(q(22118400000), 0, dotSeparators, 15), "22,118,400,000");
    EXPECT_EQ(formatNumber(q(999), 0, dotSeparators), "999");
    // The minus sign is not counted as a digit when grouping, and the decimals are not grouped.
    EXPECT_EQ(formatNumber(q(-1234567, 1000), 3, dotSeparators), "-1,234.567");
    EXPECT_EQ(formatNumber(q(10335938, 1000), 3, commaSeparators), "10.335,938");
}

TEST(NumberForm, multibyte_thousands_separator) {
    // This space takes three bytes in UTF-8, so the separator has to be inserted as a string and
    // not as a single char.
    const Separators narrowSpace{",", "\u202f"};
    EXPECT_EQ(formatNumber(q(1234567), 0, narrowSpace), "1\u202f234\u202f567");
}

TEST(IntegerForm, plain_digits_with_sign_only_when_negative) {
    EXPECT_EQ(formatInteger(Integer(0)), "0");
    EXPECT_EQ(formatInteger(Integer(1600)), "1600");
    EXPECT_EQ(formatInteger(Integer(-17)), "-17");
}

TEST(GeneralForm, shortest_text_up_to_fifteen_digits) {
    EXPECT_EQ(formatGeneral(q(120), dotSeparators), "120");
    EXPECT_EQ(formatGeneral(q(-7), dotSeparators), "-7");
    EXPECT_EQ(formatGeneral(q(1, 2), commaSeparators), "0,5");
    EXPECT_EQ(formatGeneral(q(13017, 100), dotSeparators), "130.17");
    EXPECT_EQ(formatGeneral(q(1, 3), dotSeparators), "0.333333333333333");
    // The fifteenth digit is rounded, not cut, hence the final 7.
    EXPECT_EQ(formatGeneral(q(2, 3), dotSeparators), "0.666666666666667");
}

TEST(Rounding, floor_trunc_and_half_away_act_on_exact_values) {
    EXPECT_EQ(floorOf(q(-1, 2)), -1);
    EXPECT_EQ(truncOf(q(-1, 2)), 0);
    // The fraction is exactly whole, so the floor must not fall to 239999.
    EXPECT_EQ(floorOf(q(240000 * 7, 7)), 240000);
    EXPECT_EQ(roundHalfAway(q(5, 2)), 3);
    EXPECT_EQ(roundHalfAway(q(-5, 2)), -3);
    EXPECT_EQ(floorToDecimals(q(500, 3), 2), q(16666, 100));
    // The cut goes down, not toward zero: -0.005 becomes -0.01.
    EXPECT_EQ(floorToDecimals(q(-1, 200), 2), q(-1, 100));
}

TEST(DecimalText, reads_exact_decimals_in_the_users_locale) {
    EXPECT_EQ(parseDecimal("130.17", dotSeparators), q(13017, 100));
    // Blanks around the number are accepted, and 16,25 is read exactly as 65/4.
    EXPECT_EQ(parseDecimal(" 16,25 ", commaSeparators), q(65, 4));
    EXPECT_EQ(parseDecimal("-2", dotSeparators), q(-2));
    EXPECT_EQ(parseDecimal(".5", dotSeparators), q(1, 2));
    EXPECT_EQ(parseDecimal("0.00", dotSeparators), q(0));
    // Grouped text is refused as well, so a result of formatNumber with thousands separators
    // cannot be read back here. Exponents, a lone sign or point, and trailing letters also give an
    // empty result.
    for (const char* bad : {"", " ", "abc", "1.2.3", "1e5", "1,000.5", "-", ".", "nan", "inf", "12a"})
        EXPECT_FALSE(parseDecimal(bad, dotSeparators).has_value()) << bad;
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/Format.h"

#include <algorithm>

namespace pendrel::calc {
namespace {

// e such that 10^e <= a < 10^(e+1), for a > 0.
long decimalExponent(const Rational& a) {
    // Requires a > 0. From 1 upwards, the exponent is one less than the digit count of the whole
    // part: 1234.5 has four digits there, so 3.
    const Integer whole = floorOf(a);
    if (whole > 0)
        return static_cast<long>(whole.get_str().size()) - 1;
    long e = 0;
    Rational x = a;
    // Below 1, each multiplication by ten lowers the exponent until the value reaches 1: 0.05
    // takes two, giving -2. Zero would loop forever, so callers keep it out.
    while (x < 1) {
        x *= 10;
        --e;
    }
    return e;
}

// A value ready to be written: |value| = digits / 10^decimals.
struct Rounded {
    Integer digits;
    int decimals = 0;
    bool negative = false;
};

Rounded roundForDisplay(const Rational& value, int decimals, int precision) {
    const Rational magnitude = abs(value);
    // The decimal place to round at, which moves left when the significant digits run out first.
    // With 2 decimals and precision 10, 123456789.567 has exponent 8, so it rounds at place 1 and
    // is padded to 123456789.60.
    long at = decimals;
    if (sgn(value) != 0)
        at = std::min<long>(at, precision - 1 - decimalExponent(magnitude));

    Integer digits;
    if (at >= 0) {
        digits = roundHalfAway(magnitude * powerOfTen(static_cast<unsigned>(at))) *
                 powerOfTen(static_cast<unsigned>(decimals - at));
    } else {
        // A negative place rounds left of the decimal point: at precision 10, 123456789012 gives
        // place -2 and becomes 123456789000.
        const Integer scale = powerOfTen(static_cast<unsigned>(-at));
        digits = roundHalfAway(magnitude / scale) * scale * powerOfTen(static_cast<unsigned>(decimals));
    }
    // A value that rounds to zero shows no minus sign.
    return {digits, decimals, sgn(value) < 0 && digits != 0};
}

std::string groupThousands(const std::string& digits, const std::string& separator) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // n - i digits are still to come, so a separator goes in wherever that is a multiple of
        // three. The input must hold digits only; compose adds the minus sign after grouping.
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

std::string compose(const Rounded& r, const Separators& separators, bool grouped) {
    std::string digits = r.digits.get_str();
    const auto decimals = static_cast<std::size_t>(r.decimals);
    // Pads so that at least one digit stands before the decimal separator: digits 5 with 2
    // decimals becomes "005", then "0.05".
    if (digits.size() <= decimals)
        digits.insert(0, decimals + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - decimals);
    if (grouped)
        whole = groupThousands(whole, separators.thousands);

    std::string out = r.negative ? "-" : "";
    out += whole;
    if (decimals > 0) {
        out += separators.decimal;
        out += digits.substr(digits.size() - decimals);
    }
    return out;
}

} // namespace

std::string formatInteger(const Integer& value) {
    return value.get_str();
}

std::string formatFixed(const Rational& value, int decimals, const Separators& separators, int precision) {
    return compose(roundForDisplay(value, decimals, precision), separators, false);
}

std::string formatNumber(const Rational& value, int decimals, const Separators& separators, int precision) {
    return compose(roundForDisplay(value, decimals, precision), separators, true);
}

std::string formatGeneral(const Rational& value, const Separators& separators) {
    constexpr int significantDigits = 15;
    // Whole numbers, zero included, leave here with all their digits, which also keeps zero away
    // from decimalExponent.
    if (value.get_den() == 1)
        return formatInteger(value.get_num());
    const long e = decimalExponent(abs(value));
    Rounded r = roundForDisplay(value, static_cast<int>(std::max<long>(0, significantDigits - 1 - e)),
                                significantDigits);
    // Dropping a trailing zero together with one decimal leaves the value unchanged: 130.17 starts
    // with 12 decimals and ends with 2. Stopping at zero decimals protects the zeros of the whole
    // part.
    while (r.decimals > 0 && mpz_divisible_ui_p(r.digits.get_mpz_t(), 10)) {
        r.digits /= 10;
        --r.decimals;
    }
    return compose(r, separators, false);
}

} // namespace pendrel::calc

// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/Rational.h"

#include "calc/Format.h"

#include <cctype>

namespace pendrel::calc {

// Moves between decimal digits and exact GMP fractions, with no double on the way. Typed text is
// gathered as one run of digits and divided by a power of ten, and cutting to a number of decimals
// multiplies by such a power, floors, and divides by it again. Both take that power from here.
Integer powerOfTen(unsigned exponent) {
    Integer p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, exponent);
    return p;
}

Rational floorToDecimals(const Rational& x, int decimals) {
    // `decimals` must not be negative, as the cast would turn -1 into a huge exponent.
    const Integer scale = powerOfTen(static_cast<unsigned>(decimals));
    Rational cut(floorOf(x * scale), scale);
    cut.canonicalize();
    return cut;
}

std::optional<Rational> parseDecimal(std::string_view text, const Separators& separators) {
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    std::string digits;
    std::size_t fractionDigits = 0;
    bool inFraction = false;
    while (!text.empty()) {
        const char c = text.front();
        if (c >= '0' && c <= '9') {
            digits += c;
            if (inFraction)
                ++fractionDigits;
            text.remove_prefix(1);
        } else if (!inFraction && !separators.decimal.empty() && text.starts_with(separators.decimal)) {
            inFraction = true;
            text.remove_prefix(separators.decimal.size());
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or separator ends up here, while "5." passes as 5.
    if (digits.empty())
        return std::nullopt;

    Rational value(Integer(digits, 10), powerOfTen(static_cast<unsigned>(fractionDigits)));
    // ".50" is 50/100 until reduced, and GMP compares rationals correctly only in lowest terms.
    value.canonicalize();
    return negative ? Rational(-value) : value;
}

} // namespace pendrel::calc

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Rational.h"

#include <string>

namespace pendrel::calc {

// The user's decimal and thousands separators, read once where the program
// meets the desktop and handed to every routine that writes a number. UTF-8, as
// some locales use a character outside ASCII (a narrow no-break space, say).
struct Separators {
    std::string decimal = ".";
    std::string thousands = ",";
};

// Plain decimal digits, "-" only for negative values, no padding, no grouping.
std::string formatInteger(const Integer& value);

// Fixed form: rounded half away from zero at the given decimal, or at the
// precision-th significant digit where that comes first; then exactly that many
// decimals. A value that rounds to zero carries no minus sign. Never switches to
// an exponent.
std::string formatFixed(const Rational& value, int decimals, const Separators& separators,
                        int precision = 10);

// As formatFixed, with the integer digits grouped in threes.
std::string formatNumber(const Rational& value, int decimals, const Separators& separators,
                         int precision = 10);

// The shortest decimal text of at most 15 significant digits: "120", "0.5", "130.17".
std::string formatGeneral(const Rational& value, const Separators& separators);

} // namespace pendrel::calc

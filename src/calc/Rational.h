// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gmpxx.h>

#include <optional>
#include <string_view>

namespace pendrel::calc {

// Every figure Pendrel shows is an exact fraction of its inputs, so all of the
// arithmetic behind a text runs on GMP rationals. A double enters only where a
// result is defined through one (the pitch pages' power function), and then its
// exact binary value is taken.
using Rational = mpq_class;
using Integer = mpz_class;

struct Separators;

inline Rational ratio(long numerator, long denominator) {
    Rational r(numerator, denominator);
    r.canonicalize();
    return r;
}

// The exact value of a double (every finite double is a dyadic fraction).
inline Rational exactly(double value) {
    return Rational(value);
}

// Largest whole number not above x.
inline Integer floorOf(const Rational& x) {
    Integer q;
    mpz_fdiv_q(q.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
    return q;
}

// Whole part, towards zero.
inline Integer truncOf(const Rational& x) {
    Integer q;
    mpz_tdiv_q(q.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
    return q;
}

// Nearest whole number, a value exactly halfway going away from zero.
inline Integer roundHalfAway(const Rational& x) {
    const Rational half(1, 2);
    return sgn(x) < 0 ? Integer(-floorOf(-x + half)) : floorOf(x + half);
}

// x cut down (floored, never rounded up) to the given number of decimals, as an
// exact value: 166.666... becomes exactly 166.66, and -0.005 becomes -0.01.
Rational floorToDecimals(const Rational& x, int decimals);

// 10 to a whole, non-negative power.
Integer powerOfTen(unsigned exponent);

// Reads a plain decimal number such as "130.17", "-2" or ".5", using the given
// decimal separator, as its exact value. Spaces around the number are allowed;
// thousands separators, exponents and anything else are not.
std::optional<Rational> parseDecimal(std::string_view text, const Separators& separators);

} // namespace pendrel::calc

// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the CM-Time solver with arbitrary tempo and bar texts, targets, beat
// types and spin positions, and aborts on anything the page could not show:
// a crash, a hang, a text that is not a plain number, an exponent, "nan" or
// "inf", or a spin position that disagrees with the text beside it.
#include "calc/CmTime.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace pendrel::calc;

namespace {

// Texts longer than this are cut before they reach the solver: the page's own
// texts are a few digits long, and a cap keeps every input fast.
constexpr std::size_t maxText = 64;

[[noreturn]] void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "cmtime_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

void checkNoForeignForm(std::string_view text) {
    for (const char* bad : {"nan", "inf", "NaN", "INF", "e+", "e-", "E+", "E-", "e", "E"})
        if (text.find(bad) != std::string_view::npos)
            fail("exponent or non-number in result", text);
}

bool isDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    // No leading zeros: "0" alone is fine.
    return s.size() == 1 || s.front() != '0';
}

void checkInteger(const Integer& value) {
    const std::string text = value.get_str();
    checkNoForeignForm(text);
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-')
        digits.remove_prefix(1);
    if (!isDigits(digits) || text == "-0")
        fail("malformed whole number", text);
}

// "-"? digits, the decimal separator, exactly two digits; read back exactly.
Rational checkTwoDecimals(const std::string& text, const Separators& seps) {
    checkNoForeignForm(text);
    std::string_view rest = text;
    if (!rest.empty() && rest.front() == '-')
        rest.remove_prefix(1);
    const auto sep = rest.find(seps.decimal);
    if (sep == std::string_view::npos || !isDigits(rest.substr(0, sep)))
        fail("malformed two-decimal text", text);
    const auto decimals = rest.substr(sep + seps.decimal.size());
    if (decimals.size() != 2 || decimals[0] < '0' || decimals[0] > '9' || decimals[1] < '0' ||
        decimals[1] > '9')
        fail("not exactly two decimals", text);
    const auto value = parseDecimal(text, seps);
    if (!value)
        fail("two-decimal text does not read back", text);
    if (text.front() == '-' && sgn(*value) == 0)
        fail("negative zero", text);
    return *value;
}

// The spin position is the value truncated or floored, the text the value
// rounded to hundredths: they never lie a whole unit or more apart.
void checkPositionBesideText(const Integer& position, const Rational& shown, const std::string& text) {
    const Rational gap = abs(shown - Rational(position));
    if (gap > ratio(201, 200))
        fail("spin position and text disagree", text);
}

CmTimeResult solveAndCheck(const CmTimeInputs& in, const Separators& seps) {
    const CmTimeResult result = calcCmTime(in, seps);
    if (const auto* t = std::get_if<CmTempoSolved>(&result)) {
        checkInteger(t->position);
        checkPositionBesideText(t->position, checkTwoDecimals(t->text, seps), t->text);
    } else if (const auto* m = std::get_if<CmMeasureSolved>(&result)) {
        checkInteger(m->position);
        checkPositionBesideText(m->position, checkTwoDecimals(m->text, seps), m->text);
    } else if (const auto* time = std::get_if<CmTimeSolved>(&result)) {
        for (const Integer* v : {&time->minutes, &time->seconds, &time->frames, &time->bits})
            checkInteger(*v);
        if (time->minutes < 0 || time->seconds < 0 || time->seconds > 59 || time->frames < 0 ||
            time->frames > 29 || time->bits < 0 || time->bits > 79)
            fail("time field out of its range", time->minutes.get_str());
    } else if (const auto* message = std::get_if<CmTimeMessage>(&result)) {
        if (message->text != playingTimeNoValue || in.target != 0)
            fail("unexpected message", message->text);
    }
    return result;
}

int16_t readInt16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

} // namespace

// Every run frees many small blocks (GMP's limbs, the texts), which
// AddressSanitizer holds back to catch a late use. It caps what it holds by the
// blocks' own bytes, 256 MB by default, yet with its header, red zone and
// shadow a block of a few bytes costs it several times its size: full, that
// quarantine took over 600 MB, which libFuzzer gives back only once the peak
// passes half of -rss_limit_mb. A quarter of it still holds the blocks of many
// thousand runs, far more than a use after free within one run needs.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=64";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    constexpr std::size_t headerBytes = 11;
    if (size < headerBytes)
        return 0;

    CmTimeInputs in;
    in.target = data[0] % 5 - 1;    // -1..3: the three targets and two that do nothing
    in.beatType = data[1] % 11 - 1; // -1..9: the spin range 2..8 and beyond
    in.minutes = readInt16(data + 2);
    in.seconds = readInt16(data + 4);
    in.frames = readInt16(data + 6);
    in.bits = readInt16(data + 8);
    const Separators seps = (data[10] & 1) ? Separators{",", "."} : Separators{".", ","};

    // The rest is "tempo text\nbar text".
    const std::string_view rest(reinterpret_cast<const char*>(data + headerBytes), size - headerBytes);
    const auto newline = rest.find('\n');
    const std::string tempoText(rest.substr(0, std::min(newline, maxText)));
    const std::string measureText(newline == std::string_view::npos ? std::string_view{}
                                                                    : rest.substr(newline + 1, maxText));
    in.tempoText = tempoText;
    in.measureText = measureText;

    const CmTimeResult first = solveAndCheck(in, seps);

    // The page's next press reads the texts this one wrote.
    CmTimeInputs next = in;
    if (const auto* t = std::get_if<CmTempoSolved>(&first)) {
        next.target = 2;
        next.tempoText = t->text;
        solveAndCheck(next, seps);
    } else if (const auto* m = std::get_if<CmMeasureSolved>(&first)) {
        next.target = 0;
        next.measureText = m->text;
        solveAndCheck(next, seps);
    }
    return 0;
}

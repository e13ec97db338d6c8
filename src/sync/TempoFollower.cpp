// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/TempoFollower.h"

#include "sync/MasterFigures.h"

#include <cmath>
#include <cstdio>

namespace pendrel::sync {

namespace {
// Tempos arrive as binary doubles: 120.8 - 120 is 0.79999..., which is meant as 0.8.
constexpr double slack = 1e-9;
} // namespace

TempoFollower::Shown TempoFollower::round(double exact) {
    const double rounded = std::floor(exact + 0.5);
    // The limits are tested on the rounded double, before the cast to int: 240.4 rounds to 240 and
    // is not clamped, 240.5 rounds to 241 and is.
    if (rounded < lowest)
        return {.bpm = lowest, .clamped = true};
    if (rounded > highest)
        return {.bpm = highest, .clamped = true};
    return {.bpm = static_cast<int>(rounded), .clamped = false};
}

std::string TempoFollower::describe(double exact) {
    // A huge finite double prints over 300 digits; snprintf cuts it to fit.
    char figure[64];
    // glibc writes a NaN with its sign bit as "-nan"; a NaN is a NaN.
    std::snprintf(figure, sizeof figure, "%.2f bpm", std::isnan(exact) ? std::fabs(exact) : exact);
    if (!usableTempo(exact))
        return std::string("no usable tempo (") + figure + ")";
    const Shown shown = round(exact);
    if (!shown.clamped)
        return figure;
    return std::string(figure) + " (beyond the pages' " + std::to_string(lowest) + " to " +
           std::to_string(highest) + ": shown as " + std::to_string(shown.bpm) + ")";
}

std::optional<TempoFollower::Shown> TempoFollower::update(double exact, std::int64_t nowMs) {
    if (!usableTempo(exact))
        return std::nullopt;
    if (m_shown && std::fabs(exact - *m_shown) < hold - slack)
        return std::nullopt;
    const Shown next = round(exact);
    // Beyond the limits a tempo can pass the hold yet round to the figure shown: with 240 shown,
    // 300 gives 240 again. A change refused for time is not kept; a later reading must bring it.
    if (m_shown && (next.bpm == *m_shown || nowMs - m_changedAt < steadyMs))
        return std::nullopt;
    m_shown = next.bpm;
    // accept() leaves this time alone, so the wait after it still runs from the last change given
    // here.
    m_changedAt = nowMs;
    return next;
}

} // namespace pendrel::sync

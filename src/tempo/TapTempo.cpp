// SPDX-License-Identifier: GPL-3.0-or-later
#include "tempo/TapTempo.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pendrel::tempo {

std::optional<TappedTempo> fitTapTempo(std::span<const double> times) {
    if (times.size() > maxTapsInFit)
        times = times.last(maxTapsInFit);
    const std::size_t n = times.size();
    if (n < 2)
        return std::nullopt;
    // Tap i at t_i = a + b * i: b, the beat, is cov(i, t) / var(i). Times are taken from the first, so
    // that seconds since boot lose no digits to the squares.
    const double meanIndex = double(n - 1) / 2.0;
    double meanTime = 0.0;
    for (const double t : times)
        meanTime += t - times.front();
    meanTime /= double(n);
    double covariance = 0.0;
    double variance = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double di = double(i) - meanIndex;
        covariance += di * (times[i] - times.front() - meanTime);
        variance += di * di;
    }
    const double beat = covariance / variance;
    // Times that go forward give a beat above zero; anything else is no tempo.
    if (!(beat > 0.0) || !std::isfinite(beat))
        return std::nullopt;
    return TappedTempo{.bpm = 60.0 / beat, .taps = int(n)};
}

std::optional<TappedTempo> averageTapTempo(std::span<const double> times) {
    if (times.size() > maxTapsInFit)
        times = times.last(maxTapsInFit);
    if (times.size() < 2)
        return std::nullopt;
    const double beat = (times.back() - times.front()) / double(times.size() - 1);
    if (!(beat > 0.0) || !std::isfinite(beat))
        return std::nullopt;
    return TappedTempo{.bpm = 60.0 / beat, .taps = int(times.size())};
}

int shownTappedTempo(double bpm) {
    if (!std::isfinite(bpm))
        return fastestTappedTempo;
    const double rounded = std::floor(bpm + 0.5);
    return int(std::clamp(rounded, double(slowestTappedTempo), double(fastestTappedTempo)));
}

std::string describeTappedTempo(const TappedTempo& tapped) {
    // Always with a point, whatever the locale: the same text as the JACK note beside it.
    std::array<char, 32> figure{};
    const auto end =
        std::to_chars(figure.data(), figure.data() + figure.size(), tapped.bpm, std::chars_format::fixed, 2)
            .ptr;
    return "Tapped: " + std::string(figure.data(), end) + " bpm from " + std::to_string(tapped.taps) +
           " taps";
}

bool TapSeries::tap(double seconds) {
    if (!std::isfinite(seconds))
        return false;
    if (m_count > 0) {
        const double gap = seconds - m_times[m_count - 1];
        if (!(gap > 0.0))
            return false;
        const auto current = estimate();
        const bool pause = gap > tapPauseSeconds || (current && gap > 2.0 * 60.0 / current->bpm);
        if (pause)
            m_count = 0;
    }
    if (m_count == m_times.size()) {
        std::shift_left(m_times.begin(), m_times.end(), 1);
        --m_count;
    }
    m_times[m_count++] = seconds;
    return true;
}

std::optional<TappedTempo> TapSeries::estimate() const {
    return fitTapTempo(std::span<const double>(m_times.data(), m_count));
}

std::optional<double> TapSeries::lastTap() const {
    if (m_count == 0)
        return std::nullopt;
    return m_times[m_count - 1];
}

} // namespace pendrel::tempo

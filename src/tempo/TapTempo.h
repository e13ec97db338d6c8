// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace pendrel::tempo {

// A tempo found from taps: the exact figure and how many taps it rests on.
struct TappedTempo {
    double bpm = 0.0;
    int taps = 0;
};

// The most taps one estimate rests on: enough to smooth a player's timing, few enough that a tempo the
// band drifts to is followed within a few bars.
constexpr std::size_t maxTapsInFit = 16;
// A gap longer than this, or than twice the current estimate's beat, starts a new series.
constexpr double tapPauseSeconds = 2.0;
// The range the pages show a tapped tempo in.
constexpr int slowestTappedTempo = 30;
constexpr int fastestTappedTempo = 240;

// The tempo of a series of tap times in seconds, oldest first, each later than the one before: the slope
// of the least-squares line through (tap number, time), so every tap counts, not only the first and the
// last as when intervals are averaged. Only the last maxTapsInFit taps are used. Nothing for fewer than
// two taps.
std::optional<TappedTempo> fitTapTempo(std::span<const double> times);

// The mean of the intervals, (last - first) / (taps - 1): what most tap buttons show, kept for
// comparison. Nothing for fewer than two taps.
std::optional<TappedTempo> averageTapTempo(std::span<const double> times);

// The whole tempo the pages show for a tapped one: rounded half up, held within 30 to 240.
int shownTappedTempo(double bpm);

// "Tapped: 97.31 bpm from 8 taps", as the tempo headers' tool tips and pendrel-calc say it.
std::string describeTappedTempo(const TappedTempo& tapped);

// The taps of the current series, as they come. A tap that is not later than the one before (a clock
// that went back, or an event given twice) is ignored; a pause starts a new series with the tap after
// it. Holds at most maxTapsInFit taps, so it never allocates.
class TapSeries {
public:
    // Adds a tap at `seconds` on any clock that only moves forward. Returns whether it was taken.
    bool tap(double seconds);
    // The estimate from the series as it stands: nothing before its second tap.
    std::optional<TappedTempo> estimate() const;
    // How many taps the series holds, up to maxTapsInFit.
    std::size_t size() const { return m_count; }
    // The time of the last tap taken.
    std::optional<double> lastTap() const;
    void clear() { m_count = 0; }

private:
    std::array<double, maxTapsInFit> m_times{}; // oldest first
    std::size_t m_count = 0;
};

} // namespace pendrel::tempo

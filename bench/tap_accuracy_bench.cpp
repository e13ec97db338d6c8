// SPDX-License-Identifier: GPL-3.0-or-later
// How exactly a tapped tempo comes out, against averaging the intervals, on the same taps: a player at a
// steady tempo whose taps are off by normally distributed errors of 15 ms, from a fixed seed, over
// 10,000 series. The counters give, for each tempo and number of taps:
//   fit_exact_pct / avg_exact_pct   how often the tempo shown (rounded half up) is the one played;
//   fit_sd_bpm / avg_sd_bpm         the spread (standard deviation) of the error of the exact figure;
//   fit_closer_pct                  how often, trial by trial, the fit is nearer the tempo played.
// The time per iteration is that of 10,000 series through the estimator.
#include "tempo/TapTempo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int trials = 10'000;
constexpr double playerErrorSeconds = 0.015;

void tappedAgainstAveraged(benchmark::State& state) {
    const double bpm = double(state.range(0));
    const int taps = int(state.range(1));
    const int played = int(std::lround(bpm));
    int fitExact = 0, avgExact = 0, fitCloser = 0;
    double fitSquares = 0.0, avgSquares = 0.0;
    std::vector<double> times(std::size_t(taps), 0.0);
    for (auto _ : state) {
        std::mt19937_64 random(97);
        std::normal_distribution<double> error(0.0, playerErrorSeconds);
        fitExact = avgExact = fitCloser = 0;
        fitSquares = avgSquares = 0.0;
        for (int trial = 0; trial < trials; ++trial) {
            pendrel::tempo::TapSeries series;
            for (int i = 0; i < taps; ++i) {
                times[std::size_t(i)] = 50.0 + i * 60.0 / bpm + error(random);
                series.tap(times[std::size_t(i)]);
            }
            const auto fit = series.estimate();
            const auto avg = pendrel::tempo::averageTapTempo(times);
            if (!fit || !avg)
                continue;
            const double fitError = fit->bpm - bpm;
            const double avgError = avg->bpm - bpm;
            fitExact += pendrel::tempo::shownTappedTempo(fit->bpm) == played;
            avgExact += pendrel::tempo::shownTappedTempo(avg->bpm) == played;
            fitCloser += std::abs(fitError) <= std::abs(avgError);
            fitSquares += fitError * fitError;
            avgSquares += avgError * avgError;
        }
        benchmark::DoNotOptimize(fitSquares);
    }
    state.counters["fit_exact_pct"] = 100.0 * fitExact / trials;
    state.counters["avg_exact_pct"] = 100.0 * avgExact / trials;
    state.counters["fit_sd_bpm"] = std::sqrt(fitSquares / trials);
    state.counters["avg_sd_bpm"] = std::sqrt(avgSquares / trials);
    state.counters["fit_closer_pct"] = 100.0 * fitCloser / trials;
}
BENCHMARK(tappedAgainstAveraged)
    ->ArgNames({"bpm", "taps"})
    ->ArgsProduct({{60, 97, 120, 180}, {4, 8, 12, 16}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

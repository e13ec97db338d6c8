// SPDX-License-Identifier: GPL-3.0-or-later
// How long hearing a tempo takes: a minute of a rendered groove through the estimator (a whole file's
// figure) and through the listener (live, a fresh look four times a second), at 44.1 and 48 kHz. The
// CPU time per iteration is the CPU time per minute of audio; the counter audio_seconds_per_second says how
// many times faster than the music plays it is heard. Decoding is not counted.
#include "Grooves.h"
#include "hear/TempoEstimate.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr double minute = 60.0;
constexpr std::size_t block = 4096;

std::vector<float> aMinuteAt(int rate) {
    return pendrel::hear::test::renderGroove({.bpm = 97.31, .seconds = minute, .rate = rate});
}

template <typename Hearer, typename Read> void hearAMinute(benchmark::State& state, Read read) {
    const int rate = int(state.range(0));
    const std::vector<float> audio = aMinuteAt(rate);
    for (auto _ : state) {
        Hearer hearer(rate);
        for (std::size_t at = 0; at < audio.size(); at += block)
            hearer.add(audio.data() + at, std::min(block, audio.size() - at));
        benchmark::DoNotOptimize(read(hearer));
    }
    state.counters["audio_seconds_per_second"] =
        benchmark::Counter(minute * double(state.iterations()), benchmark::Counter::kIsRate);
}

void estimatorPerMinute(benchmark::State& state) {
    hearAMinute<pendrel::hear::TempoEstimator>(state, [](const auto& e) { return e.estimate().bpm; });
}

void listenerPerMinute(benchmark::State& state) {
    hearAMinute<pendrel::hear::TempoListener>(state, [](const auto& l) { return l.current().bpm; });
}

} // namespace

BENCHMARK(estimatorPerMinute)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(listenerPerMinute)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// SPDX-License-Identifier: GPL-3.0-or-later
// What following JACK costs: one followed tempo change on the GUI thread, through the real window, and
// the click's and MIDI clock's share of a JACK cycle (256 frames at 48 kHz, 5.33 ms).
#include "app/CalcForm.h"
#include "app/JackSync.h"
#include "sync/BeatClock.h"
#include "sync/TempoFollower.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

namespace {

// A reading that crosses the hold, turned into a whole tempo and fanned out to every page.
void followedTempoChangeOnTheGuiThread(benchmark::State& state) {
    pendrel::TCalcForm form(pendrel::calc::Separators{});
    auto* jack = form.findChild<pendrel::JackSync*>();
    pendrel::sync::TempoFollower follower;
    double exact = 97.3;
    std::int64_t ms = 0;
    for (auto _ : state) {
        exact = exact == 97.3 ? 133.5 : 97.3;
        ms += 1000; // past the steady time, so that every reading is a change
        if (const auto shown = follower.update(exact, ms))
            emit jack->tempoFollowed(shown->bpm);
    }
}
BENCHMARK(followedTempoChangeOnTheGuiThread)->Unit(benchmark::kMicrosecond);

void noMidi(void*, std::uint32_t, std::uint8_t) {}

// One 256-frame cycle of the JACK client's beat work at 97.3 bpm, click sounding and clock running,
// over a long stretch of transport so that cycles with and without a beat are all counted.
void clickProcessPer256FrameCycle(benchmark::State& state) {
    pendrel::sync::BeatClock clock;
    clock.setClick(std::vector<float>(2400, 0.5f));
    const pendrel::tempo::BeatSnapshot beat{.timeline = pendrel::tempo::BeatTimeline::whole(97, 0),
                                            .source = pendrel::tempo::BeatSource::JackTransport,
                                            .running = true,
                                            .clickOnJack = true};
    std::vector<float> audio(256);
    std::uint32_t frame = 0;
    for (auto _ : state) {
        const double beats = frame * 97.3 / (60.0 * 48000);
        const pendrel::sync::TransportCycle cycle{
            .rolling = true, .bbt = true, .frame = frame, .bpm = 97.3, .beats = beats};
        clock.process(256, 48000, cycle, beat, audio.data(), {.context = nullptr, .write = &noMidi});
        benchmark::DoNotOptimize(audio.data());
        frame += 256;
    }
    // Seconds per cycle over the period, in percent.
    state.counters["percent_of_period"] =
        benchmark::Counter((256.0 / 48000.0) / 100.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(clickProcessPer256FrameCycle)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) {
    return pendrel::bench::runBenchmarks<QApplication>(argc, argv);
}

// The dearest 64-frame cycle (1.33 ms at 48 kHz) while a master publishes a bad figure: every cycle
// takes the figure at a fresh starting point (a relocate, after a grid from good figures), which is
// where the old clock computed the most from it. A wall-clock maximum over millions of cycles on a
// shared machine measures the scheduler, so each iteration is such a cycle and the counter is their
// time in percent of the period; it must stay under 5.
struct BadFigure {
    const char* name;
    double bpm;
    std::optional<double> beats = {}; // none: the right count
    bool judgedByTheLink = false;
};
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();
const BadFigure badFigures[] = {
    {"tempo_infinite", infinite},
    {"tempo_1e12", 1e12},
    {"tempo_1e10", 1e10},
    {"tempo_1e6", 1e6},
    {"tempo_nan", notANumber},
    {"beats_nan", 120, notANumber},
    {"beats_1e30", 120, 1e30},
    {"beats_infinite", 120, infinite},
    {"judged_bad_by_the_link", 0, 0.0, true},
    {"fastest_good_tempo_999", 999},
};

void freshStartOnBadFigures(benchmark::State& state) {
    const BadFigure& bad = badFigures[state.range(0)];
    state.SetLabel(bad.name);
    pendrel::sync::BeatClock clock;
    clock.setClick(std::vector<float>(2400, 0.5f));
    // Bad figures at a fresh start count as no master: the owner's beats play, placed by host times.
    const pendrel::tempo::BeatSnapshot beat{.timeline =
                                                pendrel::tempo::BeatTimeline::whole(97, 1'000'000'000),
                                            .source = pendrel::tempo::BeatSource::JackTransport,
                                            .running = true,
                                            .clickOnJack = true};
    const auto host = [](std::uint32_t at) {
        const std::int64_t startNs = 1'000'000'000 + std::int64_t(at) * 1'000'000 / 48;
        return pendrel::sync::HostCycle{.startNs = startNs, .endNs = startNs + 64'000'000 / 48};
    };
    std::vector<float> audio(64);
    constexpr std::uint32_t frames = 64;
    std::uint32_t frame = 0;
    auto cycleAt = [&](std::uint32_t at, bool spoilt) {
        pendrel::sync::TransportCycle cycle{
            .rolling = true, .bbt = true, .frame = at, .bpm = 120, .beats = at * 120 / (60.0 * 48000)};
        if (spoilt) {
            cycle.bpm = bad.bpm;
            if (bad.beats)
                cycle.beats = *bad.beats;
            if (bad.judgedByTheLink) {
                cycle.bbt = false;
                cycle.badFigures = true;
            }
        }
        return cycle;
    };
    for (; frame < 48000; frame += frames) // a grid from good figures first
        clock.process(frames, 48000, cycleAt(frame, false), beat, audio.data(), {.write = &noMidi},
                      host(frame));
    for (auto _ : state) {
        frame += 480000; // a relocate: a fresh starting point for the figure
        clock.process(frames, 48000, cycleAt(frame, true), beat, audio.data(), {.write = &noMidi},
                      host(frame));
        benchmark::DoNotOptimize(audio.data());
    }
    state.counters["percent_of_period"] =
        benchmark::Counter((frames / 48000.0) / 100.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(freshStartOnBadFigures)->DenseRange(0, std::size(badFigures) - 1)->Unit(benchmark::kNanosecond);

// SPDX-License-Identifier: GPL-3.0-or-later
// What the click player costs: process CPU time per second of wall time with the player open and
// silent (the metronome idle or stopped, as it is for most of a session) and with it clicking at
// 240 bpm. The player runs on the default sound server; with none the device benchmarks report an
// error and the scheduler's own cost is still measured.
#include "audio/BeatScheduler.h"
#include "audio/ClickPlayer.h"
#include "audio/ClickSound.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>

using pendrel::audio::BeatScheduler;
using pendrel::audio::ClickPlayer;

namespace {

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The benchmark runs from wherever make bench is started; the source tree's click is the fallback.
QString clickPath() {
    const QString besideSources = QString::fromStdString(
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "res" / "click.wav").string());
    return QFileInfo::exists(QStringLiteral("click.wav")) ? QStringLiteral("click.wav") : besideSources;
}

void playerCpu(benchmark::State& state, bool sounding) {
    ClickPlayer player;
    if (!player.open(clickPath())) {
        state.SkipWithError(qPrintable(player.errorString()));
        return;
    }
    qint64 clicks = 0;
    QObject::connect(&player, &ClickPlayer::clickAudible, &player, [&clicks](qint64) { ++clicks; });
    // A sound server may take a moment to start pulling a new stream (a null sink without listeners can
    // take a second); measure only once one click has been heard, so the stream is known to flow.
    player.setTempo(240);
    player.restartBeat();
    player.setSounding(true);
    {
        QEventLoop warmUp;
        QObject::connect(&player, &ClickPlayer::clickAudible, &warmUp, &QEventLoop::quit);
        QTimer::singleShot(10000, &warmUp, &QEventLoop::quit);
        warmUp.exec();
    }
    if (clicks == 0) {
        state.SkipWithError("the output device never started playing");
        return;
    }
    clicks = 0;
    // Stopped: the stream is closed and nothing should run.
    player.setSounding(sounding);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        QEventLoop loop;
        QTimer::singleShot(4000, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        cpu += processCpuSeconds() - cpuBefore;
        wall += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["cpu_pct_of_core"] = 100.0 * cpu / wall;
    state.counters["clicks_per_s"] = double(clicks) / wall;
    state.counters["underruns"] = double(player.underrunCount());
    state.counters["streaming"] = player.isStreaming() ? 1 : 0;
}

void BM_ClickPlayerIdle(benchmark::State& state) {
    playerCpu(state, false);
}
void BM_ClickPlayerRunning240bpm(benchmark::State& state) {
    playerCpu(state, true);
}
BENCHMARK(BM_ClickPlayerIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickPlayerRunning240bpm)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Rendering alone, in the 10 ms pieces the player feeds, for a sense of the floor under the above.
void BM_SchedulerRender10ms(benchmark::State& state) {
    BeatScheduler scheduler(48000, 2, std::vector<std::int16_t>(2 * 1200, 1000));
    scheduler.setTempo(240);
    scheduler.setSounding(state.range(0) != 0);
    std::vector<std::int16_t> buffer(2 * 480);
    for (auto _ : state) {
        scheduler.render(buffer.data(), 480);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * 480);
}
BENCHMARK(BM_SchedulerRender10ms)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

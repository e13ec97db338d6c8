// SPDX-License-Identifier: GPL-3.0-or-later
// What the click player costs: process CPU time per second of wall time with the player open and
// silent (the metronome idle or stopped, as it is for most of a session) and with it clicking at
// 240 bpm. The player runs on the default sound server; with none the device benchmarks report an
// error and the scheduler's own cost is still measured.
#include "audio/BeatScheduler.h"
#include "audio/ClickPlayer.h"
#include "audio/ClickSound.h"
#include "tempo/BeatOwner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

using pendrel::audio::BeatScheduler;
using pendrel::audio::ClickPlayer;

namespace {

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// CPU time of the sound server, when run-benchmarks.sh names its process: what the player's stream
// costs the server, beside what it costs this process. Negative when unknown.
double serverCpuSeconds() {
    const char* pid = std::getenv("PENDREL_BENCH_SERVER_PID");
    if (!pid)
        return -1;
    std::ifstream stat(std::string("/proc/") + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th, stime the 15th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return text.empty() ? -1 : ticks / double(sysconf(_SC_CLK_TCK));
}

// Process and server CPU over `ms` of the event loop, as percentages of one core.
struct CpuShare {
    double own = 0;
    double server = -1;
    double wall = 0;
};
CpuShare measureCpu(int ms) {
    const double cpuBefore = processCpuSeconds();
    const double serverBefore = serverCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    CpuShare share;
    share.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    share.own = 100.0 * (processCpuSeconds() - cpuBefore) / share.wall;
    if (serverBefore >= 0)
        share.server = 100.0 * (serverCpuSeconds() - serverBefore) / share.wall;
    return share;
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
    pendrel::tempo::BeatOwner beat(240);
    beat.addListener([&player](const pendrel::tempo::BeatSnapshot& s) { player.follow(s); });
    beat.propose(pendrel::tempo::BeatProposal::start(true));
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
    // Stopped: the one stream is corked and nothing should run, here or in the server.
    if (!sounding)
        beat.propose(pendrel::tempo::BeatProposal::stop());
    {
        QEventLoop fade; // the fade-out after Stop, then the cork
        QTimer::singleShot(200, &fade, &QEventLoop::quit);
        fade.exec();
    }
    CpuShare total;
    for (auto _ : state) {
        const CpuShare share = measureCpu(4000);
        total.own += share.own * share.wall;
        total.server = share.server < 0 ? -1 : std::max(0.0, total.server) + share.server * share.wall;
        total.wall += share.wall;
        state.SetIterationTime(share.wall);
    }
    state.counters["cpu_pct_of_core"] = total.own / total.wall;
    if (total.server >= 0)
        state.counters["server_cpu_pct_of_core"] = total.server / total.wall;
    state.counters["clicks_per_s"] = double(clicks) / total.wall;
    state.counters["underruns"] = double(player.underrunCount());
    state.counters["streaming"] = player.isStreaming() ? 1 : 0;
}

void BM_ClickPlayerIdle(benchmark::State& state) {
    playerCpu(state, false);
}
void BM_ClickPlayerRunning240bpm(benchmark::State& state) {
    playerCpu(state, true);
}
// The server's share with no player at all, to set the two above against.
void BM_ServerAlone(benchmark::State& state) {
    CpuShare total;
    for (auto _ : state) {
        const CpuShare share = measureCpu(4000);
        total.server = share.server;
        total.wall = share.wall;
        state.SetIterationTime(share.wall);
    }
    if (total.server < 0)
        state.SkipWithError("PENDREL_BENCH_SERVER_PID is not set: run through run-benchmarks.sh");
    else
        state.counters["server_cpu_pct_of_core"] = total.server;
}
BENCHMARK(BM_ServerAlone)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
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

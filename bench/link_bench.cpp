// SPDX-License-Identifier: GPL-3.0-or-later
// The window in a Link session with one other peer (a process of its own): the share of a core the
// window's process takes while idle with Link on and the metronome stopped, and how long a tempo the peer
// proposes takes to reach every page. Link is enabled, so this runs only inside a private network with
// only loopback, which it enters by itself (scripts/run-benchmarks.sh also starts it in one).
#include "QtBenchmarkMain.h"

#include "../tests/link/PrivateNetwork.h"

#include "app/CalcForm.h"
#include "calc/Format.h"
#include "link/LinkSession.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The other peer: this program again, as `--peer BPM`, reading tempos to propose from its stdin.
struct Peer {
    pid_t pid = -1;
    FILE* input = nullptr;
    explicit Peer(const char* self) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        char peerFlag[] = "--peer";
        char* argv[] = {const_cast<char*>(self), peerFlag, nullptr};
        posix_spawn(&pid, self, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        input = fdopen(fds[1], "w");
    }
    void propose(double bpm) {
        std::fprintf(input, "%f\n", bpm);
        std::fflush(input);
    }
    ~Peer() {
        if (input)
            std::fclose(input);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
};

int runPeer() {
    pendrel::link::LinkSession session(97.3);
    session.enable(true);
    double bpm = 0;
    while (std::scanf("%lf", &bpm) == 1)
        session.propose(bpm);
    return 0;
}

const char* selfPath = nullptr;

void linkOnIdleAndTempoReach(benchmark::State& state) {
    Peer peer(selfPath);
    wait(700); // the peer's session is the one the window joins
    pendrel::TCalcForm form(pendrel::calc::Separators{});
    form.show();
    form.findChild<QAction*>(QStringLiteral("Link1"))->trigger();
    auto* tempo = form.findChild<QLineEdit*>(QStringLiteral("Tempo1"));
    for (int i = 0; i < 100 && tempo->text() != QStringLiteral("97"); ++i)
        wait(20);
    if (tempo->text() != QStringLiteral("97"))
        state.SkipWithError("the window did not join the peer's session");
    wait(1000);
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        wait(5000);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        state.counters["idle_cpu_percent_of_a_core"] = 100.0 * (processCpuSeconds() - cpuBefore) / wall;

        // A tempo the peer proposes, until every page shows it: the worst of ten.
        double worstMs = 0;
        for (int k = 0; k < 10; ++k) {
            const int bpm = 100 + 7 * k;
            const auto proposed = std::chrono::steady_clock::now();
            peer.propose(bpm);
            while (tempo->text() != QString::number(bpm) &&
                   std::chrono::steady_clock::now() - proposed < std::chrono::seconds(2))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - proposed)
                                            .count());
            wait(300);
        }
        state.counters["tempo_reach_worst_ms"] = worstMs;
    }
}
BENCHMARK(linkOnIdleAndTempoReach)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--peer") == 0)
        return runPeer();
    // Link is enabled here: this program runs itself under `unshare --net --map-root-user` first, in a
    // network of its own with only loopback, unless it is in one already.
    const bool inPrivateNetwork = pendrel::testing::enterPrivateNetwork(argv);
    std::string others;
    if (!inPrivateNetwork || !pendrel::testing::onlyLoopback(&others)) {
        std::fprintf(stderr, "%s; interfaces here: %s\n", pendrel::testing::refusal(), others.c_str());
        return 1;
    }
    selfPath = argv[0];
    return pendrel::bench::runBenchmarks<QApplication>(argc, argv);
}

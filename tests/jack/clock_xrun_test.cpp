// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI clock across an xrun: timeline_driver plays the metronome (the sound server's click and
// JACK's MIDI clock, as the window does) on a jackd of the test's own, run as a user's server is
// (dummy backend, 48 kHz, 256-frame cycles, real-time, asynchronous), and the test's capture client
// records every clock with its frame and host time. Three seconds after Start the driver's whole process
// is stopped for 100 ms (SIGSTOP, then SIGCONT): the server goes on without it, and its first cycle
// after SIGCONT comes 100 ms after the one before, an xrun.
//
// Clock i from Start is due at Start's host time plus i clocks of the tempo, as JACK's own clock
// estimate has it (the driver places the clocks, and the capture dates them, through the same one). A
// receiver counts the clocks, so none may be missing or doubled: each clock must lie within 1 ms of its
// own due time, except those due in cycles the driver missed (an xrun: the stop, or one its process was
// late for), which must come late, in the first cycle after them. A lost clock puts every later one a
// whole clock (20.8 ms at 120 bpm) off its due time, a doubled one a whole clock early; and every clock
// due from the first cycle after the stop on is back on its due time.
//
// The capture (run above the other clients, below the server) follows the driver in the graph: it
// misses the cycles the driver misses, and knows them by its own frames. When it ran late itself it sees
// the next cycle's frame twice, and its first run there read the cycle before: that run is dated back.
#include "JackCapture.h"
#include "JackProcesses.h"
#include "PipeWireGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace pendrel::testing;

namespace {

constexpr std::int64_t cycleFrames = 256;
constexpr std::int64_t onTimeNs = 1'000'000;
constexpr int stopMs = 100;
constexpr int takeSeconds = 8;

std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Take {
    std::vector<Event> events;
    std::vector<CycleGap> gaps;
    std::int64_t stopNs = 0;
    std::int64_t contNs = 0;
};

// One take on a server of its own: Start, the stop 3 s later, the driver's end.
Take playAndStop(int bpm) {
    Take take;
    Child server = startJackServer("xrun", JackCycles::asAUsersServer);
    EXPECT_TRUE(serverAnswers()) << "jackd did not start";
    Child driver({TIMELINE_DRIVER, "--tempo", std::to_string(bpm), "--idle-ms", "1300", "--seconds",
                  std::to_string(takeSeconds), "--file", PENDREL_SOURCE_DIR "/res/click.wav"},
                 false);
    if (!waitFor([] { return portsOf("Pendrel").size() >= 2; })) {
        ADD_FAILURE() << "the driver's JACK ports did not come (is a sound server there for its click?)";
        return take;
    }
    Capture capture;
    EXPECT_TRUE(capture.connect("Pendrel:click", "Pendrel:clock out"));
    EXPECT_TRUE(capture.raisePriority(9));
    const bool started = waitFor([&] {
        const std::vector<Event> events = capture.recorded();
        return std::any_of(events.begin(), events.end(), [](const Event& e) { return e.byte == 0xFA; });
    });
    if (!started) {
        ADD_FAILURE() << "no MIDI Start";
        return take;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    take.stopNs = monotonicNs();
    kill(driver.pid(), SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(stopMs));
    kill(driver.pid(), SIGCONT);
    take.contNs = monotonicNs();
    EXPECT_TRUE(waitFor([&] { return driver.ended(); }, (takeSeconds + 5) * 1000))
        << "the driver did not end";
    take.events = capture.recorded();
    take.gaps = capture.gaps();
    return take;
}

// Dates back a late run of the capture: a one-cycle skip followed by the same cycle again is one run
// that read the skipped cycle under the next one's frame. Returns the gaps that are left, all forward:
// cycles the driver missed.
std::vector<CycleGap> dateBackLateRuns(std::vector<Event>& events, const std::vector<CycleGap>& gaps) {
    std::vector<CycleGap> left;
    for (std::size_t g = 0; g < gaps.size(); ++g) {
        const CycleGap& skip = gaps[g];
        if (g + 1 < gaps.size() && skip.toFrame - skip.fromFrame == cycleFrames &&
            gaps[g + 1].toFrame == skip.toFrame) {
            for (std::size_t e = skip.eventsBefore; e < gaps[g + 1].eventsBefore; ++e) {
                events[e].absoluteFrame -= cycleFrames;
                events[e].hostNs -= skip.toNs - skip.fromNs;
            }
            ++g;
            continue;
        }
        left.push_back(skip);
    }
    return left;
}

} // namespace

class ClockXrun : public ::testing::TestWithParam<int> {};

TEST_P(ClockXrun, every_clock_comes_once_after_the_process_stood_still_and_the_next_are_on_the_beat) {
    const int bpm = GetParam();
    Take take = playAndStop(bpm);
    const std::vector<CycleGap> allMissed = dateBackLateRuns(take.events, take.gaps);
    std::vector<Event> clocks;
    bool running = false;
    for (const Event& e : take.events) {
        running = (running || e.byte == 0xFA) && e.byte != 0xFC;
        if (running && e.byte == 0xF8)
            clocks.push_back(e);
    }
    ASSERT_FALSE(clocks.empty()) << "no clock";
    // Cycles missed before Start (the driver opening) do not count.
    std::vector<CycleGap> missed;
    std::copy_if(allMissed.begin(), allMissed.end(), std::back_inserter(missed),
                 [&](const CycleGap& g) { return g.toNs > clocks[0].hostNs; });
    const double clockNs = 60e9 / bpm / 24;
    // Up to the last clock that must have come: the clock starts on the first beat after the driver's
    // Start and stops a take after it; a beat and half a second are left clear.
    const auto expected = std::size_t((takeSeconds - 0.5 - 60.0 / bpm) * 1e9 / clockNs);
    std::string missedFrames;
    for (const CycleGap& g : missed)
        missedFrames += " " + std::to_string(g.fromFrame) + "-" + std::to_string(g.toFrame);
    std::printf("cycles the driver missed, frames:%s\n", missedFrames.c_str());
    ASSERT_GT(clocks.size(), expected) << "the clock stopped early: " << clocks.size() << " clocks";
    for (const CycleGap& g : missed)
        ASSERT_LT(g.fromFrame, g.toFrame)
            << "a cycle seen twice that was not a late run: frame " << g.toFrame;
    // The stop: the longest run of cycles missed, at least half the stop's length.
    const auto stop =
        std::max_element(missed.begin(), missed.end(), [](const CycleGap& a, const CycleGap& b) {
            return a.toFrame - a.fromFrame < b.toFrame - b.fromFrame;
        });
    ASSERT_NE(stop, missed.end()) << "no cycle was missed";
    ASSERT_GE(stop->toFrame - stop->fromFrame, 48u * stopMs / 2)
        << "the driver's stop did not hold the clock up";

    const std::int64_t startNs = clocks[0].hostNs;
    const auto dueNs = [&](std::size_t i) {
        return startNs + std::int64_t(std::llround(double(i) * clockNs));
    };
    // The cycles missed that clock i was due in, if any.
    const auto missedAt = [&](std::size_t i) {
        return std::find_if(missed.begin(), missed.end(), [&](const CycleGap& g) {
            return dueNs(i) >= g.fromNs - onTimeNs && dueNs(i) < g.toNs;
        });
    };
    std::size_t dueInStop = 0, dueInOtherXruns = 0, notAfterXrun = 0, offTime = 0, offAfterStop = 0;
    std::vector<std::int64_t> countByBeat;
    for (std::size_t i = 0; i < expected; ++i) {
        const std::int64_t late = clocks[i].hostNs - dueNs(i);
        if (const auto g = missedAt(i); g != missed.end()) {
            ++(g == stop ? dueInStop : dueInOtherXruns);
            // Late if it must, but not before its time, and by the first cycle after the ones missed. (In
            // an xrun of the server's own, the driver's cycle may still have run, late, and its clock gone
            // out in the cycle the capture missed; only the stop is known to have run nothing.)
            notAfterXrun += late < -onTimeNs || clocks[i].absoluteFrame >= g->toFrame + cycleFrames ||
                            (g == stop && clocks[i].absoluteFrame < g->toFrame);
            continue;
        }
        if (std::abs(late) > onTimeNs) {
            ++offTime;
            offAfterStop += dueNs(i) >= stop->toNs;
        }
        // At each beat: clocks the count from Start is behind (+) or ahead of (-) 24 a beat.
        if (i % 24 == 0)
            countByBeat.push_back(std::llround(double(late) / clockNs));
    }
    std::printf(
        "%d bpm: the driver stood still %.1f ms, %.3f s after Start; the capture missed frames %u to %u "
        "(%.1f ms), %zu other xruns; %zu clocks due in the stop, %zu in the other xruns (a clock is "
        "%.2f ms)\n",
        bpm, double(take.contNs - take.stopNs) / 1e6, double(stop->fromNs - startNs) / 1e9, stop->fromFrame,
        stop->toFrame, double(stop->toNs - stop->fromNs) / 1e6, missed.size() - 1, dueInStop, dueInOtherXruns,
        clockNs / 1e6);
    std::printf("clock: frame, ms after the stop's end, lateness in ms\n");
    for (std::size_t i = 0; i < expected; ++i)
        if (dueNs(i) >= stop->fromNs - 3 * std::int64_t(clockNs) &&
            dueNs(i) < stop->toNs + 3 * std::int64_t(clockNs))
            std::printf("  %4zu: %u %+8.2f %+8.2f%s\n", i, clocks[i].absoluteFrame,
                        double(clocks[i].hostNs - stop->toNs) / 1e6,
                        double(clocks[i].hostNs - dueNs(i)) / 1e6,
                        missedAt(i) == stop ? "  (due in the stop)" : "");
    std::printf("clocks off their due time by more than 1 ms, outside xruns: %zu (%zu after the stop)\n"
                "clocks behind (+) or ahead (-) of 24 a beat from Start, by beat: %s\n",
                offTime, offAfterStop, join(countByBeat).c_str());
    EXPECT_EQ(notAfterXrun, 0u)
        << "clocks due in missed cycles that came early, or not in the first cycle after";
    EXPECT_TRUE(std::all_of(countByBeat.begin(), countByBeat.end(), [](std::int64_t n) { return n == 0; }))
        << "the count from Start is not 24 a beat: clocks lost or doubled";
    EXPECT_EQ(offTime, 0u) << "clocks off their due time (" << offAfterStop << " of them after the stop)";
}

INSTANTIATE_TEST_SUITE_P(Tempos, ClockXrun, ::testing::Values(97, 120),
                         [](const auto& info) { return std::to_string(info.param) + "_bpm"; });

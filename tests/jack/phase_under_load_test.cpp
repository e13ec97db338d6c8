// SPDX-License-Identifier: GPL-3.0-or-later
// The metronome's one timeline under ordinary load: the phase take of timeline_phase_test.cpp (the sound
// server's click and JACK's MIDI clock recorded in one private PipeWire graph, the test run under
// pw-jack), 15 s long, while a parallel build of Pendrel's own sources runs for the whole take, and with
// the graph's quantum forced to 256 frames a third of the way in and let go at two thirds.
//
// Two things are checked at every beat of the take:
//   - the phase, in the graph's frames (48 kHz): the beat's MIDI clock (every 24th from Start) lies
//     within 2 ms (96 frames) of a click's onset (the first beat within a processing cycle);
//   - the count, on the graph's host clock: up to each beat of the clock's own grid (Start's clock plus
//     whole beats) exactly 24
//     clocks a beat have come since Start, no more and no fewer. A clock is counted at the beat when it
//     comes before half a clock past it: one sent late in a burst still counts where it is due, while a
//     lost clock leaves every later beat one short for good, and a doubled one one over.
#include "BuildLoad.h"
#include "PipeWireGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace pendrel::testing;

namespace {

constexpr int rate = graphRate;
constexpr std::int64_t toleranceFrames = 96;
// The first beat, written before the stream's first timing answer, lies where the first Start's
// estimated latency puts it: up to a processing cycle (1024 frames at the start) off.
constexpr std::int64_t firstBeatToleranceFrames = 1024 + toleranceFrames;
constexpr int takeSeconds = 15;
constexpr int idleMs = 1300;

std::string joinDouble(const std::vector<double>& v) {
    std::string s;
    char number[32];
    for (double x : v) {
        std::snprintf(number, sizeof number, "%.1f ", x);
        s += number;
    }
    return s;
}

} // namespace

class PhaseUnderLoad : public ::testing::TestWithParam<int> {
protected:
    // Configured once for both tempos; each take builds afresh.
    static void SetUpTestSuite() {
        load = std::make_unique<BuildLoad>(PENDREL_SOURCE_DIR,
                                           std::vector<std::string>{"pendrel_calc", "pendrel_link"});
    }
    static void TearDownTestSuite() { load.reset(); }
    static std::unique_ptr<BuildLoad> load;
};
std::unique_ptr<BuildLoad> PhaseUnderLoad::load;

TEST_P(PhaseUnderLoad, every_beat_of_the_midi_clock_lies_on_its_click_and_no_clock_is_lost) {
    using Clock = std::chrono::steady_clock;
    const int bpm = GetParam();
    ASSERT_TRUE(load->configured()) << "the scratch build did not configure: " << load->folder();
    PrivatePipeWire stack;
    ASSERT_TRUE(stack.started()) << "the private PipeWire stack did not start";
    Recorder recorder(takeSeconds + 5);
    ASSERT_TRUE(recorder.client())
        << "no JACK client on the private PipeWire (is the test run under pw-jack?)";
    ASSERT_EQ(recorder.sampleRate(), jack_nframes_t(rate));
    ASSERT_TRUE(load->start()) << "the build did not get going: " << load->folder() << "/build.log";

    std::FILE* driver = openTimelineDriver(bpm, idleMs, takeSeconds);
    ASSERT_TRUE(driver);
    char line[512] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, driver)) << "the driver said nothing";
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(idleMs);
    ASSERT_EQ(std::string(line).rfind("open", 0), 0u) << line;
    const std::string monitor = sinkMonitor(recorder.client());
    ASSERT_FALSE(monitor.empty()) << "no monitor port of the sink";
    ASSERT_TRUE(recorder.connect(monitor, "Pendrel:clock out")) << monitor;
    recorder.start();

    std::this_thread::sleep_until(start + std::chrono::seconds(takeSeconds / 3));
    const bool forced = stack.forceQuantum(256);
    std::this_thread::sleep_until(start + std::chrono::seconds(2 * takeSeconds / 3));
    const bool released = stack.forceQuantum(0);
    // The driver ends 300 ms after its Stop, itself a take after its Start.
    pclose(driver);
    recorder.stop();
    const bool loadedThroughout = load->running();
    load->stop();
    ASSERT_TRUE(forced && released) << "pw-metadata did not force the quantum";
    ASSERT_TRUE(loadedThroughout) << "the build ended before the take did: " << load->folder()
                                  << "/build.log";

    const std::vector<std::int64_t> onsets = recorder.onsets();
    const std::vector<std::int64_t> clocks = recorder.clocks();
    const std::vector<std::int64_t> cycles = recorder.cycleLengths();
    // The quantum was forced: the graph ran both longer cycles and cycles of 256 frames.
    ASSERT_NE(std::find(cycles.begin(), cycles.end(), 256), cycles.end()) << join(cycles);
    ASSERT_NE(std::find_if(cycles.begin(), cycles.end(), [](std::int64_t n) { return n > 256; }),
              cycles.end());

    const double beat = double(rate) * 60 / bpm;
    const double clock = beat / 24;
    // Every beat that falls in the take: the clock starts on the first beat after the driver's Start,
    // up to a beat later, and stops a take after it; half a second more is left clear.
    const auto beats = std::size_t((takeSeconds - 0.5) * bpm / 60);
    ASSERT_FALSE(clocks.empty()) << "no clock";
    ASSERT_GE(double(clocks.back()), double(clocks[0]) + double(beats - 1) * beat)
        << "the clock stopped early: " << clocks.size() << " clocks";
    ASSERT_FALSE(onsets.empty());
    // The count is kept on the graph's host clock, the one clock both players place their beats by: a
    // change of quantum can move the graph's frame count against it (by 768 frames here), and a grid in
    // frames would then count a clock too many or too few where none was lost.
    const double beatNs = 60e9 / bpm;
    const double clockNs = beatNs / 24;
    std::vector<double> clockHost;
    for (const std::int64_t c : clocks)
        clockHost.push_back(double(recorder.hostNsOf(c)));
    // Clocks due in cycles the recorder itself missed (it ran late) may have gone out there, unheard, or
    // late after them: up to that many fewer are asked for, and a beat's clock is looked for among the
    // clocks it may be.
    const auto missed = recorder.missedStretches();
    const double frameNs = 1e9 / rate;
    const auto unheard = [&](std::size_t j) {
        const double due = clockHost[0] + double(j) * clockNs;
        return std::any_of(missed.begin(), missed.end(), [&](const auto& m) {
            return due >= double(recorder.hostNsOf(m.first)) - frameNs &&
                   due < double(recorder.hostNsOf(m.second)) + frameNs;
        });
    };
    std::vector<std::int64_t> offsets, countErrors, beatDrift;
    std::vector<double> clickSpacing;
    std::size_t unheardSoFar = 0, beatsUnheard = 0;
    for (std::size_t k = 0; k < beats; ++k) {
        for (std::size_t j = k == 0 ? 0 : 24 * (k - 1) + 1; j <= 24 * k; ++j)
            unheardSoFar += unheard(j);
        if (unheard(24 * k)) {
            ++beatsUnheard;
            continue;
        }
        const double due = clockHost[0] + double(k) * beatNs;
        const auto counted = std::int64_t(std::count_if(clockHost.begin(), clockHost.end(),
                                                        [&](double c) { return c < due + clockNs / 2; }));
        const auto most = std::int64_t(24 * k + 1);
        const auto least = most - std::int64_t(unheardSoFar);
        countErrors.push_back(counted > most ? counted - most : counted < least ? counted - least : 0);
        // With clocks lost, the last beats' clocks never came.
        std::size_t b = std::min(24 * k, clocks.size());
        for (std::size_t i = 24 * k - unheardSoFar; i <= 24 * k && i < clocks.size(); ++i)
            if (b == clocks.size() || std::abs(clockHost[i] - due) < std::abs(clockHost[b] - due))
                b = i;
        if (b < clocks.size()) {
            offsets.push_back(nearestOnsetFrom(onsets, clocks[b]));
            beatDrift.push_back(std::llround((clockHost[b] - due) * rate / 1e9));
        }
    }
    std::string missedText;
    for (const auto& m : missed)
        missedText += " " + std::to_string(m.first) + "-" + std::to_string(m.second);
    std::printf("cycles the recorder missed (frames):%s; clocks due there %zu, beats %zu\n",
                missedText.c_str(), unheardSoFar, beatsUnheard);
    // Clock to clock, where it is off the tempo by more than 1 ms: frames, and ms on the graph's host clock.
    std::string uneven;
    for (std::size_t i = 1; i < clocks.size(); ++i) {
        const double frames = double(clocks[i] - clocks[i - 1]);
        if (std::abs(frames - clock) > rate / 1000.0) {
            char entry[96];
            std::snprintf(entry, sizeof entry, " %zu:%.0f(%.2f ms)", i, frames,
                          double(recorder.hostNsOf(clocks[i]) - recorder.hostNsOf(clocks[i - 1])) / 1e6);
            uneven += entry;
        }
    }
    std::printf("clock to clock, off by more than 1 ms (%.1f frames due):%s\n", clock, uneven.c_str());
    for (std::size_t i = 1; i < onsets.size(); ++i)
        clickSpacing.push_back(double(onsets[i] - onsets[i - 1]));
    std::printf("%d bpm under a -j3 build, quantum 256 from %d s to %d s; %zu clocks, %zu clicks\n"
                "click minus the beat's clock, frames: %s\n"
                "clocks more (+) or fewer (-) than 24 a beat from Start, by beat heard: %s\n"
                "the clock's beats less Start plus whole beats on the host clock, frames: %s\n"
                "click to click, frames (%.1f due): %s\n",
                bpm, takeSeconds / 3, 2 * takeSeconds / 3, clocks.size(), onsets.size(),
                join(offsets).c_str(), join(countErrors).c_str(), join(beatDrift).c_str(), beat,
                joinDouble(clickSpacing).c_str());
    ASSERT_FALSE(offsets.empty());
    EXPECT_LE(std::abs(offsets[0]), firstBeatToleranceFrames) << "the first beat's click is not heard";
    EXPECT_EQ(std::count_if(offsets.begin() + 1, offsets.end(),
                            [](std::int64_t off) { return std::abs(off) > toleranceFrames; }) +
                  std::ptrdiff_t(beats - beatsUnheard - offsets.size()),
              0)
        << "beats whose clock lies more than 2 ms from its click, or never came";
    EXPECT_EQ(std::count_if(countErrors.begin(), countErrors.end(), [](std::int64_t e) { return e != 0; }), 0)
        << "beats by which a clock was lost or doubled";
}

INSTANTIATE_TEST_SUITE_P(Tempos, PhaseUnderLoad, ::testing::Values(97, 120),
                         [](const auto& info) { return std::to_string(info.param) + "_bpm"; });

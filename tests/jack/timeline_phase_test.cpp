// SPDX-License-Identifier: GPL-3.0-or-later
// The metronome's one timeline across two sound stacks on one clock: a private PipeWire with its
// pipewire-pulse and its JACK layer (the test runs under pw-jack). timeline_driver plays the sound
// server's click and JACK's MIDI clock; this test, a JACK client in the same graph, records the null
// sink's monitor and the MIDI clock in the same cycles, so both are counted in the same frames. Every
// 24th clock from the clock's Start (a beat) must lie near a click's onset, the same distance from each.
//
// The MIDI clock is placed on the timeline to the frame (sync_unit_tests). The click's place on the
// stream rests on pipewire-pulse's timing answers, which give no sink delay and a read position that
// steps a processing cycle at a time: the click finds the cycle's start from answers a millisecond apart
// and counts the two cycles the graph holds. "Near" is 2 ms (96 frames at 48 kHz); two grids laid apart,
// as before the one timeline, are a fraction of a beat apart, up to half a beat.
#include "PipeWireGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace pendrel::testing;

namespace {

constexpr int rate = graphRate;
constexpr std::int64_t toleranceFrames = 96;
constexpr std::int64_t startToleranceFrames = 1024 + toleranceFrames; // the graph's quantum here

} // namespace

class TimelinePhase : public ::testing::TestWithParam<int> {};

TEST_P(TimelinePhase, every_beat_of_the_midi_clock_lies_on_a_click_of_the_sound_server) {
    const int bpm = GetParam();
    PrivatePipeWire stack;
    ASSERT_TRUE(stack.started()) << "the private PipeWire stack did not start";
    Recorder recorder;
    ASSERT_TRUE(recorder.client())
        << "no JACK client on the private PipeWire (is the test run under pw-jack?)";
    ASSERT_EQ(recorder.sampleRate(), jack_nframes_t(rate));

    std::FILE* driver = openTimelineDriver(bpm, 1300, 6);
    ASSERT_TRUE(driver);
    char line[512] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, driver)) << "the driver said nothing";
    ASSERT_EQ(std::string(line).rfind("open", 0), 0u) << line;

    const std::string monitor = sinkMonitor(recorder.client());
    ASSERT_FALSE(monitor.empty()) << "no monitor port of the sink";
    ASSERT_TRUE(recorder.connect(monitor, "Pendrel:clock out")) << monitor;
    // The recording starts before the metronome does (1.3 s after the tempo was set): both the click and
    // the clock are in it from the same cycle on, from the clock's Start.
    recorder.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(6500));
    recorder.stop();
    pclose(driver);

    const std::vector<std::int64_t> onsets = recorder.onsets();
    const std::vector<std::int64_t> clocks = recorder.clocks();
    ASSERT_GE(onsets.size(), 6u) << join(onsets);
    ASSERT_GE(clocks.size(), 24u * 6);
    std::vector<std::int64_t> beats, offsets;
    for (std::size_t i = 0; i < clocks.size(); i += 24) {
        // The last beats may lie past the last click recorded.
        if (clocks[i] > onsets.back() + rate / 10)
            break;
        beats.push_back(clocks[i]);
        offsets.push_back(nearestOnsetFrom(onsets, clocks[i]));
    }
    std::printf("%d bpm: beats %s\nclick minus clock, frames: %s\n", bpm, join(beats).c_str(),
                join(offsets).c_str());
    ASSERT_GE(beats.size(), 5u);
    // The first beat is heard, not lost: it may come before the stream's first timing answer, which puts
    // the click's start right to the frame only from the next write on, so it may lie up to a
    // processing cycle off.
    EXPECT_LE(std::abs(offsets[0]), startToleranceFrames) << join(offsets);
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        EXPECT_LE(std::abs(offsets[i]), toleranceFrames) << join(offsets);
        // One timeline: the distance does not drift from beat to beat.
        EXPECT_LE(std::abs(offsets[i] - offsets[1]), 2) << join(offsets);
    }
}

INSTANTIATE_TEST_SUITE_P(Tempos, TimelinePhase, ::testing::Values(97, 120),
                         [](const auto& info) { return std::to_string(info.param) + "_bpm"; });

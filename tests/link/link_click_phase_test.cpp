// SPDX-License-Identifier: GPL-3.0-or-later
// The click and the MIDI clock on a Link session's beats, across two sound stacks on one clock: a private
// PipeWire with its pulse and JACK layers (the test runs under pw-jack, inside a private network). A peer
// of the tests' own holds the session; link_click_driver joins it as the window does and plays the sound
// server's click and JACK's MIDI clock. This test, a JACK client in the same graph, records the sink's
// monitor and the clock with the host time of every cycle, and asks the peer where its beats lie then:
// every click within 2 ms of a session beat, every 24th clock within 1 ms.
#include "PipeWireGraph.h"
#include "PrivateNetwork.h"

#include "link/LinkSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace pendrel::testing;

namespace {

// Distance in ms from the nearest session beat, at `beatMs` a beat, of a point `beat` beats in.
double offBeatMs(double beat, double beatMs) {
    return std::abs(beat - std::round(beat)) * beatMs;
}

class LinkClickPhase : public ::testing::TestWithParam<double> {};

TEST_P(LinkClickPhase, the_click_and_the_clock_fall_on_the_sessions_beats) {
    const double bpm = GetParam();
    ASSERT_TRUE(onlyLoopback()) << refusal();
    PrivatePipeWire stack;
    ASSERT_TRUE(stack.started()) << "the private PipeWire stack did not start";
    pendrel::link::LinkSession peer(bpm);
    peer.enable(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(700)); // the driver joins this session
    Recorder recorder;
    ASSERT_TRUE(recorder.client())
        << "no JACK client on the private PipeWire (is the test run under pw-jack?)";

    std::FILE* driver = popen("'" LINK_CLICK_DRIVER "' --idle-ms 800 --seconds 5 --file '" PENDREL_SOURCE_DIR
                              "/res/click.wav'",
                              "r");
    ASSERT_TRUE(driver);
    char line[512] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, driver)) << "the driver said nothing";
    ASSERT_EQ(std::string(line).rfind("open", 0), 0u) << line;
    const std::string monitor = sinkMonitor(recorder.client());
    ASSERT_TRUE(recorder.connect(monitor, "Pendrel:clock out")) << monitor;
    ASSERT_TRUE(std::fgets(line, sizeof line, driver)) << "the driver found no peer";
    ASSERT_EQ(std::string(line).rfind("joined", 0), 0u) << line;
    recorder.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(6500));
    recorder.stop();
    pclose(driver);

    const double beatMs = 60'000.0 / peer.read().bpm;
    const std::vector<std::int64_t> onsets = recorder.onsets();
    const std::vector<std::int64_t> clocks = recorder.clocks();
    ASSERT_GE(onsets.size(), 5u) << join(onsets);
    ASSERT_GE(clocks.size(), 24u * 5);
    std::vector<std::int64_t> clickOffUs, clockOffUs;
    double worstClick = 0, worstClock = 0;
    for (std::int64_t onset : onsets) {
        const double off = offBeatMs(peer.beatAt(recorder.hostNsOf(onset)), beatMs);
        clickOffUs.push_back(std::llround(off * 1000));
        worstClick = std::max(worstClick, off);
    }
    for (std::size_t i = 0; i < clocks.size(); i += 24) {
        const double off = offBeatMs(peer.beatAt(recorder.hostNsOf(clocks[i])), beatMs);
        clockOffUs.push_back(std::llround(off * 1000));
        worstClock = std::max(worstClock, off);
    }
    std::printf("%.1f bpm: clicks off the session's beats (us): %s\n24th clocks off them (us): %s\n", bpm,
                join(clickOffUs).c_str(), join(clockOffUs).c_str());
    EXPECT_LT(worstClick, 2.0) << join(clickOffUs);
    EXPECT_LT(worstClock, 1.0) << join(clockOffUs);
}

INSTANTIATE_TEST_SUITE_P(Tempos, LinkClickPhase, ::testing::Values(97.3, 128.0), [](const auto& info) {
    return info.param == 97.3 ? std::string("97_3_bpm") : std::string("128_bpm");
});

} // namespace

int main(int argc, char** argv) {
    // Link is enabled here: this program runs itself under `unshare --net --map-root-user` first, in a
    // network of its own with only loopback, unless it is in one already.
    const bool inPrivateNetwork = enterPrivateNetwork(argv);
    ::testing::InitGoogleTest(&argc, argv);
    std::string others;
    if (!inPrivateNetwork || !onlyLoopback(&others)) {
        std::fprintf(stderr, "%s; interfaces here: %s\n", refusal(), others.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}

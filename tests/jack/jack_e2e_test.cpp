// SPDX-License-Identifier: GPL-3.0-or-later
// Pendrel's JACK client against a real jackd (dummy backend, 48 kHz, 256-frame periods) and the tests'
// own timebase master; a capture client in this process records what Pendrel's ports put out, frame by
// frame, along with the transport as it stood in the same cycle.
#include "JackCapture.h"
#include "JackProcesses.h"

#include "sync/BeatClock.h"
#include "sync/JackClient.h"
#include "tempo/BeatOwner.h"

#include <gtest/gtest.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

using namespace pendrel;
using namespace pendrel::testing;

namespace {

// 97.3 bpm at 48 kHz: a beat is 28800000 / 973 frames, a MIDI clock a 24th of that.
constexpr std::int64_t beatNumerator = 28800000;
constexpr std::int64_t tempoDenominator = 973;

// The first frame at or after the exact point k * num / den.
std::int64_t ceilFrame(std::int64_t k, std::int64_t num, std::int64_t den) {
    return (k * num + den - 1) / den;
}

// The clock (24 to the beat) whose frame `frame` must be, or -1 if it is none's.
std::int64_t clockAt(std::int64_t frame) {
    const auto k =
        static_cast<std::int64_t>(std::llround(double(frame) * tempoDenominator * 24 / beatNumerator));
    for (std::int64_t c = k - 1; c <= k + 1; ++c)
        if (c >= 0 && ceilFrame(c, beatNumerator, tempoDenominator * 24) == frame)
            return c;
    return -1;
}

std::vector<float> testClick() {
    return std::vector<float>(200, 0.5f); // loud from its first sample: the onset is the click's frame
}

void sleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(s * 1000)));
}

class JackEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // A server of each test's own: ctest runs them side by side.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        server = startJackServer("engine-" + test.substr(0, test.find('_')));
        ASSERT_TRUE(serverAnswers()) << "jackd did not start";
    }
    void startLink() {
        std::string error;
        owner.addHandover(&beats);
        link = sync::JackClient::open({.clientName = "Pendrel",
                                       .click =
                                           [](int) {
                                               return pendrel::sync::BeatClock::Voices{
                                                   .normal = testClick(), .accent = {}, .sub = {}};
                                           },
                                       .beats = &beats},
                                      &error);
        ASSERT_TRUE(link) << error;
        capture = std::make_unique<Capture>();
        ASSERT_TRUE(capture->connect(link->clickPortName(), link->clockPortName()));
    }
    void TearDown() override {
        link.reset();
        capture.reset();
        master.stop();
        server.stop();
    }
    Child server;
    Child master;
    // The beat's owner, as the window's: the client's cycle reads its decisions.
    tempo::BeatOwner owner{120};
    tempo::TripleBuffer<tempo::BeatSnapshot> beats;
    std::unique_ptr<sync::JackClient> link;
    std::unique_ptr<Capture> capture;
};

TEST_F(JackEngine, click_and_clock_fall_on_the_transport_beats_to_the_frame_across_a_relocate) {
    master = startMaster(TIMEBASE_MASTER, "97.3");
    startLink();
    owner.propose(tempo::BeatProposal::tempo(97));
    owner.propose(tempo::BeatProposal::source(tempo::BeatSource::JackTransport));
    owner.propose(tempo::BeatProposal::route(true));
    owner.propose(tempo::BeatProposal::start(false));
    sleepSeconds(14);
    master.send("locate 1000000"); // not on a beat: 33.78 beats in
    sleepSeconds(14);
    master.send("stop");
    sleepSeconds(2);
    const std::vector<Event> events = capture->recorded();

    std::vector<std::int64_t> beats;
    int clocks = 0, starts = 0, stops = 0, clockJumps = 0;
    bool stopped = false;
    std::int64_t lastClock = -1;
    for (const Event& e : events) {
        if (!e.rolling) {
            stopped = true;
            EXPECT_TRUE(e.byte == sync::midiStop)
                << "something sounded at stopped transport frame " << e.transportFrame;
            stops += e.byte == sync::midiStop;
            continue;
        }
        ASSERT_FALSE(stopped) << "the transport rolled again";
        const std::int64_t clock = clockAt(e.transportFrame);
        if (e.byte == 0) {
            ASSERT_TRUE(clock >= 0 && clock % 24 == 0)
                << "click off its beat at transport frame " << e.transportFrame;
            beats.push_back(clock / 24);
        } else if (e.byte == sync::midiStart) {
            ++starts;
            EXPECT_TRUE(clock >= 0 && clock % 24 == 0) << "Start off its beat at " << e.transportFrame;
        } else if (e.byte == sync::midiClock) {
            ++clocks;
            ASSERT_GE(clock, 0) << "MIDI clock off its frame at transport frame " << e.transportFrame;
            // Each clock follows the one before, but where the transport jumped.
            if (lastClock >= 0 && clock != lastClock + 1) {
                ++clockJumps;
                EXPECT_EQ(clock, 811) << "the first clock after the relocate to frame 1000000 (clock 810.7)";
            }
            lastClock = clock;
        }
    }
    // About 28 s at 97.3 bpm, less the relocate's pause.
    EXPECT_GE(beats.size(), 40u);
    EXPECT_EQ(starts, 1);
    EXPECT_GE(clocks, 24 * 40);
    EXPECT_EQ(stops, 1) << "Stop when the transport stopped";
    EXPECT_EQ(clockJumps, 1);
    // Beat after beat, none left out; after the relocate the next beat of the new position's grid.
    int jumps = 0;
    for (std::size_t i = 1; i < beats.size(); ++i) {
        if (beats[i] != beats[i - 1] + 1) {
            ++jumps;
            EXPECT_EQ(beats[i], 34) << "the first beat after the relocate to frame 1000000 (beat 33.78)";
        }
    }
    EXPECT_EQ(jumps, 1);
}

TEST_F(JackEngine, midi_clock_on_the_owners_beats_when_not_following) {
    startLink();
    owner.propose(tempo::BeatProposal::tempo(97));
    owner.propose(tempo::BeatProposal::start(true));
    sleepSeconds(4);
    owner.propose(tempo::BeatProposal::stop());
    sleepSeconds(0.5);
    const std::vector<Event> events = capture->recorded();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().byte, sync::midiStart);
    EXPECT_EQ(events.back().byte, sync::midiStop);
    // Clock 24 (the first beat) came with the Start, and every clock after it is there, one after the
    // other, each at the host time of its step of the owner's beats: to within a millisecond, as JACK's
    // estimate of its clock, which both the cycle and the capture place frames by, moves with the dummy
    // backend's xruns.
    const tempo::BeatTimeline beats = owner.snapshot().timeline;
    int clocks = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        ASSERT_EQ(events[i].byte, sync::midiClock) << "event " << i;
        const std::int64_t k = 24 + std::int64_t(i) - 1;
        EXPECT_LE(std::abs(events[i].hostNs - beats.stepNs(k, 24)), 1'000'000) << "clock " << k;
        ++clocks;
    }
    // Four seconds at 97 bpm: six beats and some.
    EXPECT_GE(clocks, 24 * 5);
}

std::string runCli(const std::string& out) {
    const std::string command = std::string(PENDREL_CALC) + " --tempo jack >" + out + " 2>" + out + ".err";
    const int status = std::system(command.c_str());
    std::ifstream file(out);
    const std::string printed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return printed + "|" + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

TEST_F(JackEngine, pendrel_calc_reads_the_transport_tempo_rounded_as_the_window_does) {
    master = startMaster(TIMEBASE_MASTER, "97.3");
    const std::string out = ::testing::TempDir() + "pendrel-calc-jack.txt";
    EXPECT_EQ(runCli(out), "97\n|0");
    master.send("tempo 133.5");
    sleepSeconds(0.3);
    EXPECT_EQ(runCli(out), "134\n|0");
    master.send("tempo 300");
    sleepSeconds(0.3);
    EXPECT_EQ(runCli(out), "240\n|0");
    // Said in the words of the window's tool tips, one line each.
    auto saidOnStderr = [&out] {
        std::ifstream err(out + ".err");
        return std::string((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(saidOnStderr(),
              "pendrel-calc: JACK's tempo is 300.00 bpm (beyond the pages' 1 to 240: shown as 240)\n");
    // A figure that is no tempo gives none here either, as the window keeps its own for it.
    master.send("set bpm inf");
    sleepSeconds(0.3);
    EXPECT_EQ(runCli(out), "|1");
    EXPECT_EQ(saidOnStderr(), "pendrel-calc: JACK's timebase master publishes no usable tempo (inf bpm)\n");
}

TEST(JackCli, pendrel_calc_without_a_jack_server_exits_2_with_one_line) {
    setEnvironment("JACK_DEFAULT_SERVER", "pendrel-test-no-such-server");
    const std::string out = ::testing::TempDir() + "pendrel-calc-nojack.txt";
    EXPECT_EQ(runCli(out), "|2");
    std::ifstream err(out + ".err");
    std::string all((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1) << all;
    EXPECT_NE(all.find("no JACK server"), std::string::npos) << all;
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// A Link session between peers of this process and pendrel-calc, inside a private network with only
// loopback: the tempo and the beats they share, the tempos they propose, and pendrel-calc's reading.
#include "PrivateNetwork.h"

#include "link/LinkSession.h"
#include "tempo/MonotonicClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

using pendrel::link::LinkSession;
using pendrel::link::sameBeats;
using pendrel::tempo::BeatTimeline;

namespace {

template <class Condition> bool waitFor(Condition condition, int timeoutMs = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A peer that has been in its session for a while: a newcomer joins its session, not the other way.
std::unique_ptr<LinkSession> settledPeer(double bpm) {
    auto peer = std::make_unique<LinkSession>(bpm);
    peer->enable(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return peer;
}

// Distance in ms from a session beat, at `bpm`, of a point `beat` beats into the session.
double offBeatMs(double beat, double bpm) {
    return std::abs(beat - std::round(beat)) * 60'000.0 / bpm;
}

struct SameBeatsCase {
    const char* name;
    BeatTimeline other;
    bool same;
};

// A session at 97.3 bpm: a beat of 616650 us.
constexpr BeatTimeline session{
    .bpmNum = 60'000'000, .bpmDen = 616'650, .originNs = 10'000'000'000, .shared = true};

BeatTimeline moved(std::int64_t ns) {
    BeatTimeline t = session;
    t.originNs += ns;
    return t;
}

class SameBeats : public ::testing::TestWithParam<SameBeatsCase> {};

TEST_P(SameBeats, a_reading_names_the_same_beats_or_not) {
    EXPECT_EQ(sameBeats(session, GetParam().other, 100'000), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameBeats,
    ::testing::Values(
        SameBeatsCase{"itself", session, true},
        SameBeatsCase{"the_next_bar_as_beat_0", moved(4LL * 616'650'000), true},
        SameBeatsCase{"drifted_80_us_later", moved(80'000), true},
        SameBeatsCase{"drifted_80_us_earlier_four_beats_on", moved(4LL * 616'650'000 - 80'000), true},
        SameBeatsCase{"moved_200_us", moved(200'000), false},
        SameBeatsCase{"a_beat_on_is_another_bar_line", moved(616'650'000), false},
        SameBeatsCase{"half_a_beat_away", moved(308'325'000), false},
        SameBeatsCase{"another_tempo",
                      {.bpmNum = 60'000'000, .bpmDen = 616'651, .originNs = 10'000'000'000, .shared = true},
                      false},
        SameBeatsCase{"the_users_own", BeatTimeline::whole(97, 10'000'000'000), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A session's figures as they enter: a tempo outside 20 to 999 bpm, no bar line, or a bar line whose
// time in nanoseconds would not fit 64 bits gives no beats, whatever the library clamped before.
struct SessionFigures {
    const char* name;
    double bpm;
    bool haveBar;
    std::int64_t barUs;
    BeatTimeline beats;
};

class SessionTimeline : public ::testing::TestWithParam<SessionFigures> {};

TEST_P(SessionTimeline, takes_only_figures_a_session_can_hold) {
    const SessionFigures& f = GetParam();
    EXPECT_EQ(pendrel::link::sessionTimeline(f.bpm, f.haveBar, f.barUs), f.beats);
}

constexpr BeatTimeline none{.bpmNum = 0, .bpmDen = 1, .originNs = 0, .shared = true};
constexpr std::int64_t mostUs = std::numeric_limits<std::int64_t>::max() / 1000;

INSTANTIATE_TEST_SUITE_P(
    Figures, SessionTimeline,
    ::testing::Values(
        SessionFigures{"at_97_3_bpm",
                       97.3,
                       true,
                       5'000'000,
                       {.bpmNum = 60'000'000, .bpmDen = 616'650, .originNs = 5'000'000'000, .shared = true}},
        SessionFigures{"at_999_bpm_a_beat_of_60_061_us",
                       999.0,
                       true,
                       -7,
                       {.bpmNum = 60'000'000, .bpmDen = 60'060, .originNs = -7'000, .shared = true}},
        SessionFigures{"zero_bpm", 0.0, true, 5, none}, SessionFigures{"negative_bpm", -120.0, true, 5, none},
        SessionFigures{"not_a_number", std::nan(""), true, 5, none},
        SessionFigures{"infinite_bpm", std::numeric_limits<double>::infinity(), true, 5, none},
        SessionFigures{"below_20", 19.99, true, 5, none}, SessionFigures{"above_999", 999.01, true, 5, none},
        SessionFigures{"a_bar_line_at_the_64_bit_limit", 120.0, true,
                       std::numeric_limits<std::int64_t>::max(), none},
        SessionFigures{"a_bar_line_at_the_negative_64_bit_limit", 120.0, true,
                       std::numeric_limits<std::int64_t>::min(), none},
        SessionFigures{"a_bar_line_just_past_what_nanoseconds_hold", 120.0, true, mostUs, none},
        SessionFigures{"no_bar_line", 120.0, false, 5, none}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a session's playing starts, from the moment a peer named: the first bar line (every 4 beats from
// the timeline's beat 0) at or after it, or none for a moment or a bar line the clock's nanoseconds
// cannot hold. The session at 97.3 bpm above: a beat of 616.65 ms, a bar of 2466.6 ms from 10 s on.
struct StartFigures {
    const char* name;
    BeatTimeline beats;
    std::int64_t startUs;
    std::optional<std::int64_t> barNs;
};

class SessionStart : public ::testing::TestWithParam<StartFigures> {};

TEST_P(SessionStart, playing_starts_on_the_first_bar_line_from_the_peers_moment) {
    const StartFigures& f = GetParam();
    EXPECT_EQ(pendrel::link::sessionStart(f.beats, f.startUs), f.barNs);
}

constexpr std::int64_t barNs = 4LL * 616'650'000;

INSTANTIATE_TEST_SUITE_P(
    Figures, SessionStart,
    ::testing::Values(
        StartFigures{"on_a_bar_line", session, 10'000'000 + barNs / 1000, 10'000'000'000 + barNs},
        StartFigures{"mid_bar_waits_for_the_next", session, 10'000'000 + 5 * 616'650,
                     10'000'000'000 + 2 * barNs},
        StartFigures{"a_beat_before_a_bar_line", session, 10'000'000 + 3 * 616'650, 10'000'000'000 + barNs},
        StartFigures{"just_after_a_bar_line_is_that_bar_line", session, 10'000'000 + barNs / 1000 + 50,
                     10'000'000'000 + barNs},
        StartFigures{"before_beat_0", session, 10'000'000 - 5 * 616'650, 10'000'000'000 - barNs},
        StartFigures{"at_the_64_bit_limit", session, std::numeric_limits<std::int64_t>::max(), std::nullopt},
        StartFigures{"at_the_negative_64_bit_limit", session, std::numeric_limits<std::int64_t>::min(),
                     std::nullopt},
        StartFigures{"just_past_what_nanoseconds_hold", session, mostUs, std::nullopt},
        StartFigures{"a_bar_line_past_what_nanoseconds_hold", session, mostUs - 1, std::nullopt},
        StartFigures{"beats_of_no_tempo", none, 10'000'000, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkSession, a_session_of_one_keeps_its_tempo_and_takes_only_what_a_session_can) {
    LinkSession peer(97.3);
    EXPECT_FALSE(peer.isEnabled());
    EXPECT_DOUBLE_EQ(peer.read().bpm, 97.3);
    EXPECT_EQ(peer.read().peers, 0u);
    for (double refused : {19.99, 999.01, 0.0, -120.0, std::nan("")})
        EXPECT_FALSE(peer.propose(refused)) << refused;
    EXPECT_DOUBLE_EQ(peer.read().bpm, 97.3);
    EXPECT_TRUE(peer.propose(20.0));
    EXPECT_DOUBLE_EQ(peer.read().bpm, 20.0);
    EXPECT_TRUE(peer.propose(999.0));
    EXPECT_DOUBLE_EQ(peer.read().bpm, 999.0);
    EXPECT_DOUBLE_EQ(LinkSession(5.0).read().bpm, 20.0);
}

TEST(LinkSession, a_newcomer_takes_the_sessions_tempo_and_beats_and_its_proposals_reach_the_others) {
    const auto first = settledPeer(97.3);
    LinkSession newcomer(140.0);
    newcomer.enable(true);
    ASSERT_TRUE(waitFor([&] { return newcomer.read().peers == 1 && first->read().peers == 1; }));
    // On the network a tempo travels as a beat of whole microseconds.
    EXPECT_NEAR(newcomer.read().bpm, 97.3, 0.001);

    // The newcomer's timeline: beat 0 a bar line of the session, every beat on the first peer's beats.
    const LinkSession::Reading reading = newcomer.read();
    EXPECT_EQ(reading.timeline.bpmNum, 60'000'000);
    EXPECT_EQ(reading.timeline.bpmDen, 616'650);
    EXPECT_TRUE(reading.timeline.shared);
    const double bar = first->beatAt(reading.timeline.originNs);
    EXPECT_LT(offBeatMs(bar / 4.0, 97.3 / 4.0), 1.0) << bar;
    for (int k = 1; k <= 16; ++k)
        EXPECT_LT(offBeatMs(first->beatAt(reading.timeline.stepNs(k)), 97.3), 1.0) << k;

    // A tempo proposed at a given moment keeps the beat there, for every peer.
    const std::int64_t at = pendrel::tempo::monotonicNs() + 50'000'000;
    const double beatThen = newcomer.beatAt(at);
    ASSERT_TRUE(newcomer.proposeAt(133.0, at));
    ASSERT_TRUE(waitFor([&] { return std::abs(first->read().bpm - 133.0) < 0.001; }));
    EXPECT_NEAR(first->beatAt(at), beatThen, 0.001 * 133.0 / 60.0);
    EXPECT_NEAR(first->beatAt(at + 60'000'000'000 / 133), beatThen + 1.0, 0.001 * 133.0 / 60.0);

    // A peer that leaves is gone for the others.
    first->enable(false);
    EXPECT_TRUE(waitFor([&] { return newcomer.read().peers == 0; }, 10000));
}

// Start and Stop shared between two peers: one's start is seen by the other, both play from the same bar
// line, and one's stop stops the other. A peer that does not share them sees nothing of either.
TEST(LinkSession, a_start_and_a_stop_shared_by_one_peer_reach_the_other_on_the_same_bar_line) {
    const auto first = settledPeer(97.3);
    first->shareStartStop(true);
    LinkSession newcomer(140.0);
    newcomer.shareStartStop(true);
    newcomer.enable(true);
    LinkSession aside(97.3);
    aside.enable(true);
    ASSERT_TRUE(waitFor([&] { return newcomer.read().peers == 2 && first->read().peers == 2; }));
    EXPECT_TRUE(newcomer.sharesStartStop());
    EXPECT_FALSE(aside.sharesStartStop());
    EXPECT_FALSE(first->read().playing);
    EXPECT_FALSE(newcomer.read().playing);

    const std::int64_t asked = pendrel::tempo::monotonicNs() + 100'000'000;
    newcomer.startPlaying(asked);
    ASSERT_TRUE(newcomer.read().playing);
    ASSERT_TRUE(waitFor([&] { return first->read().playing; }));
    const std::int64_t here = newcomer.read().playingNs;
    const std::int64_t there = first->read().playingNs;
    EXPECT_NEAR(double(here), double(there), 100'000.0);
    // On the session's next bar line from the moment asked: phase 0 over the quantum of 4, for both.
    EXPECT_GE(here, asked - 100'000);
    EXPECT_LT(here, asked + 4LL * 616'650'000);
    for (const LinkSession* peer : {first.get(), &newcomer}) {
        const double beat = peer->beatAt(here);
        EXPECT_LT(offBeatMs(beat / 4.0, 97.3 / 4.0), 1.0) << beat;
    }
    // A second start while it plays moves nothing.
    newcomer.startPlaying(asked + 1'000'000'000);
    EXPECT_EQ(newcomer.read().playingNs, here);

    first->stopPlaying(pendrel::tempo::monotonicNs());
    EXPECT_FALSE(first->read().playing);
    EXPECT_TRUE(waitFor([&] { return !newcomer.read().playing; }));

    // The peer that shares neither heard nor sent any of it.
    EXPECT_FALSE(aside.read().playing);
    aside.startPlaying(pendrel::tempo::monotonicNs());
    EXPECT_FALSE(aside.read().playing);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(first->read().playing);
}

// pendrel-calc, run as a script runs it: its stdout, stderr and exit status.
struct CalcRun {
    std::string out;
    std::string err;
    int status = -1;
};

CalcRun pendrelCalc(const std::string& args) {
    const std::string errFile = ::testing::TempDir() + "pendrel-calc-link.err";
    CalcRun run;
    FILE* pipe = popen((std::string(PENDREL_CALC) + " " + args + " 2>" + errFile).c_str(), "r");
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        run.out += buffer;
    const int raw = pipe ? pclose(pipe) : -1;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    run.err = text.str();
    return run;
}

TEST(PendrelCalc, tempo_link_with_no_other_peer_says_so_in_one_line_and_exits_2) {
    const CalcRun run = pendrelCalc("--tempo link");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "pendrel-calc: no other Link peer answered within 2 s\n");
    EXPECT_EQ(pendrelCalc("delay --tempo link").status, 2);
}

TEST(PendrelCalc, tempo_link_reads_the_sessions_rounded_tempo_and_leaves_it_as_it_was) {
    const auto peer = settledPeer(97.3);
    CalcRun run = pendrelCalc("--tempo link");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "97\n");
    EXPECT_EQ(run.err, "");
    run = pendrelCalc("delay --tempo link");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Half note: 1237.11 ms");
    EXPECT_EQ(pendrelCalc("pan -t link").status, 0);
    EXPECT_DOUBLE_EQ(peer->read().bpm, 97.3);

    // Link's top tempo is beyond the pages': shown as 240, and said.
    peer->propose(999.0);
    run = pendrelCalc("--tempo link");
    EXPECT_EQ(run.out, "240\n");
    EXPECT_EQ(
        run.err,
        "pendrel-calc: the Link session's tempo is 999.00 bpm (beyond the pages' 1 to 240: shown as 240)\n");
}

} // namespace

int main(int argc, char** argv) {
    // Link is enabled here: this program runs itself under `unshare --net --map-root-user` first, in a
    // network of its own with only loopback, unless it is in one already.
    const bool inPrivateNetwork = pendrel::testing::enterPrivateNetwork(argv);
    ::testing::InitGoogleTest(&argc, argv);
    std::string others;
    if (!inPrivateNetwork || !pendrel::testing::onlyLoopback(&others)) {
        std::fprintf(stderr, "%s; interfaces here: %s\n", pendrel::testing::refusal(), others.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}

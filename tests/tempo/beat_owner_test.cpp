// SPDX-License-Identifier: GPL-3.0-or-later
// The one owner of the beat: a table of proposals from every source with the snapshot that must result,
// and the handover to a real-time reader, which never shows half of a change.
#include "tempo/BeatOwner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace pendrel::tempo {
// How gtest shows a snapshot that differs.
void PrintTo(const BeatSnapshot& s, std::ostream* out) {
    *out << "{" << s.timeline.bpmNum << "/" << s.timeline.bpmDen << " @" << s.timeline.originNs
         << (s.timeline.shared ? " shared" : "") << ", source " << int(s.source)
         << (s.running ? ", running" : "") << (s.clickOnJack ? ", on JACK" : "") << ", version " << s.version
         << "}";
}
} // namespace pendrel::tempo

namespace {

using namespace pendrel::tempo;
using Kind = BeatProposal::Kind;

// The owner's clock in these tests: a second after boot, moved by the steps of a case.
std::int64_t g_nowNs = 0;
std::int64_t testClock() {
    return g_nowNs;
}

constexpr std::int64_t second = 1'000'000'000;
const BeatTimeline session{.bpmNum = 60'000'000, .bpmDen = 616'650, .originNs = 3 * second, .shared = true};

struct Step {
    std::int64_t atNs;
    BeatProposal proposal;
    bool changes;
};

struct OwnerCase {
    const char* name;
    std::vector<Step> steps;
    BeatSnapshot expected; // version aside
};

class OwnerRule : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(OwnerRule, proposals_end_in_the_snapshot_the_rule_gives) {
    g_nowNs = second;
    BeatOwner owner(120, &testClock);
    std::vector<BeatSnapshot> heard;
    owner.addListener([&](const BeatSnapshot& s) { heard.push_back(s); });
    TripleBuffer<BeatSnapshot> handover;
    owner.addHandover(&handover);
    std::uint64_t version = owner.snapshot().version;
    for (const Step& step : GetParam().steps) {
        g_nowNs = step.atNs;
        EXPECT_EQ(owner.propose(step.proposal), step.changes) << "at " << step.atNs;
        if (step.changes)
            ++version;
        EXPECT_EQ(owner.snapshot().version, version);
    }
    // The beats, their source and where they sound; the bars have a table of their own below.
    const auto beatsOf = [version](BeatSnapshot s) {
        s.version = version;
        s.meter = {};
        s.barNs = s.startNs = s.songNs = 0;
        return s;
    };
    const BeatSnapshot expected = beatsOf(GetParam().expected);
    EXPECT_EQ(beatsOf(owner.snapshot()), expected);
    // Every player has the same whole snapshot: the one on this thread and the real-time one.
    EXPECT_EQ(heard.back(), owner.snapshot());
    EXPECT_EQ(heard.size(), version + 1);
    EXPECT_EQ(handover.read(), owner.snapshot());
}

const BeatTimeline tapped{.bpmNum = 60'000'000'000, .bpmDen = 499'500'500, .originNs = 2 * second - 7};

INSTANTIATE_TEST_SUITE_P(
    Table, OwnerRule,
    ::testing::Values(
        OwnerCase{"start_up_is_the_users_120_from_the_start_silent",
                  {},
                  {.timeline = BeatTimeline::whole(120, second)}},
        OwnerCase{"a_new_tempo_starts_a_fresh_beat_at_the_change",
                  {{2 * second, BeatProposal::tempo(97), true}},
                  {.timeline = BeatTimeline::whole(97, 2 * second)}},
        OwnerCase{"the_same_tempo_again_keeps_the_beat",
                  {{2 * second, BeatProposal::tempo(120), false}},
                  {.timeline = BeatTimeline::whole(120, second)}},
        OwnerCase{"a_tap_plays_the_fitted_tempo_from_the_last_tap",
                  {{2 * second, BeatProposal::tap(120.12, 2 * second - 7), true}},
                  {.timeline = tapped}},
        OwnerCase{"a_tap_time_still_to_come_is_taken_as_now",
                  {{2 * second, BeatProposal::tap(120.12, 5 * second), true}},
                  {.timeline = {.bpmNum = tapped.bpmNum, .bpmDen = tapped.bpmDen, .originNs = 2 * second}}},
        OwnerCase{"start_from_idle_keeps_the_running_beat",
                  {{2 * second, BeatProposal::start(false), true}},
                  {.timeline = BeatTimeline::whole(120, second), .running = true}},
        OwnerCase{"start_from_stopped_starts_a_fresh_beat_at_the_press",
                  {{2 * second, BeatProposal::start(true), true}},
                  {.timeline = BeatTimeline::whole(120, 2 * second), .running = true}},
        OwnerCase{
            "start_while_running_moves_nothing",
            {{2 * second, BeatProposal::start(true), true}, {3 * second, BeatProposal::start(true), false}},
            {.timeline = BeatTimeline::whole(120, 2 * second), .running = true}},
        OwnerCase{"a_fresh_start_after_a_tap_keeps_the_tapped_tempo",
                  {{2 * second, BeatProposal::tap(120.12, 2 * second - 7), true},
                   {4 * second, BeatProposal::start(true), true}},
                  {.timeline = {.bpmNum = tapped.bpmNum, .bpmDen = tapped.bpmDen, .originNs = 4 * second},
                   .running = true}},
        OwnerCase{"stop_silences_and_keeps_the_beat",
                  {{2 * second, BeatProposal::start(false), true}, {3 * second, BeatProposal::stop(), true}},
                  {.timeline = BeatTimeline::whole(120, second)}},
        OwnerCase{"a_session_taken_up_keeps_the_beats_until_it_proposes_its_own",
                  {{2 * second, BeatProposal::source(BeatSource::LinkSession), true}},
                  {.timeline = BeatTimeline::whole(120, second), .source = BeatSource::LinkSession}},
        OwnerCase{"a_sessions_beats_play_as_they_are",
                  {{2 * second, BeatProposal::source(BeatSource::LinkSession), true},
                   {2 * second, BeatProposal::followed(BeatSource::LinkSession, session), true}},
                  {.timeline = session, .source = BeatSource::LinkSession}},
        OwnerCase{"beats_from_a_source_not_in_force_are_refused",
                  {{2 * second, BeatProposal::followed(BeatSource::LinkSession, session), false},
                   {2 * second, BeatProposal::source(BeatSource::JackTransport), true},
                   {2 * second, BeatProposal::followed(BeatSource::LinkSession, session), false}},
                  {.timeline = BeatTimeline::whole(120, second), .source = BeatSource::JackTransport}},
        OwnerCase{
            "beats_that_are_no_tempo_are_refused",
            {{2 * second, BeatProposal::source(BeatSource::LinkSession), true},
             {2 * second,
              BeatProposal::followed(BeatSource::LinkSession, {.bpmNum = 0, .bpmDen = 1, .originNs = 5}),
              false}},
            {.timeline = BeatTimeline::whole(120, second), .source = BeatSource::LinkSession}},
        OwnerCase{"the_users_tempo_under_a_session_is_recorded_and_moves_nothing",
                  {{2 * second, BeatProposal::source(BeatSource::LinkSession), true},
                   {2 * second, BeatProposal::followed(BeatSource::LinkSession, session), true},
                   {3 * second, BeatProposal::tempo(97), false}},
                  {.timeline = session, .source = BeatSource::LinkSession}},
        OwnerCase{"a_start_from_stopped_on_a_session_joins_its_next_beat",
                  {{2 * second, BeatProposal::source(BeatSource::LinkSession), true},
                   {2 * second, BeatProposal::followed(BeatSource::LinkSession, session), true},
                   {4 * second, BeatProposal::start(true), true}},
                  {.timeline = session, .source = BeatSource::LinkSession, .running = true}},
        // The session's beat lasts 616,650 us: at 4 s its next beat is beat 2, at 4.2333 s; the user's
        // 100 bpm (600 ms) then play from there, so their beat 0 lies at 3.6333 s.
        OwnerCase{"leaving_a_session_keeps_its_next_beat_and_plays_the_users_tempo_on",
                  {{2 * second, BeatProposal::source(BeatSource::LinkSession), true},
                   {2 * second, BeatProposal::followed(BeatSource::LinkSession, session), true},
                   {3 * second, BeatProposal::tempo(100), false},
                   {4 * second, BeatProposal::source(BeatSource::User), true}},
                  {.timeline = BeatTimeline::whole(100, 3 * second + 2 * 616'650'000 - 600'000'000)}},
        OwnerCase{
            "the_route_moves_the_click_and_nothing_else",
            {{2 * second, BeatProposal::route(true), true}, {2 * second, BeatProposal::route(true), false}},
            {.timeline = BeatTimeline::whole(120, second), .clickOnJack = true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BeatProposal, a_tapped_tempo_keeps_its_fraction_to_the_nanosecond_of_its_beat) {
    const BeatProposal p = BeatProposal::tap(120.12, 5);
    const BeatTimeline t{.bpmNum = p.bpmNum, .bpmDen = p.bpmDen};
    EXPECT_NEAR(t.bpm(), 120.12, 1e-6);
    EXPECT_EQ(t.stepNs(24, 24) - t.stepNs(0, 24), 499'500'500); // one beat of 120.12 bpm
    EXPECT_FALSE((BeatTimeline{.bpmNum = BeatProposal::tap(0.0, 5).bpmNum}).valid());
}

// The writer publishes snapshots whose fields all carry the same count; the reader must never see two
// counts in one snapshot, and must see the counts in order.
TEST(TripleBuffer, a_reader_never_sees_a_torn_or_older_snapshot) {
    BeatSnapshot first; // count 0, in every field
    first.timeline = {.bpmNum = 0, .bpmDen = 1, .originNs = 0};
    TripleBuffer<BeatSnapshot> handover(first);
    constexpr std::int64_t writes = 2'000'000;
    std::atomic<bool> done{false};
    std::int64_t torn = 0, backwards = 0, reads = 0, distinct = 0;
    std::thread reader([&] {
        std::int64_t last = 0;
        while (!done.load(std::memory_order_acquire) || last < writes) {
            const BeatSnapshot& s = handover.read();
            const std::int64_t n = s.timeline.originNs;
            if (s.timeline.bpmNum != n || s.timeline.bpmDen != n + 1 || s.version != std::uint64_t(n) ||
                s.running != (n % 2 == 1))
                ++torn;
            if (n < last)
                ++backwards;
            if (n != last)
                ++distinct;
            last = n;
            ++reads;
        }
    });
    for (std::int64_t n = 1; n <= writes; ++n) {
        BeatSnapshot s;
        s.timeline = {.bpmNum = n, .bpmDen = n + 1, .originNs = n};
        s.version = std::uint64_t(n);
        s.running = n % 2 == 1;
        handover.write(s);
    }
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_GT(distinct, 1) << "the reader saw only one snapshot in " << reads << " reads";
    EXPECT_EQ(handover.read().timeline.originNs, writes); // the last one, in the end
}

} // namespace

// Bars: where beat 1 of a bar lies, where the song starts after the count-in, and each step's voice, for
// each source.
struct BarCase {
    const char* name;
    std::vector<Step> steps;
    std::int64_t barNs, startNs, songNs;
    int beatsPerBar;
};

class Bars : public ::testing::TestWithParam<BarCase> {};

TEST_P(Bars, fall_where_the_source_puts_them) {
    g_nowNs = second;
    BeatOwner owner(120, &testClock);
    for (const Step& step : GetParam().steps) {
        g_nowNs = step.atNs;
        EXPECT_EQ(owner.propose(step.proposal), step.changes) << "at " << step.atNs;
    }
    const BeatSnapshot& s = owner.snapshot();
    EXPECT_EQ(s.barNs, GetParam().barNs);
    EXPECT_EQ(s.startNs, GetParam().startNs);
    EXPECT_EQ(s.songNs, GetParam().songNs);
    EXPECT_EQ(s.meter.beatsPerBar, GetParam().beatsPerBar);
}

constexpr std::int64_t ms = 1'000'000;
const BeatTimeline transport{.bpmNum = 120, .bpmDen = 1, .originNs = second, .shared = true};

INSTANTIATE_TEST_SUITE_P(
    Table, Bars,
    ::testing::Values(
        // The first beat after the press is beat 1, and a bar of count-in (three beats) comes first.
        BarCase{"users_beat_1_is_the_first_after_start",
                {{second, BeatProposal::bars(Meter::bar(3, 1, 1)), true},
                 {2 * second, BeatProposal::start(true), true}},
                2500 * ms,
                2500 * ms,
                4000 * ms,
                3},
        // A Start on a bar line ahead: beat 1 there, nothing before it.
        BarCase{"a_start_ahead_begins_there",
                {{second, BeatProposal::bars(Meter::bar(4)), true},
                 {2 * second, BeatProposal::start(true, 3 * second), true}},
                3500 * ms,
                3500 * ms,
                3500 * ms,
                4},
        // A session's bar lines are its timeline's: the count-in ends on the first one four beats on.
        BarCase{"a_sessions_bar_lines_and_its_count_in",
                {{second, BeatProposal::bars(Meter::bar(4, 1, 1)), true},
                 {second, BeatProposal::source(BeatSource::LinkSession), true},
                 {second, BeatProposal::followed(BeatSource::LinkSession, session), true},
                 {5 * second, BeatProposal::start(false), true}},
                3 * second,
                3 * second + 4 * std::int64_t{616'650'000},
                3 * second + 8 * std::int64_t{616'650'000},
                4},
        // A peer's start on the session's bar line at 3 s, heard only at 4 s: the click joins on the
        // session's next bar line, four beats on, not on the next beat.
        BarCase{"a_peers_start_heard_late_joins_on_the_next_bar_line",
                {{second, BeatProposal::bars(Meter::bar(4)), true},
                 {second, BeatProposal::source(BeatSource::LinkSession), true},
                 {second, BeatProposal::followed(BeatSource::LinkSession, session), true},
                 {4 * second, BeatProposal::start(false, 3 * second), true}},
                3 * second,
                3 * second + 4 * std::int64_t{616'650'000},
                3 * second + 4 * std::int64_t{616'650'000},
                4},
        // A transport's bar is its master's (3 beats, bar lines at 1.5 s and 3 s), its song the next.
        BarCase{"a_transports_bar_is_its_masters",
                {{second, BeatProposal::bars(Meter::bar(4)), true},
                 {second, BeatProposal::source(BeatSource::JackTransport), true},
                 {second, BeatProposal::followed(BeatSource::JackTransport, transport, 1500 * ms, 3), true},
                 {2200 * ms, BeatProposal::start(false), true}},
                1500 * ms,
                2500 * ms,
                3000 * ms,
                3},
        // No bar set is no bar, whatever the master's.
        BarCase{"no_bar_set_takes_none_from_a_master",
                {{second, BeatProposal::source(BeatSource::JackTransport), true},
                 {second, BeatProposal::followed(BeatSource::JackTransport, transport, 1500 * ms, 3), true}},
                1500 * ms,
                0,
                0,
                0},
        // Figures no metronome offers are refused.
        BarCase{"a_meter_out_of_range_is_refused",
                {{second, BeatProposal::bars(Meter::bar(13)), false}},
                0,
                0,
                0,
                0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bars, give_each_step_its_voice) {
    g_nowNs = second;
    BeatOwner owner(120, &testClock);
    owner.propose(BeatProposal::bars(Meter::bar(3, 2)));
    owner.propose(BeatProposal::start(true)); // beats every 500 ms from 1 s: beat 1 at 1.5 s
    const BeatSnapshot& s = owner.snapshot();
    const struct {
        std::int64_t ns;
        Voice voice;
    } steps[] = {{1500 * ms, Voice::Accent}, {1750 * ms, Voice::Sub},        {2000 * ms, Voice::Normal},
                 {3000 * ms, Voice::Accent}, {3000 * ms + 3, Voice::Accent}, {1000 * ms, Voice::Normal}};
    for (const auto& step : steps)
        EXPECT_EQ(s.voiceAt(step.ns), step.voice) << step.ns;
}

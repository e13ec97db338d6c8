// SPDX-License-Identifier: GPL-3.0-or-later
// The estimate of when a written frame is heard, and where the beat grid lies on the stream, from timing
// answers made up here: no sound server.
#include "audio/StreamTiming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

using pendrel::audio::StreamTiming;
using pendrel::audio::TimingReply;
using pendrel::tempo::BeatTimeline;

namespace {

constexpr int rate = 48000;
constexpr std::uint64_t uncorkUs = 10'100'000;
constexpr std::uint64_t sinkUs = 10'000;
// The timeline's beat 0 lies 100 ms before the uncork: at 120 bpm, beat 1 is 400 ms after it.
constexpr BeatTimeline timeline{.bpmNum = 120, .originNs = 10'000'000'000};

std::int64_t framesOf(std::int64_t us) {
    return us * rate / 1'000'000;
}

// A stream that started to be heard `latencyUs` after the uncork, at the read position 0 where Start
// wrote, and whose read position stood still for `stoodStillUs` since (a stalled server).
struct Listener {
    std::uint64_t latencyUs;
    std::uint64_t stoodStillUs;

    std::int64_t heardAt(std::uint64_t nowUs) const {
        return framesOf(std::int64_t(nowUs) - std::int64_t(uncorkUs + latencyUs + stoodStillUs));
    }
    // What the server answers at nowUs, reporting the listener `aheadFrames` further on than it is.
    TimingReply reply(std::uint64_t nowUs, std::int64_t aheadFrames) const {
        return {.readFrame = heardAt(nowUs) + aheadFrames + framesOf(sinkUs),
                .sinkUs = sinkUs,
                .transportUs = 300,
                .stampUs = nowUs,
                .playing = true};
    }
};

struct AlignCase {
    const char* name;
    Listener listener;
    std::vector<std::int64_t> aheadFrames; // of each answer taken
    bool afterStall;                       // the grid was checked once already
    BeatTimeline moved;                    // the timeline in force when the answers come
    std::int64_t origin;                   // the stream frame of beat 0 the answers give
    bool regrid;                           // the grid is laid again there
    std::uint64_t startLatencyUs;          // what the next Start expects
};

void PrintTo(const AlignCase& c, std::ostream* os) {
    *os << c.name;
}

// Beat 0 lies 100 ms before the uncork, and the frame written at the uncork is heard `latency` after it:
// beat 0 is stream frame -(100 ms + latency).
constexpr std::int64_t originFor(std::int64_t latencyUs) {
    return -(100'000 + latencyUs) * rate / 1'000'000;
}

// A server that takes the stream a cycle of `cycle` frames at a time and answers with no delay of its own,
// as PipeWire's pulse layer does: cycle n starts at cycleZeroUs + n cycles, its read position is then
// (n + 1) cycles, and frame f is heard at cycleZeroUs + f + one cycle (the stream is a cycle ahead).
struct CycleCase {
    const char* name;
    std::int64_t cycle;
    double firstAnswerInCycle; // how far into its cycle the first answer is made, as a fraction
    bool catchUp;              // the server read two cycles at once just before the first answer
};

class StreamTimingCycles : public ::testing::TestWithParam<CycleCase> {};

TEST_P(StreamTimingCycles, answers_a_millisecond_apart_find_where_the_cycle_starts) {
    const CycleCase& c = GetParam();
    StreamTiming timing;
    timing.setFormat(rate, 45'000);
    timing.setCycleServer(true);
    const std::int64_t cycleUs = c.cycle * 1'000'000 / rate;
    const std::uint64_t cycleZeroUs = uncorkUs;
    auto readAt = [&](std::uint64_t us) {
        const std::int64_t n = std::int64_t(us - cycleZeroUs) * rate / 1'000'000 / c.cycle;
        return (n + 1) * c.cycle + (c.catchUp && n >= 2 ? c.cycle : 0);
    };
    timing.startSampling();
    std::uint64_t now =
        cycleZeroUs + 2 * std::uint64_t(cycleUs) + std::uint64_t(c.firstAnswerInCycle * cycleUs);
    StreamTiming::Realign verdict{.needMore = true};
    int answers = 0;
    for (; verdict.needMore && answers < 200; ++answers, now += timing.sampleGap()) {
        const TimingReply reply{
            .readFrame = readAt(now), .sinkUs = 0, .transportUs = 100, .stampUs = now, .playing = true};
        timing.observe(reply);
        const auto heard = timing.heardFrame(&reply, now, true);
        ASSERT_TRUE(heard);
        verdict = timing.realign(*heard, now, timeline, 0, true, false);
    }
    EXPECT_FALSE(verdict.needMore);
    EXPECT_EQ(timing.cycleFrames(), c.cycle);
    // Beat 0 is heard at 10 s: stream frame (10 s - cycleZero) - one cycle, less the catch-up's cycle.
    const std::int64_t truth = framesOf(std::int64_t(timeline.originNs / 1000) - std::int64_t(cycleZeroUs)) -
                               c.cycle + (c.catchUp ? c.cycle : 0);
    EXPECT_NEAR(double(verdict.originFrame), double(truth), rate / 1000.0) << answers << " answers";
}

INSTANTIATE_TEST_SUITE_P(Cycles, StreamTimingCycles,
                         ::testing::Values(CycleCase{"of_1024_asked_at_its_start", 1024, 0.0, false},
                                           CycleCase{"of_1024_asked_late_in_it", 1024, 0.9, false},
                                           CycleCase{"of_256", 256, 0.3, false},
                                           CycleCase{"of_2048", 2048, 0.5, false},
                                           CycleCase{"of_1024_after_a_catch_up", 1024, 0.5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class StreamTimingAlign : public ::testing::TestWithParam<AlignCase> {};

TEST_P(StreamTimingAlign, fresh_answers_lay_the_grid_on_the_frames_expected) {
    const AlignCase& c = GetParam();
    StreamTiming timing;
    // pipewire-pulse's: its answers spread over a cycle, and only a larger spread is taken again.
    timing.setFormat(rate, 45'000);
    // The first Start expects 25 ms from uncork to the first frame heard.
    const std::int64_t laid = timing.startAt(0, uncorkUs, sinkUs, timeline);
    ASSERT_EQ(laid, originFor(25'000));
    if (c.afterStall)
        timing.startSampling();
    StreamTiming::Realign verdict;
    std::uint64_t now = uncorkUs + 60'000 + c.listener.stoodStillUs;
    for (std::size_t i = 0; i < c.aheadFrames.size(); ++i, now += StreamTiming::sampleGapUs) {
        const TimingReply reply = c.listener.reply(now, c.aheadFrames[i]);
        const auto heard = timing.heardFrame(&reply, now, true);
        ASSERT_TRUE(heard);
        verdict = timing.realign(*heard, now, c.moved, laid, c.afterStall, !(c.moved == timeline));
    }
    EXPECT_FALSE(verdict.needMore) << "the last answer decides";
    EXPECT_EQ(verdict.originFrame, c.origin);
    EXPECT_EQ(verdict.regrid, c.regrid);
    EXPECT_EQ(timing.startLatencyUs(), c.startLatencyUs);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StreamTimingAlign,
    ::testing::Values(AlignCase{"start_heard_when_expected_keeps_the_grid",
                                {25'000, 0},
                                {0, 0, 0},
                                false,
                                timeline,
                                originFor(25'000),
                                false,
                                25'000},
                      AlignCase{"start_on_a_slower_sink_lays_it_again_where_heard",
                                {40'000, 0},
                                {0, 0, 0},
                                false,
                                timeline,
                                originFor(40'000),
                                true,
                                40'000},
                      AlignCase{"a_first_start_behind_an_idle_sinks_lead_teaches_no_more_than_60ms",
                                {900'000, 0},
                                {0, 0, 0},
                                false,
                                timeline,
                                originFor(900'000),
                                true,
                                60'000},
                      AlignCase{"answers_ahead_by_part_of_a_cycle_take_the_earliest_origin",
                                {25'000, 0},
                                {1024, 0, 512},
                                false,
                                timeline,
                                originFor(25'000),
                                false,
                                25'000},
                      AlignCase{"after_a_stall_a_server_that_kept_reading_leaves_the_grid",
                                {25'000, 0},
                                {400, 200, 100},
                                true,
                                timeline,
                                originFor(25'000) + 100,
                                false,
                                25'000},
                      AlignCase{"after_a_stall_an_answer_made_before_the_server_caught_up_is_taken_again",
                                {25'000, 0},
                                {-framesOf(1'200'000), 0, 0, 0},
                                true,
                                timeline,
                                originFor(25'000),
                                false,
                                25'000},
                      AlignCase{"after_a_stall_a_read_position_that_stood_still_moves_the_grid_by_the_stall",
                                {25'000, 1'200'000},
                                {0, 0, 0},
                                true,
                                timeline,
                                originFor(25'000) - framesOf(1'200'000),
                                true,
                                25'000},
                      AlignCase{"a_tempo_change_before_the_check_lays_the_grid_from_the_new_timeline",
                                {25'000, 0},
                                {0, 0, 0},
                                false,
                                BeatTimeline{.bpmNum = 97, .originNs = 10'150'000'000},
                                originFor(25'000) + framesOf(150'000),
                                true,
                                25'000}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeardCase {
    const char* name;
    TimingReply reply;
    std::uint64_t nowUs;
    bool uncorked;
    std::int64_t heard; // the frame heard at nowUs
    std::int64_t lead;  // how far past it a write is safe
};

void PrintTo(const HeardCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamTimingHeard : public ::testing::TestWithParam<HeardCase> {};

TEST_P(StreamTimingHeard, the_heard_frame_and_the_lead_follow_the_servers_answer) {
    const HeardCase& c = GetParam();
    StreamTiming timing;
    timing.setFormat(rate, 45'000);
    EXPECT_EQ(timing.heardFrame(&c.reply, c.nowUs, c.uncorked), c.heard);
    EXPECT_EQ(timing.leadFrames(&c.reply), c.lead);
}

// 8 ms of safety and 45 ms for pipewire-pulse's quantum come on top of the sink's latency and the
// transport, the latter at most 20 ms.
INSTANTIATE_TEST_SUITE_P(
    Answers, StreamTimingHeard,
    ::testing::Values(
        HeardCase{"playing_the_listener_moves_on_in_real_time_since_the_answer",
                  {.readFrame = 9600,
                   .sinkUs = 20'000,
                   .transportUs = 1'000,
                   .stampUs = 5'000'000,
                   .playing = true},
                  5'030'000,
                  true,
                  9600 - 960 + 1440,
                  framesOf(8'000 + 45'000 + 20'000 + 1'000)},
        HeardCase{"corked_the_read_position_stands",
                  {.readFrame = 9600,
                   .sinkUs = 20'000,
                   .transportUs = 1'000,
                   .stampUs = 5'000'000,
                   .playing = true},
                  5'030'000,
                  false,
                  9600 - 960,
                  framesOf(8'000 + 45'000 + 20'000 + 1'000)},
        HeardCase{"not_yet_taken_up_by_the_sink_it_stands_too",
                  {.readFrame = 0, .sinkUs = 0, .transportUs = 0, .stampUs = 5'000'000, .playing = false},
                  5'030'000,
                  true,
                  0,
                  framesOf(8'000 + 45'000)},
        HeardCase{
            "an_answer_that_sat_in_a_frozen_server_counts_20ms_of_transport",
            {.readFrame = 4800, .sinkUs = 0, .transportUs = 1'200'000, .stampUs = 5'000'000, .playing = true},
            5'000'000,
            true,
            4800,
            framesOf(8'000 + 45'000 + 20'000)}),
    [](const auto& info) { return std::string(info.param.name); });

// The heard clicks' times: before fresh timing from the Start's own estimate, after it from the answer.
TEST(StreamTiming, a_frame_is_due_by_the_start_estimate_until_checked_then_by_the_answer) {
    StreamTiming timing;
    timing.setFormat(rate, 0);
    timing.startAt(1000, uncorkUs, sinkUs, timeline);
    const TimingReply reply{.readFrame = 1000 + framesOf(sinkUs) + 480,
                            .sinkUs = sinkUs,
                            .stampUs = uncorkUs + 40'000,
                            .playing = true};
    EXPECT_EQ(timing.dueOf(1000 + 4800, &reply, uncorkUs, true, false), uncorkUs + 25'000 + 100'000);
    EXPECT_EQ(timing.dueOf(1000 + 4800, &reply, uncorkUs + 40'000, true, true), uncorkUs + 40'000 + 90'000);
    // A frame already heard is due at once.
    EXPECT_EQ(timing.dueOf(1000, &reply, uncorkUs + 40'000, true, true), uncorkUs + 40'000);
}

// A sink that rendered silence ahead while idle plays it before the stream: the frame written at Start
// is heard once that has played, and the grid is laid for it.
TEST(StreamTiming, a_start_behind_a_sinks_silence_is_laid_where_the_first_frame_is_heard) {
    StreamTiming timing;
    timing.setFormat(rate, 0);
    EXPECT_FALSE(StreamTiming::sinkHoldsBack(sinkUs));
    EXPECT_TRUE(StreamTiming::sinkHoldsBack(1'300'000));
    EXPECT_EQ(timing.startAt(0, uncorkUs, 1'300'000, timeline), -framesOf(100'000 + 1'300'000));
    EXPECT_EQ(timing.dueOf(4800, nullptr, uncorkUs, true, false), uncorkUs + 1'300'000 + 100'000);
    // What the next Start expects is what it measures, not this.
    EXPECT_EQ(timing.startLatencyUs(), 25'000u);
}

// The server's requests come every 110 ms or so; none for longer than the queue lasts is a stall, and
// the underrun that follows it is the same event.
TEST(StreamTiming, a_silence_longer_than_the_queue_is_one_stall) {
    StreamTiming timing;
    timing.refilled(1'000'000);
    EXPECT_FALSE(timing.stalledAt(1'000'000 + StreamTiming::queueUs));
    EXPECT_TRUE(timing.stalledAt(1'000'000 + StreamTiming::queueUs + 20'000));
    EXPECT_TRUE(timing.newGlitch(1'300'000));
    EXPECT_FALSE(timing.newGlitch(1'350'000));
    EXPECT_TRUE(timing.newGlitch(2'000'000));
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// Following a master's tempo and placing beats on its transport, without a JACK server.
#include "sync/BeatClock.h"
#include "sync/TempoFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace pendrel::sync;

namespace {

struct FollowCase {
    const char* name;
    std::vector<double> exact;      // the master's tempo, reading after reading
    std::vector<int> shown;         // what is shown after each (0: nothing new)
    std::vector<bool> clamped = {}; // per reading that showed something, where it matters
};

class Following : public ::testing::TestWithParam<FollowCase> {};

TEST_P(Following, shows_whole_tempos_with_a_hold_against_flicker) {
    const FollowCase& c = GetParam();
    TempoFollower follower;
    std::size_t clampedAt = 0;
    for (std::size_t i = 0; i < c.exact.size(); ++i) {
        const auto shown = follower.update(c.exact[i]);
        SCOPED_TRACE(::testing::Message() << "reading " << i << ": " << c.exact[i]);
        EXPECT_EQ(shown ? shown->bpm : 0, c.shown[i]);
        if (shown && clampedAt < c.clamped.size()) {
            EXPECT_EQ(shown->clamped, c.clamped[clampedAt++]);
        }
    }
}

const double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    TempoFollower, Following,
    ::testing::Values(FollowCase{"first_reading_shows_at_once_rounded", {97.3}, {97}},
                      FollowCase{"half_rounds_up", {133.5}, {134}},
                      FollowCase{"just_below_half_rounds_down", {97.49}, {97}},
                      FollowCase{"jitter_across_the_boundary_changes_nothing",
                                 {120.4, 120.6, 120.4, 120.6, 120.79},
                                 {120, 0, 0, 0, 0}},
                      FollowCase{"jitter_from_above_holds_too", {120.6, 120.4, 120.21}, {121, 0, 0}},
                      FollowCase{"eight_tenths_away_moves", {120.4, 120.8}, {120, 121}},
                      FollowCase{"eight_tenths_below_moves", {121.0, 120.2}, {121, 120}},
                      FollowCase{"a_jump_shows_the_new_rounded_tempo", {97.3, 133.5}, {97, 134}},
                      FollowCase{"every_move_of_eight_tenths_shows", {97.3, 96.2, 97.0}, {97, 96, 97}},
                      FollowCase{
                          "above_240_is_clamped_and_said", {300, 305, 239.0}, {240, 0, 239}, {true, false}},
                      FollowCase{"240_and_a_half_rounds_past_the_top", {240.5}, {240}, {true}},
                      FollowCase{"240_and_four_tenths_is_in_range", {240.4}, {240}, {false}},
                      FollowCase{"below_half_a_bpm_is_clamped_to_1", {0.3}, {1}, {true}},
                      FollowCase{"no_tempo_shows_nothing", {0, -5, nan, 97.3}, {0, 0, 0, 97}}),
    [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

TEST(TempoFollower, following_again_shows_the_next_tempo_at_once) {
    TempoFollower follower;
    ASSERT_EQ(follower.update(120.4)->bpm, 120);
    EXPECT_FALSE(follower.update(120.6));
    follower.restart();
    ASSERT_TRUE(follower.update(120.6));
    EXPECT_EQ(*follower.shown(), 121);
}

// A master like the tests' own: beat b at frame b * 60 * rate / bpm from frame 0.
TransportCycle cycleAt(std::uint32_t frame, double bpm, bool rolling = true) {
    const double beats = frame * bpm / (60.0 * 48000);
    return {.rolling = rolling, .bbt = true, .frame = frame, .bpm = bpm, .beats = beats};
}

struct Rendered {
    std::vector<std::int64_t> clicks; // transport frames where a click starts
    std::vector<std::int64_t> clocks;
    int starts = 0, stops = 0;
};

void recordMidi(void* context, std::uint32_t offset, std::uint8_t byte) {
    auto* r = static_cast<std::pair<Rendered*, std::int64_t>*>(context);
    if (byte == midiClock)
        r->first->clocks.push_back(r->second + offset);
    r->first->starts += byte == midiStart;
    r->first->stops += byte == midiStop;
}

// Renders cycle after cycle from `from`; every `staleEvery`th cycle the master is late and reports the
// position of the cycle before, as after an xrun.
void render(BeatClock& clock, Rendered& out, std::uint32_t from, std::uint32_t frames, double bpm,
            bool rolling, std::uint32_t staleEvery = 0) {
    const BeatControls controls{.following = true, .metronome = true, .click = true, .bpm = 97};
    std::vector<float> audio(256);
    for (std::uint32_t at = from; at < from + frames; at += rolling ? 256 : 0) {
        std::pair<Rendered*, std::int64_t> context{&out, at};
        TransportCycle cycle = cycleAt(at, bpm, rolling);
        if (staleEvery && (at / 256) % staleEvery == 0 && at >= from + 256)
            cycle.beats = cycleAt(at - 256, bpm).beats;
        clock.process(256, 48000, at, cycle, controls, audio.data(),
                      {.context = &context, .write = &recordMidi});
        for (std::uint32_t i = 0; i < 256; ++i)
            if (audio[i] == 1.0f)
                out.clicks.push_back(std::int64_t(at) + i);
        if (!rolling)
            break;
    }
}

TEST(BeatClock, clicks_and_clocks_land_on_the_exact_frames_of_a_fractional_tempo_and_a_relocate) {
    BeatClock clock;
    clock.setClick({1.0f, 0.25f});
    Rendered out;
    render(clock, out, 0, 256 * 2000, 97.3, true);
    render(clock, out, 1000000, 256 * 1000, 97.3, true); // a relocate, 33.78 beats in
    // Beat n at ceil(n * 28800000 / 973), clock k at ceil(k * 1200000 / 973).
    std::vector<std::int64_t> beats, clocks;
    for (std::int64_t n = 0; (n * 28800000 + 972) / 973 < 512000; ++n)
        beats.push_back((n * 28800000 + 972) / 973);
    for (std::int64_t n = 34; (n * 28800000 + 972) / 973 < 1000000 + 256000; ++n)
        beats.push_back((n * 28800000 + 972) / 973);
    for (std::int64_t k = 0; (k * 1200000 + 972) / 973 < 512000; ++k)
        clocks.push_back((k * 1200000 + 972) / 973);
    for (std::int64_t k = 34 * 24 - 23; (k * 1200000 + 972) / 973 < 1000000 + 256000; ++k)
        if ((k * 1200000 + 972) / 973 >= 1000000)
            clocks.push_back((k * 1200000 + 972) / 973);
    EXPECT_EQ(out.clicks, beats);
    EXPECT_EQ(out.clocks, clocks);
    EXPECT_EQ(out.starts, 1);
    EXPECT_EQ(out.stops, 0);

    // Stopped: silence, and the clock stops.
    Rendered stopped;
    render(clock, stopped, 1256000, 256, 97.3, false);
    EXPECT_TRUE(stopped.clicks.empty());
    EXPECT_EQ(stopped.stops, 1);
}

TEST(BeatClock, a_master_late_by_a_cycle_moves_no_click) {
    BeatClock exact, late;
    exact.setClick({1.0f});
    late.setClick({1.0f});
    Rendered onTime, afterXruns;
    render(exact, onTime, 0, 256 * 3000, 97.3, true);
    render(late, afterXruns, 0, 256 * 3000, 97.3, true, 37);
    EXPECT_EQ(afterXruns.clicks, onTime.clicks);
    EXPECT_EQ(afterXruns.clocks, onTime.clocks);
}

// Following with no master publishing: the click and the clock keep the metronome's own grid in
// JACK's frames, clock k exactly ceil(k * 2880000 / (97 * 24)) frames after Start's cycle.
TEST(BeatClock, without_a_master_the_metronomes_own_grid_is_exact) {
    BeatClock clock;
    clock.setClick({1.0f});
    Rendered out;
    const BeatControls controls{.following = true, .metronome = true, .click = true, .bpm = 97};
    std::vector<float> audio(256);
    const std::uint32_t origin = 4096;
    for (std::uint32_t at = origin; at < origin + 256 * 1000; at += 256) {
        std::pair<Rendered*, std::int64_t> context{&out, at};
        clock.process(256, 48000, at, {.rolling = true, .bbt = false, .frame = at}, controls, audio.data(),
                      {.context = &context, .write = &recordMidi});
        for (std::uint32_t i = 0; i < 256; ++i)
            if (audio[i] == 1.0f)
                out.clicks.push_back(std::int64_t(at) + i);
    }
    ASSERT_FALSE(out.clocks.empty());
    for (std::size_t i = 0; i < out.clocks.size(); ++i)
        EXPECT_EQ(out.clocks[i] - origin, (std::int64_t(24 + i) * 2880000 + 97 * 24 - 1) / (97 * 24)) << i;
    for (std::size_t n = 0; n < out.clicks.size(); ++n)
        EXPECT_EQ(out.clicks[n] - origin, (std::int64_t(n + 1) * 2880000 + 96) / 97) << n;
    EXPECT_EQ(out.starts, 1);
}

// The metronome's own beats from its timeline on the monotonic clock: cycles of 240 frames at 48 kHz are
// 5 ms each, and frame f is heard at f * 1e9 / 48000 ns, so clock k falls on the first frame at or after
// its host time. A tempo change mid-run moves the timeline: the next clock is one new clock after the
// change, with none missing before it and none twice.
struct TimelineRun {
    const char* name;
    pendrel::tempo::BeatTimeline first;
    std::int64_t changeNs; // 0: none
    int newBpm;
};

class BeatClockTimeline : public ::testing::TestWithParam<TimelineRun> {};

TEST_P(BeatClockTimeline, clocks_and_clicks_fall_on_the_frames_of_the_timelines_host_times) {
    const TimelineRun& run = GetParam();
    constexpr std::int64_t cycleNs = 5'000'000;
    auto frameOf = [](std::int64_t ns) { return (ns * 48 + 999'999) / 1'000'000; }; // ceil(ns * 48000 / 1e9)
    BeatClock clock;
    clock.setClick({1.0f});
    Rendered out;
    std::vector<float> audio(240);
    pendrel::tempo::BeatTimeline timeline = run.first;
    std::vector<std::int64_t> clocks; // expected
    const std::int64_t endNs = 4'000'000'000;
    for (std::int64_t startNs = 1'000'000'000; startNs < endNs; startNs += cycleNs) {
        if (run.changeNs && startNs == run.changeNs)
            timeline = {.bpm = run.newBpm, .originNs = run.changeNs};
        const auto at = std::uint32_t(startNs * 48 / 1'000'000);
        std::pair<Rendered*, std::int64_t> context{&out, at};
        const BeatControls controls{
            .metronome = true, .click = true, .bpm = timeline.bpm, .timeline = timeline};
        clock.process(240, 48000, at, {}, controls, audio.data(), {.context = &context, .write = &recordMidi},
                      {.startNs = startNs, .endNs = startNs + cycleNs});
        for (std::uint32_t i = 0; i < 240; ++i)
            if (audio[i] == 1.0f)
                out.clicks.push_back(std::int64_t(at) + i);
    }
    std::vector<std::int64_t> expectedClocks, expectedClicks;
    auto expectFrom = [&](const pendrel::tempo::BeatTimeline& t, std::int64_t fromNs, std::int64_t toNs) {
        for (std::int64_t k = t.firstStepAtOrAfter(fromNs, 24); t.stepNs(k, 24) < toNs; ++k) {
            // The MIDI clock starts on a beat.
            if (expectedClocks.empty() && k % 24 != 0)
                continue;
            expectedClocks.push_back(frameOf(t.stepNs(k, 24)));
            if (k % 24 == 0)
                expectedClicks.push_back(frameOf(t.stepNs(k, 24)));
        }
    };
    expectFrom(run.first, 1'000'000'000, run.changeNs ? run.changeNs : endNs);
    if (run.changeNs)
        expectFrom({.bpm = run.newBpm, .originNs = run.changeNs}, run.changeNs, endNs);
    EXPECT_EQ(out.clocks, expectedClocks);
    EXPECT_EQ(out.clicks, expectedClicks);
    EXPECT_EQ(out.starts, 1);
    EXPECT_EQ(out.stops, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, BeatClockTimeline,
                         ::testing::Values(TimelineRun{"at_97_bpm_from_a_beat_before_the_first_cycle",
                                                       {.bpm = 97, .originNs = 987'654'321},
                                                       0,
                                                       0},
                                           TimelineRun{
                                               "at_120_bpm", {.bpm = 120, .originNs = 1'000'000'000}, 0, 0},
                                           TimelineRun{"from_120_to_97_bpm_without_a_gap_or_a_clock_twice",
                                                       {.bpm = 120, .originNs = 1'000'000'000},
                                                       2'105'000'000,
                                                       97}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

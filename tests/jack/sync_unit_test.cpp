// SPDX-License-Identifier: GPL-3.0-or-later
// Following a master's tempo and placing beats on its transport, without a JACK server.
#include "sync/BeatClock.h"
#include "sync/MasterFigures.h"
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
        // A second apart: past the steady time, so only the hold and the rounding decide.
        const auto shown = follower.update(c.exact[i], std::int64_t(i) * 1000);
        SCOPED_TRACE(::testing::Message() << "reading " << i << ": " << c.exact[i]);
        EXPECT_EQ(shown ? shown->bpm : 0, c.shown[i]);
        if (shown && clampedAt < c.clamped.size()) {
            EXPECT_EQ(shown->clamped, c.clamped[clampedAt++]);
        }
    }
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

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
                      FollowCase{"no_tempo_shows_nothing", {0, -5, nan, 97.3}, {0, 0, 0, 97}},
                      FollowCase{"beyond_what_a_master_may_publish_is_no_tempo",
                                 {97.3, inf, 1e12, 999.01, -inf, 999},
                                 {97, 0, 0, 0, 0, 240},
                                 {false, true}}),
    [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

TEST(TempoFollower, following_again_shows_the_next_tempo_at_once) {
    TempoFollower follower;
    ASSERT_EQ(follower.update(120.4, 0)->bpm, 120);
    EXPECT_FALSE(follower.update(120.6, 1000));
    follower.restart();
    ASSERT_TRUE(follower.update(120.6, 1010));
    EXPECT_EQ(*follower.shown(), 121);
}

// Readings every 50 ms, as the window polls.
TEST(TempoFollower, a_master_flipping_every_cycle_moves_the_pages_a_few_times_a_second_at_most) {
    TempoFollower follower;
    int changes = 0;
    for (std::int64_t ms = 0; ms < 10000; ms += 50)
        changes += follower.update((ms / 50) % 2 ? 240.0 : 60.0, ms).has_value();
    EXPECT_LE(changes, 10000 / TempoFollower::steadyMs + 1);
    EXPECT_GE(changes, 10000 / TempoFollower::steadyMs - 1); // still following, four times a second
}

TEST(TempoFollower, a_real_change_after_a_steady_stretch_shows_at_the_first_reading) {
    TempoFollower follower;
    ASSERT_TRUE(follower.update(97.3, 0));
    EXPECT_EQ(follower.update(133.5, 300)->bpm, 134);
    // A change right after it waits out the steady time, then shows.
    EXPECT_FALSE(follower.update(60, 350));
    EXPECT_FALSE(follower.update(60, 500));
    EXPECT_EQ(follower.update(60, 550)->bpm, 60);
}

TEST(TempoFollower, the_tips_and_pendrel_calc_say_the_same_of_every_figure) {
    const std::pair<double, const char*> cases[] = {
        {97.3, "97.30 bpm"},
        {300, "300.00 bpm (beyond the pages' 1 to 240: shown as 240)"},
        {0.3, "0.30 bpm (beyond the pages' 1 to 240: shown as 1)"},
        {999, "999.00 bpm (beyond the pages' 1 to 240: shown as 240)"},
        {1000, "no usable tempo (1000.00 bpm)"},
        {1e12, "no usable tempo (1000000000000.00 bpm)"},
        {inf, "no usable tempo (inf bpm)"},
        {-inf, "no usable tempo (-inf bpm)"},
        {-120, "no usable tempo (-120.00 bpm)"},
        {0, "no usable tempo (0.00 bpm)"},
        {nan, "no usable tempo (nan bpm)"},
        {-nan, "no usable tempo (nan bpm)"},
    };
    for (const auto& [exact, text] : cases)
        EXPECT_EQ(TempoFollower::describe(exact), text) << exact;
}

struct FiguresCase {
    const char* name;
    BarBeatTick figures;
    double bpm = 120;
    double beats = -1; // -1: refused
};

class MasterFiguresTest : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(MasterFiguresTest, are_judged_before_any_beat_is_placed) {
    const FiguresCase& c = GetParam();
    const std::optional<double> beats = songBeats(c.figures, c.bpm, 48000);
    if (c.beats < 0) {
        EXPECT_FALSE(beats.has_value()) << *beats;
    } else {
        ASSERT_TRUE(beats.has_value());
        EXPECT_DOUBLE_EQ(*beats, c.beats);
    }
}

constexpr BarBeatTick bar3 = {
    .bar = 3, .beat = 2, .tick = 480, .beatsPerBar = 4, .ticksPerBeat = 1920}; // 9.25 beats in

BarBeatTick with(BarBeatTick f, void (*change)(BarBeatTick&)) {
    change(f);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    SongBeats, MasterFiguresTest,
    ::testing::Values(
        FiguresCase{"bar_beat_and_tick", bar3, 120, 9.25},
        FiguresCase{"the_finer_tick",
                    with(bar3,
                         [](BarBeatTick& f) {
                             f.hasTickDouble = true;
                             f.tickDouble = 960;
                         }),
                    120, 9.5},
        FiguresCase{"a_frame_offset_of_a_quarter_second_at_120",
                    with(bar3,
                         [](BarBeatTick& f) {
                             f.hasFrameOffset = true;
                             f.frameOffset = 12000;
                         }),
                    120, 9.75},
        FiguresCase{"a_short_last_beat_of_three_and_a_half",
                    with(bar3,
                         [](BarBeatTick& f) {
                             f.beatsPerBar = 3.5;
                             f.beat = 4;
                         }),
                    120, 10.25},
        FiguresCase{"tempo_infinite", bar3, inf}, FiguresCase{"tempo_1e12", bar3, 1e12},
        FiguresCase{"tempo_nan", bar3, nan}, FiguresCase{"tempo_zero", bar3, 0},
        FiguresCase{"beats_per_bar_1e30", with(bar3, [](BarBeatTick& f) { f.beatsPerBar = 1e30; })},
        FiguresCase{"beats_per_bar_nan", with(bar3, [](BarBeatTick& f) { f.beatsPerBar = nan; })},
        FiguresCase{"beats_per_bar_zero", with(bar3, [](BarBeatTick& f) { f.beatsPerBar = 0; })},
        FiguresCase{"ticks_per_beat_zero", with(bar3, [](BarBeatTick& f) { f.ticksPerBeat = 0; })},
        FiguresCase{"ticks_per_beat_infinite", with(bar3, [](BarBeatTick& f) { f.ticksPerBeat = inf; })},
        FiguresCase{"tick_nan", with(bar3,
                                     [](BarBeatTick& f) {
                                         f.hasTickDouble = true;
                                         f.tickDouble = nan;
                                     })},
        FiguresCase{"tick_negative", with(bar3, [](BarBeatTick& f) { f.tick = -1; })},
        FiguresCase{"tick_past_the_beat", with(bar3, [](BarBeatTick& f) { f.tick = 1921; })},
        FiguresCase{"bar_zero", with(bar3, [](BarBeatTick& f) { f.bar = 0; })},
        FiguresCase{"beat_zero", with(bar3, [](BarBeatTick& f) { f.beat = 0; })},
        FiguresCase{"beat_past_the_bar", with(bar3, [](BarBeatTick& f) { f.beat = 5; })},
        FiguresCase{"a_beat_count_past_two_to_the_32", with(bar3,
                                                            [](BarBeatTick& f) {
                                                                f.bar = 2147483647;
                                                                f.beatsPerBar = 1000;
                                                            })}),
    [](const ::testing::TestParamInfo<FiguresCase>& info) { return std::string(info.param.name); });

// A master like the tests' own: beat b at frame b * 60 * rate / bpm from frame 0.
TransportCycle cycleAt(std::uint32_t frame, double bpm, bool rolling = true) {
    const double beats = frame * bpm / (60.0 * 48000);
    return {.rolling = rolling, .bbt = true, .frame = frame, .bpm = bpm, .beats = beats};
}

using pendrel::tempo::BeatSnapshot;
using pendrel::tempo::BeatSource;
using pendrel::tempo::BeatTimeline;

// The owner's decision while following a transport with the metronome running and the click on JACK.
BeatSnapshot followingBeat() {
    return {.timeline = BeatTimeline::whole(97, 0),
            .source = BeatSource::JackTransport,
            .running = true,
            .clickOnJack = true};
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
    const BeatSnapshot beat = followingBeat();
    std::vector<float> audio(256);
    for (std::uint32_t at = from; at < from + frames; at += rolling ? 256 : 0) {
        std::pair<Rendered*, std::int64_t> context{&out, at};
        TransportCycle cycle = cycleAt(at, bpm, rolling);
        if (staleEvery && (at / 256) % staleEvery == 0 && at >= from + 256)
            cycle.beats = cycleAt(at - 256, bpm).beats;
        clock.process(256, 48000, cycle, beat, audio.data(), {.context = &context, .write = &recordMidi});
        for (std::uint32_t i = 0; i < 256; ++i)
            if (audio[i] == 1.0f)
                out.clicks.push_back(std::int64_t(at) + i);
        if (!rolling)
            break;
    }
}

// The transport's beats as a timeline on the host clock: a beat cut to the microsecond, beat 0 at the
// last whole song beat, so that the cut never adds up over a long song; figures no master may publish
// give none.
TEST(TransportBeats, lay_the_songs_beats_on_the_host_clock_from_the_last_whole_beat) {
    using pendrel::sync::transportBeats;
    const auto at = transportBeats(2.5, 120, 4, 10'000'000'000);
    EXPECT_EQ(at.timeline.bpmNum, 60'000'000);
    EXPECT_EQ(at.timeline.bpmDen, 500'000);
    EXPECT_EQ(at.firstBeat, 2);
    EXPECT_EQ(at.timeline.originNs, 10'000'000'000 - 250'000'000);
    EXPECT_TRUE(at.timeline.shared);
    // 97.3 bpm, a million beats in: beat 0 lies within a microsecond of where the exact tempo puts it.
    const double beats = 1'000'000.25;
    const auto far = transportBeats(beats, 97.3, 3, 0);
    EXPECT_EQ(far.firstBeat, 1'000'000);
    EXPECT_NEAR(double(far.timeline.originNs), -0.25 * 60e9 / 97.3, 1000.0);

    // The same beats a cycle later and a few beats on are the same; a relocate by a fraction of a beat,
    // another tempo or another bar are not.
    const auto later = transportBeats(5.75, 120, 4, 11'625'000'000);
    EXPECT_TRUE(at.sameBeats(later, 1000));
    EXPECT_TRUE(later.sameBeats(at, 1000));
    EXPECT_FALSE(at.sameBeats(transportBeats(5.70, 120, 4, 11'625'000'000), 1000));
    EXPECT_FALSE(at.sameBeats(transportBeats(2.5, 121, 4, 10'000'000'000), 1000));
    EXPECT_FALSE(at.sameBeats(transportBeats(2.5, 120, 3, 10'000'000'000), 1000));

    for (const double bpm : {0.0, -1.0, 1000.0, std::nan("")})
        EXPECT_FALSE(transportBeats(2.5, bpm, 4, 0).valid()) << bpm;
    for (const double song : {-0.5, 4294967296.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(transportBeats(song, 120, 4, 0).valid()) << song;
    EXPECT_FALSE(pendrel::sync::TransportBeats{}.sameBeats(pendrel::sync::TransportBeats{}, 1000));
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

// What a bad master's figures do to a cycle, as JackClient hands them on or as they might arrive.
struct BadCycle {
    const char* name;
    void (*spoil)(TransportCycle&);
};

class BadFigures : public ::testing::TestWithParam<BadCycle> {};

// 97.3 bpm from frame 0 for 400 cycles, then the bad figures for 400 cycles with a relocate among them
// (a fresh starting point), then good figures again.
Rendered renderWithBadStretch(void (*spoil)(TransportCycle&)) {
    BeatClock clock;
    clock.setClick({1.0f});
    Rendered out;
    const BeatSnapshot beat = followingBeat();
    std::vector<float> audio(256);
    for (std::uint32_t n = 0; n < 1200; ++n) {
        const std::uint32_t at = n * 256;
        std::pair<Rendered*, std::int64_t> context{&out, at};
        TransportCycle cycle = cycleAt(at, 97.3);
        if (spoil && n >= 400 && n < 800)
            spoil(cycle);
        clock.process(256, 48000, cycle, beat, audio.data(), {.context = &context, .write = &recordMidi});
        for (std::uint32_t i = 0; i < 256; ++i)
            if (audio[i] == 1.0f)
                out.clicks.push_back(std::int64_t(at) + i);
    }
    return out;
}

TEST_P(BadFigures, leave_the_grid_in_force_as_it_was) {
    const Rendered good = renderWithBadStretch(nullptr);
    const Rendered spoilt = renderWithBadStretch(GetParam().spoil);
    EXPECT_EQ(spoilt.clicks, good.clicks);
    EXPECT_EQ(spoilt.clocks, good.clocks);
    EXPECT_EQ(spoilt.starts, 1);
    EXPECT_EQ(spoilt.stops, 0);
}

// From a fresh start on bad figures there is no grid to keep: the owner's beats click, a click a beat,
// no more. Cycles of 240 frames at 48 kHz are 5 ms each, and frame f is heard at f * 1e9 / 48000 ns.
TEST_P(BadFigures, at_a_fresh_start_count_as_no_master) {
    BeatClock clock;
    clock.setClick({1.0f});
    Rendered out;
    BeatSnapshot beat = followingBeat();
    beat.timeline = BeatTimeline::whole(97, 1'000'000);
    std::vector<float> audio(240);
    for (std::uint32_t at = 0; at < 240 * 1200; at += 240) { // 6 s at 48 kHz
        std::pair<Rendered*, std::int64_t> context{&out, at};
        TransportCycle cycle = cycleAt(at, 97.3);
        GetParam().spoil(cycle);
        const std::int64_t startNs = std::int64_t(at) * 1'000'000 / 48 + 1'000'000'000;
        clock.process(240, 48000, cycle, beat, audio.data(), {.context = &context, .write = &recordMidi},
                      {.startNs = startNs, .endNs = startNs + 5'000'000});
        for (std::uint32_t i = 0; i < 240; ++i)
            if (audio[i] == 1.0f)
                out.clicks.push_back(std::int64_t(at) + i);
    }
    // Every clock of the beats from the first cycle on, the MIDI clock from the first beat on, each on the
    // first frame at or after its host time.
    std::vector<std::int64_t> clicks, clocks;
    for (std::int64_t k = beat.timeline.firstStepAtOrAfter(1'000'000'000, 24);; ++k) {
        const std::int64_t frame = ((beat.timeline.stepNs(k, 24) - 1'000'000'000) * 48 + 999'999) / 1'000'000;
        if (frame >= 240 * 1200)
            break;
        if (k % 24 == 0)
            clicks.push_back(frame);
        if (!clocks.empty() || k % 24 == 0)
            clocks.push_back(frame);
    }
    EXPECT_EQ(out.clicks, clicks);
    EXPECT_EQ(out.clocks, clocks);
}

INSTANTIATE_TEST_SUITE_P(
    BeatClock, BadFigures,
    ::testing::Values(BadCycle{"judged_bad_by_the_link",
                               [](TransportCycle& c) {
                                   c.bbt = false;
                                   c.badFigures = true;
                                   c.bpm = 0;
                               }},
                      BadCycle{"tempo_infinite", [](TransportCycle& c) { c.bpm = inf; }},
                      BadCycle{"tempo_1e12", [](TransportCycle& c) { c.bpm = 1e12; }},
                      BadCycle{"tempo_1e6", [](TransportCycle& c) { c.bpm = 1e6; }},
                      BadCycle{"tempo_nan", [](TransportCycle& c) { c.bpm = nan; }},
                      BadCycle{"tempo_negative", [](TransportCycle& c) { c.bpm = -120; }},
                      BadCycle{"beats_nan", [](TransportCycle& c) { c.beats = nan; }},
                      BadCycle{"beats_infinite", [](TransportCycle& c) { c.beats = inf; }},
                      BadCycle{"beats_1e30", [](TransportCycle& c) { c.beats = 1e30; }},
                      BadCycle{"beats_negative", [](TransportCycle& c) { c.beats = -4; }}),
    [](const ::testing::TestParamInfo<BadCycle>& info) { return std::string(info.param.name); });

// 999 bpm, the most a master may publish, at the lowest and the highest rate a cycle runs at: clocks
// at 24 a beat, 399.6 a second, far below the 3125 bytes a second MIDI carries.
TEST(BeatClock, the_fastest_tempo_sends_no_more_than_midi_carries) {
    for (const std::uint32_t rate : {1000u, 1000000u}) {
        BeatClock clock;
        Rendered out;
        BeatSnapshot beat = followingBeat();
        beat.clickOnJack = false;
        const double perFrame = 999.0 / (60.0 * rate);
        const std::uint32_t frames = rate * 10 / 64 * 64; // ten seconds, to the cycle
        for (std::uint32_t at = 0; at < frames; at += 64) {
            std::pair<Rendered*, std::int64_t> context{&out, at};
            const TransportCycle cycle{
                .rolling = true, .bbt = true, .frame = at, .bpm = 999, .beats = at * perFrame};
            clock.process(64, rate, cycle, beat, nullptr, {.context = &context, .write = &recordMidi});
        }
        EXPECT_NEAR(double(out.clocks.size()), std::ceil(frames * 999.0 * 24 / (60.0 * rate)), 1) << rate;
        EXPECT_LT(out.clocks.size(), 4000u) << rate;
        for (std::size_t i = 1; i < out.clocks.size(); ++i)
            ASSERT_GT(out.clocks[i], out.clocks[i - 1]) << rate;
    }
}

// A client the server did not run for a while (an xrun, this process stopped): the cycle after the
// gap sends every clock that came due in it, late, at its first frames, and the clocks go on from there on
// their host times; none is missing and none comes twice, so the count from Start to every beat stays 24
// a beat. A gap longer than a second is no xrun: the clock stops and starts afresh on the next beat.
// A correction of the server's clock estimate (a cycle whose host times step back) repeats no clock.
struct GapCase {
    const char* name;
    std::int64_t gapNs;      // the cycles skipped, in host time
    std::int64_t stepBackNs; // the next cycle's host times lie this much earlier than they should
    bool restarts;           // the clock starts afresh after the gap
};

class BeatClockGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(BeatClockGap, sends_every_clock_that_came_due_and_none_twice) {
    const GapCase& gap = GetParam();
    constexpr std::int64_t cycleNs = 5'000'000, baseNs = 1'000'000'000;
    BeatClock clock;
    clock.setClick({1.0f});
    const BeatSnapshot beat{
        .timeline = BeatTimeline::whole(120, baseNs), .running = true, .clickOnJack = true};
    struct Sent {
        std::int64_t cycleNs;
        std::uint32_t offset;
        std::uint8_t byte;
    };
    std::vector<Sent> sent;
    std::int64_t cycle = baseNs;
    auto write = [](void* context, std::uint32_t offset, std::uint8_t byte) {
        auto* c = static_cast<std::pair<std::vector<Sent>*, std::int64_t>*>(context);
        c->first->push_back({c->second, offset, byte});
    };
    std::vector<float> audio(240);
    auto run = [&](std::int64_t startNs) {
        std::pair<std::vector<Sent>*, std::int64_t> context{&sent, startNs};
        clock.process(240, 48000, {}, beat, audio.data(), {.context = &context, .write = write},
                      {.startNs = startNs, .endNs = startNs + cycleNs});
    };
    for (; cycle < baseNs + 2'000'000'000; cycle += cycleNs)
        run(cycle);
    const std::int64_t gapFromNs = cycle;
    const std::int64_t resumeNs = cycle + gap.gapNs;
    run(resumeNs - gap.stepBackNs);
    for (cycle = resumeNs + cycleNs; cycle < resumeNs + 2'000'000'000; cycle += cycleNs)
        run(cycle);

    std::vector<std::int64_t> clocks; // host time of each clock's frame
    int starts = 0, stops = 0;
    for (const Sent& e : sent) {
        starts += e.byte == midiStart;
        stops += e.byte == midiStop;
        if (e.byte == midiClock)
            clocks.push_back(e.cycleNs + std::int64_t(e.offset) * cycleNs / 240);
    }
    EXPECT_EQ(starts, gap.restarts ? 2 : 1);
    EXPECT_EQ(stops, gap.restarts ? 1 : 0);
    // Clock k of 120 bpm lies at baseNs + k * 20.8333 ms. The MIDI clock begins on beat 1, clock 24, and
    // every clock due up to the end of the run is sent; after a stall it begins afresh on the first beat
    // after the stall, and the clocks due in the stall are not sent.
    const BeatTimeline& t = beat.timeline;
    std::vector<std::int64_t> expected;
    for (std::int64_t k = 24; t.stepNs(k, 24) < cycle; ++k) {
        const std::int64_t due = t.stepNs(k, 24);
        if (gap.restarts && due >= gapFromNs &&
            (due < resumeNs || k < t.firstStepAtOrAfter(resumeNs, 1) * 24))
            continue;
        expected.push_back(k);
    }
    ASSERT_EQ(clocks.size(), expected.size());
    int late = 0;
    for (std::size_t i = 0; i < clocks.size(); ++i) {
        const std::int64_t due = t.stepNs(expected[i], 24);
        // On time, to the frame (20.8 us); or late, at the first frames of the first cycle after the gap.
        EXPECT_GE(clocks[i], due - gap.stepBackNs) << "clock " << expected[i] << " came early";
        if (clocks[i] - due > 21'000) {
            ++late;
            // Due in the gap, or in the stretch a step back of the clock's estimate left between cycles.
            EXPECT_LT(due, resumeNs + cycleNs) << "clock " << expected[i] << " is late after the gap";
            EXPECT_LE(clocks[i] - due, gap.gapNs + cycleNs) << "clock " << expected[i];
        }
    }
    EXPECT_EQ(late > 0, gap.gapNs > 0 && !gap.restarts) << late << " clocks late";
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, BeatClockGap,
    ::testing::Values(GapCase{"no_gap", 0, 0, false}, GapCase{"an_xrun_of_100_ms", 100'000'000, 0, false},
                      GapCase{"an_xrun_of_100_ms_and_the_clock_estimate_stepping_back", 100'000'000,
                              3'000'000, false},
                      GapCase{"a_stall_of_a_second_and_a_half_starts_afresh", 1'500'000'000, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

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
            timeline = pendrel::tempo::BeatTimeline::whole(run.newBpm, run.changeNs);
        const auto at = std::uint32_t(startNs * 48 / 1'000'000);
        std::pair<Rendered*, std::int64_t> context{&out, at};
        const BeatSnapshot beat{.timeline = timeline, .running = true, .clickOnJack = true};
        clock.process(240, 48000, {}, beat, audio.data(), {.context = &context, .write = &recordMidi},
                      {.startNs = startNs, .endNs = startNs + cycleNs});
        for (std::uint32_t i = 0; i < 240; ++i)
            if (audio[i] == 1.0f)
                out.clicks.push_back(std::int64_t(at) + i);
    }
    std::vector<std::int64_t> expectedClocks, expectedClicks;
    auto expectFrom = [&](const pendrel::tempo::BeatTimeline& t, std::int64_t fromNs, std::int64_t toNs) {
        for (std::int64_t k = t.firstStepAtOrAfter(fromNs, 24); t.stepNs(k, 24) < toNs; ++k) {
            if (k % 24 == 0)
                expectedClicks.push_back(frameOf(t.stepNs(k, 24)));
            // The MIDI clock starts on a beat, on a session's beats on a bar line.
            if (expectedClocks.empty() && k % (t.shared ? 96 : 24) != 0)
                continue;
            expectedClocks.push_back(frameOf(t.stepNs(k, 24)));
        }
    };
    expectFrom(run.first, 1'000'000'000, run.changeNs ? run.changeNs : endNs);
    if (run.changeNs)
        expectFrom(pendrel::tempo::BeatTimeline::whole(run.newBpm, run.changeNs), run.changeNs, endNs);
    EXPECT_EQ(out.clocks, expectedClocks);
    EXPECT_EQ(out.clicks, expectedClicks);
    EXPECT_EQ(out.starts, 1);
    EXPECT_EQ(out.stops, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BeatClockTimeline,
    ::testing::Values(TimelineRun{"at_97_bpm_from_a_beat_before_the_first_cycle",
                                  pendrel::tempo::BeatTimeline::whole(97, 987'654'321), 0, 0},
                      TimelineRun{"at_120_bpm", pendrel::tempo::BeatTimeline::whole(120, 1'000'000'000), 0,
                                  0},
                      TimelineRun{"from_120_to_97_bpm_without_a_gap_or_a_clock_twice",
                                  pendrel::tempo::BeatTimeline::whole(120, 1'000'000'000), 2'105'000'000, 97},
                      // A session at 97.3 bpm whose bar line lies a beat before the first cycle: clicks from
                      // the next beat, the MIDI clock from the next bar line, three beats later.
                      TimelineRun{"on_a_sessions_beats_the_clock_starts_on_its_bar_line",
                                  {.bpmNum = 60'000'000,
                                   .bpmDen = 616'650,
                                   .originNs = 1'000'000'000 - 616'650'000,
                                   .shared = true},
                                  0,
                                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// The JACK click with bars: each step at the frame of its host time with its voice (told apart here by
// their first sample), nothing before the Start's first step, and the MIDI clock's Start where the song
// begins, after the count-in.
TEST(BeatClockBars, each_step_sounds_its_voice_and_the_clock_starts_after_the_count_in) {
    using pendrel::tempo::Voice;
    constexpr std::int64_t cycleNs = 5'000'000;
    auto frameOf = [](std::int64_t ns) { return (ns * 48 + 999'999) / 1'000'000; };
    BeatClock clock;
    clock.setClick({.normal = {1.0f}, .accent = {0.5f}, .sub = {0.25f}});
    BeatSnapshot beat{.timeline = pendrel::tempo::BeatTimeline::whole(120, 1'000'000'000),
                      .running = true,
                      .clickOnJack = true,
                      .meter = pendrel::tempo::Meter::bar(3, 2, 1),
                      .barNs = 1'500'000'000,
                      .startNs = 1'500'000'000,
                      .songNs = 3'000'000'000};
    Rendered out;
    std::vector<std::pair<std::int64_t, float>> steps;
    std::vector<float> audio(240);
    for (std::int64_t startNs = 1'000'000'000; startNs < 4'000'000'000; startNs += cycleNs) {
        const auto at = std::uint32_t(startNs * 48 / 1'000'000);
        std::pair<Rendered*, std::int64_t> context{&out, at};
        clock.process(240, 48000, {}, beat, audio.data(), {.context = &context, .write = &recordMidi},
                      {.startNs = startNs, .endNs = startNs + cycleNs});
        for (std::uint32_t i = 0; i < 240; ++i)
            if (audio[i] != 0.0f)
                steps.emplace_back(std::int64_t(at) + i, audio[i]);
    }
    // Beats every 500 ms from 1.5 s, bars of three from there, a step between each two.
    std::vector<std::pair<std::int64_t, float>> expected;
    for (std::int64_t k = 6; k * 250'000'000 < 4'000'000'000; ++k) {
        const std::int64_t ns = k * 250'000'000;
        const std::int64_t fromBar = k - 6;
        expected.emplace_back(frameOf(ns), fromBar % 2 != 0 ? 0.25f : (fromBar / 2) % 3 == 0 ? 0.5f : 1.0f);
    }
    // Nothing before the first beat after the Start (1.5 s), not the step leading to it.
    EXPECT_EQ(steps, expected);
    // The song's first beat, a bar after the first (1.5 s + three beats), starts the MIDI clock.
    ASSERT_FALSE(out.clocks.empty());
    EXPECT_EQ(out.clocks.front(), frameOf(3'000'000'000));
    EXPECT_EQ(out.starts, 1);
}

// Other voices while the JACK click runs: the cycle takes them whole, a click sounding then goes on with
// the new samples only as far as they reach, and the next beat plays the new voice.
TEST(BeatClockVoices, new_voices_take_over_at_once_and_nothing_is_read_past_them) {
    BeatClock clock;
    clock.setClick(std::vector<float>(400, 1.0f));
    const BeatSnapshot beat{.timeline = pendrel::tempo::BeatTimeline::whole(120, 1'000'000'000),
                            .running = true,
                            .clickOnJack = true};
    std::vector<std::pair<std::int64_t, float>> heard;
    std::vector<float> audio(240);
    Rendered out;
    for (std::int64_t startNs = 1'000'000'000; startNs < 2'500'000'000; startNs += 5'000'000) {
        // The 400-sample click of the beat at 1.5 s has played 240 samples when the new voices come.
        if (startNs == 1'505'000'000) {
            BeatClock::Voices voices =
                BeatClock::completed({.normal = std::vector<float>(100, 0.5f), .accent = {}, .sub = {}});
            clock.swapClick(voices);
            EXPECT_EQ(voices.normal.size(), 400u); // the old ones, given back
        }
        const auto at = std::uint32_t(startNs * 48 / 1'000'000);
        std::pair<Rendered*, std::int64_t> context{&out, at};
        clock.process(240, 48000, {}, beat, audio.data(), {.context = &context, .write = &recordMidi},
                      {.startNs = startNs, .endNs = startNs + 5'000'000});
        for (std::uint32_t i = 0; i < 240; ++i)
            if (audio[i] != 0.0f && startNs >= 1'500'000'000)
                heard.emplace_back(std::int64_t(at) + i, audio[i]);
    }
    std::vector<std::pair<std::int64_t, float>> expected;
    for (std::int64_t f = 72000; f < 72240; ++f)
        expected.emplace_back(f, 1.0f); // the old click up to the change
    for (std::int64_t f = 96000; f < 96100; ++f)
        expected.emplace_back(f, 0.5f); // the next beat (2 s) with the new one
    EXPECT_EQ(heard, expected);
}

} // namespace

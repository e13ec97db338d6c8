// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/BeatScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using pendrel::audio::BeatScheduler;

namespace {

// A click whose every sample differs from silence and from its neighbours, so that a copy placed one
// frame off, cut short or restarted shows up in a sample comparison.
std::vector<std::int16_t> rampClick(std::int64_t frames, int channels = 1) {
    std::vector<std::int16_t> click(std::size_t(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            click[std::size_t(i * channels + c)] = std::int16_t(1 + (i % 30000) + 1000 * c);
    return click;
}

// Frame of beat n counted from an origin, straight from the definition: n beats of rate*60/bpm frames,
// cut to a whole frame. Plain 64-bit arithmetic is enough for the runs these tests make.
std::int64_t exactBeat(std::int64_t origin, std::int64_t n, std::int64_t rate, std::int64_t bpm) {
    return origin + n * rate * 60 / bpm;
}

std::vector<BeatScheduler::Click> renderFrames(BeatScheduler& s, std::int64_t frames, std::int64_t buffer,
                                               std::vector<std::int16_t>* stream = nullptr) {
    std::vector<std::int16_t> out(std::size_t(buffer * s.channels()));
    std::vector<BeatScheduler::Click> clicks;
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t n = std::min(buffer, frames - done);
        s.render(out.data(), n);
        if (stream)
            stream->insert(stream->end(), out.begin(), out.begin() + n * s.channels());
        done += n;
    }
    s.takeClicks(clicks);
    return clicks;
}

struct LongRun {
    const char* name;
    int rate;
    int bpm;
    std::int64_t bufferFrames;
    double hours;
};

void PrintTo(const LongRun& run, std::ostream* os) {
    *os << run.name;
}

class SchedulerLongRun : public ::testing::TestWithParam<LongRun> {};

TEST_P(SchedulerLongRun, every_click_of_hours_lands_on_the_exact_integer_beat) {
    const LongRun& run = GetParam();
    BeatScheduler s(run.rate, 1, rampClick(64));
    s.setTempo(run.bpm);
    s.setSounding(true);
    const auto total = std::int64_t(run.hours * 3600 * run.rate);
    std::vector<std::int16_t> out(std::size_t(run.bufferFrames));
    std::int64_t expectedBeat = 1;
    std::vector<BeatScheduler::Click> clicks;
    for (std::int64_t done = 0; done < total; done += run.bufferFrames) {
        s.render(out.data(), run.bufferFrames);
        clicks.clear();
        s.takeClicks(clicks);
        for (const auto& c : clicks) {
            ASSERT_EQ(c.beat, expectedBeat);
            ASSERT_EQ(c.frame, exactBeat(0, expectedBeat, run.rate, run.bpm)) << "beat " << expectedBeat;
            // The click really is in the buffer where it was reported.
            if (c.frame - done < run.bufferFrames) {
                ASSERT_EQ(out[std::size_t(c.frame - done)], 1) << "beat " << expectedBeat;
            }
            ++expectedBeat;
        }
    }
    const std::int64_t beats = expectedBeat - 1;
    // Beats n with n * rate * 60 / bpm < position, none missed at the end either.
    EXPECT_EQ(beats, (s.position() * run.bpm - 1) / (60LL * run.rate));
    // Against the real-valued beat: no drift beyond the cut to a whole frame.
    const double lastIdeal = double(beats) * 60.0 * run.rate / run.bpm;
    EXPECT_LT(lastIdeal - double(exactBeat(0, beats, run.rate, run.bpm)), 1.0);
    EXPECT_EQ(s.skippedBeats(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Beats, SchedulerLongRun,
    ::testing::Values(LongRun{"r44100_97bpm_big_buffers", 44100, 97, 1 << 20, 3.0},
                      LongRun{"r48000_233bpm", 48000, 233, 65536, 2.0},
                      LongRun{"r44100_240bpm_several_beats_per_buffer", 44100, 240, 100000, 2.0},
                      LongRun{"r96000_1bpm", 96000, 1, 1 << 20, 4.0},
                      LongRun{"r22050_7bpm_odd_buffer", 22050, 7, 77777, 6.0},
                      LongRun{"r8000_240bpm_tiny_beats_in_huge_buffer", 8000, 240, 1 << 21, 4.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The stream must not depend on how it is cut into buffers: a run in odd-sized pieces, ending in
// mid-beat and mid-click, equals one built sample by sample from the beat formula.
TEST(Scheduler, stream_is_the_same_for_any_buffer_partition) {
    const int rate = 44100, bpm = 97, channels = 2;
    const auto click = rampClick(300, channels);
    std::vector<std::int16_t> expected(std::size_t(10 * rate * channels), 0);
    for (std::int64_t n = 1;; ++n) {
        const std::int64_t at = exactBeat(0, n, rate, bpm);
        if (at >= 10 * rate)
            break;
        for (std::int64_t i = 0; i < 300 * channels && at * channels + i < std::int64_t(expected.size()); ++i)
            expected[std::size_t(at * channels + i)] = click[std::size_t(i)];
    }
    for (const std::int64_t buffer : {1, 7, 299, 301, 4096, 27278, 27279, 1 << 20}) {
        BeatScheduler s(rate, channels, click);
        s.setTempo(bpm);
        s.setSounding(true);
        std::vector<std::int16_t> stream;
        renderFrames(s, 10 * rate, buffer, &stream);
        EXPECT_EQ(stream, expected) << "buffer of " << buffer << " frames";
    }
}

TEST(Scheduler, fraction_is_carried_not_dropped_per_beat) {
    // 44100 * 60 / 97 = 27278.35... frames: a grid that cut each beat to 27278 would be a frame early
    // every three beats and 35 frames early after a hundred.
    BeatScheduler s(44100, 1, rampClick(10));
    s.setTempo(97);
    s.setSounding(true);
    const auto clicks = renderFrames(s, 2'800'000, 4096);
    ASSERT_GE(clicks.size(), 100u);
    const std::vector<std::int64_t> handChecked = {27278, 54556, 81835, 109113};
    for (std::size_t i = 0; i < handChecked.size(); ++i)
        EXPECT_EQ(clicks[i].frame, handChecked[i]);
    EXPECT_EQ(clicks[99].frame, 2727835); // 264600000 / 97 = 2727835.05
}

TEST(Scheduler, fractional_tempo_keeps_exact_positions_past_64_bit_products) {
    // 97.000000001 bpm at 48 kHz: a beat is 2880000000000000000/97000000001 frames, and beat n's product
    // n * 2.88e18 passes 2^63 from the fourth beat on, so a plain 64-bit formula would wrap.
    const std::int64_t num = 97'000'000'001, den = 1'000'000'000;
    BeatScheduler s(48000, 1, rampClick(4));
    s.setTempo(num, den, 0);
    s.setSounding(true);
    std::vector<std::int16_t> out(1 << 20);
    std::vector<BeatScheduler::Click> clicks;
    std::int64_t n = 0;
    for (int i = 0; i < 500; ++i) { // about 3 hours
        s.render(out.data(), std::int64_t(out.size()));
        clicks.clear();
        s.takeClicks(clicks);
        for (const auto& c : clicks) {
            ++n;
            __extension__ const __int128 reference = __int128(n) * 48000 * 60 * den / num;
            ASSERT_EQ(c.frame, std::int64_t(reference)) << "beat " << n;
        }
    }
    EXPECT_GT(n, 17'000);
}

struct GridChange {
    const char* name;
    int fromBpm;
    int toBpm;
    std::int64_t changeAt;  // render position when the change is made
    std::int64_t originLag; // how far behind the render position the listener is
    bool restartOnly;       // restartBeat() instead of setTempo()
};

void PrintTo(const GridChange& change, std::ostream* os) {
    *os << change.name;
}

class SchedulerGridChange : public ::testing::TestWithParam<GridChange> {};

TEST_P(SchedulerGridChange, next_click_is_one_new_beat_after_the_change_then_the_grid_runs_on) {
    const GridChange& c = GetParam();
    const int rate = 48000;
    BeatScheduler s(rate, 1, rampClick(100));
    s.setTempo(c.fromBpm);
    s.setSounding(true);
    const auto before = renderFrames(s, c.changeAt, 1000);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].frame, exactBeat(0, std::int64_t(i) + 1, rate, c.fromBpm));

    const std::int64_t origin = c.changeAt - c.originLag;
    if (c.restartOnly)
        s.restartBeat(origin);
    else
        s.setTempo(c.toBpm, 1, origin);
    const int bpm = c.restartOnly ? c.fromBpm : c.toBpm;
    const auto after = renderFrames(s, 20 * rate, 4800);
    ASSERT_GE(after.size(), 3u);
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].beat, std::int64_t(i) + 1);
        EXPECT_EQ(after[i].frame, exactBeat(origin, std::int64_t(i) + 1, rate, bpm)) << "click " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SchedulerGridChange,
    ::testing::Values(GridChange{"tempo_120_to_60_mid_beat", 120, 60, 36000, 0, false},
                      GridChange{"tempo_97_to_233_just_before_a_beat", 97, 233, 29689, 0, false},
                      GridChange{"tempo_60_to_240_with_listener_2880_frames_behind", 60, 240, 100000, 2880,
                                 false},
                      GridChange{"tempo_change_right_on_a_beat", 120, 97, 48000, 0, false},
                      GridChange{"restart_mid_beat", 97, 97, 40000, 0, true},
                      GridChange{"restart_with_listener_behind", 233, 233, 70001, 1500, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scheduler, muted_grid_runs_on_silently_and_unmuting_clicks_at_its_next_point) {
    const int rate = 44100, bpm = 97;
    BeatScheduler s(rate, 1, rampClick(50));
    s.setTempo(bpm); // idle: the grid runs but nothing sounds
    std::vector<std::int16_t> stream;
    EXPECT_TRUE(renderFrames(s, 100'000, 3000, &stream).empty());
    EXPECT_TRUE(std::all_of(stream.begin(), stream.end(), [](std::int16_t v) { return v == 0; }));

    s.setSounding(true); // Start from idle, at frame 100000, between beats 3 and 4
    const auto running = renderFrames(s, 100'000, 3000);
    ASSERT_FALSE(running.empty());
    EXPECT_EQ(running.front().beat, 4);
    EXPECT_EQ(running.front().frame, exactBeat(0, 4, rate, bpm));
    EXPECT_LT(running.front().frame - 100'000, exactBeat(0, 1, rate, bpm) + 1); // within one beat

    s.setSounding(false);
    EXPECT_TRUE(renderFrames(s, 200'000, 3000).empty());
    s.setSounding(true);
    const auto again = renderFrames(s, 60'000, 3000);
    ASSERT_FALSE(again.empty());
    const std::int64_t firstAfter = again.front().beat;
    EXPECT_EQ(again.front().frame, exactBeat(0, firstAfter, rate, bpm));
    EXPECT_GE(again.front().frame, 400'000);
    EXPECT_LT(exactBeat(0, firstAfter - 1, rate, bpm), 400'000);
}

TEST(Scheduler, a_click_longer_than_a_beat_is_cut_at_the_beat_so_every_beat_sounds) {
    // At 240 bpm and 8 kHz a beat is 2000 frames; a 3500-frame click is cut to 2000.
    const int rate = 8000;
    const auto click = rampClick(3500);
    BeatScheduler s(rate, 1, click);
    s.setTempo(240);
    s.setSounding(true);
    std::vector<std::int16_t> stream;
    const auto clicks = renderFrames(s, 20'000, 1500, &stream);
    std::vector<std::int64_t> beats;
    for (const auto& c : clicks)
        beats.push_back(c.beat);
    EXPECT_EQ(beats, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(s.skippedBeats(), 0);
    EXPECT_EQ(s.playedClickFrames(), 2000);
    // Each beat starts the click afresh; the sound of one beat never runs into the next.
    for (std::int64_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(stream[std::size_t(2000 + i)], click[std::size_t(i)]) << "frame " << i;
        ASSERT_EQ(stream[std::size_t(4000 + i)], click[std::size_t(i)]) << "frame " << i;
    }
    // A slower tempo gives the whole click back.
    s.setTempo(60);
    EXPECT_EQ(s.playedClickFrames(), 3500);
}

struct Stall {
    const char* name;
    int rate;
    int bpm;
    std::int64_t stallAt;     // render position when the stall begins
    std::int64_t stallFrames; // how far the listener's timeline moved on meanwhile
    int newBpm;               // 0: no tempo change; else set while stalled, at the middle of the stall
};

void PrintTo(const Stall& stall, std::ostream* os) {
    *os << stall.name;
}

class SchedulerStall : public ::testing::TestWithParam<Stall> {};

// After an underrun the engine moves the render position to where the listener is now. The clicks that
// follow are on the grid the listener was hearing (or on the new tempo's grid), never shifted by the
// stall, and the beats that fell inside it are dropped, not played late.
TEST_P(SchedulerStall, clicks_after_a_stall_are_back_on_the_grid_and_stalled_beats_are_dropped) {
    const Stall& c = GetParam();
    BeatScheduler s(c.rate, 1, rampClick(200));
    s.setTempo(c.bpm);
    s.setSounding(true);
    const auto before = renderFrames(s, c.stallAt, 441);
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(before[i].frame, exactBeat(0, std::int64_t(i) + 1, c.rate, c.bpm));

    const std::int64_t resume = c.stallAt + c.stallFrames;
    std::int64_t expectedDropped = 0;
    for (std::int64_t n = 1; exactBeat(0, n, c.rate, c.bpm) < resume; ++n)
        expectedDropped += exactBeat(0, n, c.rate, c.bpm) >= c.stallAt;
    std::int64_t origin = 0;
    int bpm = c.bpm;
    if (c.newBpm) {
        // The tempo changed while the output was stalled: the listener's "now" was mid-stall.
        origin = c.stallAt + c.stallFrames / 2;
        bpm = c.newBpm;
        s.setTempo(bpm, 1, origin);
        expectedDropped = 0;
        for (std::int64_t n = 1; exactBeat(origin, n, c.rate, bpm) < resume; ++n)
            ++expectedDropped;
    }
    EXPECT_EQ(s.seek(resume), expectedDropped);

    const auto after = renderFrames(s, 10 * c.rate, 441);
    ASSERT_GE(after.size(), 2u);
    std::int64_t n = 1;
    while (exactBeat(origin, n, c.rate, bpm) < resume)
        ++n;
    for (std::size_t i = 0; i < after.size(); ++i, ++n) {
        EXPECT_EQ(after[i].beat, n) << "click " << i;
        EXPECT_EQ(after[i].frame, exactBeat(origin, n, c.rate, bpm)) << "click " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, SchedulerStall,
    ::testing::Values(Stall{"stall_300ms_at_240bpm_44k1", 44100, 240, 100'000, 13230, 0},
                      Stall{"stall_300ms_at_97bpm_48k", 48000, 97, 80'000, 14400, 0},
                      Stall{"stall_300ms_at_60bpm_over_no_beat", 48000, 60, 50'000, 14400, 0},
                      Stall{"stall_45ms_at_233bpm", 44100, 233, 22'600, 1985, 0},
                      Stall{"stall_2s_drops_eight_beats_at_240bpm", 48000, 240, 24'000, 96'000, 0},
                      Stall{"stall_300ms_across_a_change_from_120_to_240", 48000, 120, 47'000, 14400, 240},
                      Stall{"stall_300ms_across_a_change_from_240_to_60", 44100, 240, 30'000, 13230, 60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scheduler, play_clicks_at_once_but_never_over_a_sounding_click) {
    BeatScheduler s(48000, 1, rampClick(1200));
    s.setTempo(1); // a minute per beat: the grid stays out of the way
    renderFrames(s, 5000, 512);
    s.play();
    auto clicks = renderFrames(s, 512, 512);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].frame, 5000); // the next frame rendered
    EXPECT_EQ(clicks[0].beat, -1);
    s.play(); // 512 frames into a 1200-frame click
    EXPECT_TRUE(renderFrames(s, 512, 512).empty());
    renderFrames(s, 512, 512);
    s.play(); // the click has ended by now
    EXPECT_EQ(renderFrames(s, 512, 512).size(), 1u);
}

// Stop while a click sounds: the click dies away over the fade, straight down from where it is, with no
// sample raised and none after the fade; the grid's next beats stay silent, and a Start sounds again.
TEST(Scheduler, fade_out_ends_a_sounding_click_without_a_step_and_nothing_follows) {
    const int rate = 48000, bpm = 240; // a beat is 12000 frames
    BeatScheduler s(rate, 2, rampClick(3000, 2));
    s.setTempo(bpm, 1, 0);
    s.setSounding(true);
    std::vector<std::int16_t> before;
    renderFrames(s, 12'000 + 1000, 256, &before); // beat 1 at 12000, 1000 frames into its click
    const std::int64_t fade = 144;                // 3 ms
    s.fadeOut(fade);
    std::vector<std::int16_t> after;
    EXPECT_TRUE(renderFrames(s, 40'000, 100, &after).empty()) << "a beat sounded after the fade-out";
    const auto clickAt = [](std::int64_t i, int c) { return std::int64_t(1 + i + 1000 * c); };
    for (std::int64_t f = 0; f < 40'000; ++f)
        for (int c = 0; c < 2; ++c) {
            const std::int64_t v = after[std::size_t(f * 2 + c)];
            if (f >= fade) {
                ASSERT_EQ(v, 0) << "frame " << f << " after the fade";
                continue;
            }
            // The click's own sample, scaled by what is left of the fade.
            EXPECT_EQ(v, clickAt(1000 + f, c) * (fade - f) / fade) << "frame " << f;
        }
    // The first faded frame continues the click: no step at the Stop.
    EXPECT_EQ(after[0], clickAt(1000, 0));
    s.setSounding(true);
    const auto again = renderFrames(s, 12'000, 256);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].frame, exactBeat(0, 5, rate, bpm));
}

// A rewrite from a frame inside a click's tail, after the next click was already rendered: the stream
// rendered afresh from there is sample for sample the one a straight run gives, so a rewrite leaves no
// seam in a sounding click and no click twice.
TEST(Scheduler, rewinding_into_a_sounding_click_renders_the_same_stream_again) {
    const int rate = 48000, bpm = 240; // beats every 12000 frames, clicks 3000 long
    BeatScheduler straight(rate, 1, rampClick(3000));
    straight.setTempo(bpm, 1, 0);
    straight.setSounding(true);
    std::vector<std::int16_t> expected;
    renderFrames(straight, 60'000, 500, &expected);

    BeatScheduler rewound(rate, 1, rampClick(3000));
    rewound.setTempo(bpm, 1, 0);
    rewound.setSounding(true);
    std::vector<std::int16_t> first;
    renderFrames(rewound, 26'000, 500, &first); // beats 1 and 2 rendered
    EXPECT_EQ(rewound.seek(13'000), 0);         // 1000 frames into beat 1's click
    std::vector<std::int16_t> again;
    const auto clicks = renderFrames(rewound, 60'000 - 13'000, 700, &again);
    ASSERT_EQ(clicks.size(), 3u); // beats 2 to 4 afresh, not beat 1
    EXPECT_EQ(clicks[0].beat, 2);
    EXPECT_EQ(clicks[0].frame, 24'000);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), expected.begin() + 13'000));
}

// A fresh measure of the stream's timing puts the same beats 800 frames earlier, after beat 2's click
// was rendered 300 frames past the point the rewrite starts from: that click was thrown away unheard.
// Corrected, beat 2 starts where the rewrite does, late rather than lost; after a stall's resync, which
// drops the beats it overran, it does not.
TEST(Scheduler, a_beat_the_grid_moved_before_the_rewrite_is_played_late_not_lost) {
    const int rate = 48000, bpm = 240; // beats every 12000 frames
    for (const bool keepUnheard : {true, false}) {
        BeatScheduler s(rate, 1, rampClick(3000));
        s.setTempo(bpm, 1, 0);
        s.setSounding(true);
        renderFrames(s, 30'000, 500); // beats 1 and 2 at 12000 and 24000
        s.moveGrid(-800);             // beat 2 now at 23200
        EXPECT_EQ(s.seek(23'700, keepUnheard), 0);
        const auto clicks = renderFrames(s, 30'000, 700);
        ASSERT_FALSE(clicks.empty());
        if (keepUnheard) {
            EXPECT_EQ(clicks[0].beat, 2);
            EXPECT_EQ(clicks[0].frame, 23'700);
            ASSERT_GE(clicks.size(), 2u);
            EXPECT_EQ(clicks[1].frame, 35'200); // and the beats after on the corrected grid
        } else {
            EXPECT_EQ(clicks[0].beat, 3);
        }
    }
}

} // namespace

// Bars and steps: each step sounds the meter's voice for its place from the bar line, at the exact frame
// of the steps' grid; a silent beat sounds nothing; no step before the first sounds.
struct PatternCase {
    const char* name;
    pendrel::tempo::Meter meter;
    std::int64_t barStep, firstStep;
    std::vector<std::pair<std::int64_t, pendrel::tempo::Voice>> steps; // every step that sounds, in 9 beats
};

void PrintTo(const PatternCase& c, std::ostream* os) {
    *os << c.name;
}

class SchedulerPattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(SchedulerPattern, plays_each_steps_voice_at_its_exact_frame) {
    using pendrel::tempo::Voice;
    constexpr int rate = 48000;
    constexpr std::int64_t bpm = 97;
    const PatternCase& c = GetParam();
    const std::vector<std::int16_t> click = rampClick(400);
    BeatScheduler s(rate, 1, click);
    const auto voices = pendrel::audio::ClickVoices::fromNormal(click, rate, 1);
    const int per = c.meter.subdivision;
    s.setTempo(bpm * per, 1, 0);
    s.setPattern(c.meter, c.barStep, c.firstStep);
    s.setSounding(true);
    // Up to the last step's sound, and no further step.
    const std::int64_t frames = exactBeat(0, 9, rate, bpm) + 400;
    std::vector<std::int16_t> stream;
    const auto clicks = renderFrames(s, frames, 512, &stream);
    ASSERT_EQ(clicks.size(), c.steps.size());
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        const auto [step, voice] = c.steps[i];
        EXPECT_EQ(clicks[i].beat, step);
        // Cut, not rounded, to the frame: step k of `per` a beat at k * rate * 60 / (bpm * per).
        EXPECT_EQ(clicks[i].frame, step * rate * 60 / (bpm * per)) << "step " << step;
        const auto sound = voices.of(voice);
        const auto at = stream.begin() + clicks[i].frame;
        EXPECT_TRUE(std::equal(sound.begin(), sound.begin() + 100, at))
            << "step " << step << " is not its voice";
    }
}

namespace {
using V = pendrel::tempo::Voice;
pendrel::tempo::Meter silentSecond() {
    auto m = pendrel::tempo::Meter::bar(3);
    m.pattern[1] = V::Silent;
    return m;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Table, SchedulerPattern,
    ::testing::Values(PatternCase{"no_meter_plays_the_click_on_every_beat",
                                  {},
                                  0,
                                  1,
                                  {{1, V::Normal},
                                   {2, V::Normal},
                                   {3, V::Normal},
                                   {4, V::Normal},
                                   {5, V::Normal},
                                   {6, V::Normal},
                                   {7, V::Normal},
                                   {8, V::Normal},
                                   {9, V::Normal}}},
                      PatternCase{"three_four_from_beat_1",
                                  pendrel::tempo::Meter::bar(3),
                                  1,
                                  1,
                                  {{1, V::Accent},
                                   {2, V::Normal},
                                   {3, V::Normal},
                                   {4, V::Accent},
                                   {5, V::Normal},
                                   {6, V::Normal},
                                   {7, V::Accent},
                                   {8, V::Normal},
                                   {9, V::Normal}}},
                      PatternCase{"four_four_in_eighths_with_bar_lines_on_even_beats_from_beat_5",
                                  pendrel::tempo::Meter::bar(4, 2),
                                  4,
                                  10,
                                  {{10, V::Normal},
                                   {11, V::Sub},
                                   {12, V::Accent},
                                   {13, V::Sub},
                                   {14, V::Normal},
                                   {15, V::Sub},
                                   {16, V::Normal},
                                   {17, V::Sub},
                                   {18, V::Normal}}},
                      PatternCase{"a_silent_beat_sounds_nothing",
                                  silentSecond(),
                                  0,
                                  1,
                                  {{2, V::Normal},
                                   {3, V::Accent},
                                   {5, V::Normal},
                                   {6, V::Accent},
                                   {8, V::Normal},
                                   {9, V::Accent}}}),
    [](const auto& info) { return std::string(info.param.name); });

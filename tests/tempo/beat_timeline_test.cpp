// SPDX-License-Identifier: GPL-3.0-or-later
#include "tempo/BeatTimeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using pendrel::tempo::BeatTimeline;

namespace {

// Checks the arithmetic between step numbers and host times in both directions, over whole and
// fractional tempos. Each case gives a timeline, a step count per beat and one step with its time;
// the parameterised test turns the step into the time and the time back into the step. Two plain
// tests then cover times up to beat 0 and the comparison of tempos.
struct StepCase {
    const char* name;
    BeatTimeline timeline;
    // 1 makes k count beats, 24 makes it count clocks.
    int perBeat;
    std::int64_t k;
    std::int64_t ns; // host time of step k, cut to the nanosecond
};

class BeatTimelineSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(BeatTimelineSteps, step_k_lies_k_steps_after_beat_0_and_is_the_first_at_or_after_its_time) {
    const StepCase& c = GetParam();
    // The cut must come once, after multiplying: beat 1000 at 97 bpm is 618556701030.93 ns, cut to
    // ...030, while 1000 beats each cut to 618556701 ns would end 30 ns early.
    EXPECT_EQ(c.timeline.stepNs(c.k, c.perBeat), c.ns);
    EXPECT_EQ(c.timeline.firstStepAtOrAfter(c.ns, c.perBeat), c.k);
    // One nanosecond past the cut time the step is gone, so a caller that asks again from there
    // gets the next step and never the same one twice.
    EXPECT_EQ(c.timeline.firstStepAtOrAfter(c.ns + 1, c.perBeat), c.k + 1);
}

// 97 bpm: a beat is 60e9 / 97 = 618556701.03 ns, a clock a 24th of that; an origin of a day's uptime.
INSTANTIATE_TEST_SUITE_P(
    Steps, BeatTimelineSteps,
    ::testing::Values(StepCase{"beat_1_at_120_bpm", BeatTimeline::whole(120, 5'000'000'000), 1, 1,
                               5'500'000'000},
                      StepCase{"beat_1000_at_97_bpm", BeatTimeline::whole(97, 0), 1, 1000, 618'556'701'030},
                      StepCase{"clock_25_at_97_bpm", BeatTimeline::whole(97, 7), 24, 25, 7 + 644'329'896},
                      StepCase{"clock_of_a_day_at_233_bpm", BeatTimeline::whole(233, 86'400'000'000'000), 24,
                               8'052'480, 86'400'000'000'000 + 86'400'000'000'000},
                      // A session's 97.3 bpm is a beat of 616650 us: 60'000'000 / 616'650 bpm.
                      StepCase{"beat_3_of_a_session_at_97_3_bpm",
                               {.bpmNum = 60'000'000, .bpmDen = 616'650, .originNs = 40'000'000'000},
                               1,
                               3,
                               40'000'000'000 + 1'849'950'000},
                      StepCase{"clock_7_of_a_session_at_97_3_bpm",
                               {.bpmNum = 60'000'000, .bpmDen = 616'650, .originNs = 0},
                               24,
                               7,
                               179'856'250}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BeatTimeline, nothing_before_beat_0_is_a_step) {
    const BeatTimeline t{.bpmNum = 120, .originNs = 1'000'000'000};
    // Time 0 lies two beats of 500 ms before the origin, yet the answer is step 1, not -2. The
    // origin itself gives 1 too, so step 0 is not returned even at its exact time.
    EXPECT_EQ(t.firstStepAtOrAfter(0), 1);
    EXPECT_EQ(t.firstStepAtOrAfter(1'000'000'000), 1);
}

TEST(BeatTimeline, a_fractional_tempo_is_the_same_tempo_whatever_its_numbers) {
    const BeatTimeline whole = BeatTimeline::whole(120, 0);
    // 60'000'000 / 500'000 is 120, and the origins 0 and 5 differ without mattering. One more in
    // the divisor, about 119.99976 bpm, is already another tempo.
    EXPECT_TRUE(whole.sameTempo({.bpmNum = 60'000'000, .bpmDen = 500'000, .originNs = 5}));
    EXPECT_FALSE(whole.sameTempo({.bpmNum = 60'000'000, .bpmDen = 500'001, .originNs = 0}));
    EXPECT_DOUBLE_EQ((BeatTimeline{.bpmNum = 60'000'000, .bpmDen = 616'650}).bpm(), 60'000'000.0 / 616'650);
}

} // namespace

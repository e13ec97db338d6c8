// SPDX-License-Identifier: GPL-3.0-or-later
#include "Grooves.h"
#include "hear/TempoEstimate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pendrel::hear {
namespace {

constexpr int rate = 44100;

// 20 s at 100 bpm, then 20 s at 130: what the listener tells every tenth of a second.
struct Heard {
    double seconds;
    TempoEstimate estimate;
};

std::vector<float> songThatChanges(double fromBpm, double toBpm) {
    std::vector<float> audio = test::renderGroove({.bpm = fromBpm, .seconds = 20.0, .rate = rate});
    const std::vector<float> then = test::renderGroove({.bpm = toBpm, .seconds = 20.0, .rate = rate}, 2);
    audio.insert(audio.end(), then.begin(), then.end());
    return audio;
}

std::vector<float> songThatSpeedsUp() {
    return songThatChanges(100.0, 130.0);
}

std::vector<Heard> listen(const std::vector<float>& audio, std::size_t block) {
    constexpr std::size_t tenth = rate / 10;
    TempoListener listener(rate);
    std::vector<Heard> heard;
    for (std::size_t at = 0; at < audio.size(); at += block) {
        const std::size_t n = std::min(block, audio.size() - at);
        listener.add(audio.data() + at, n);
        if ((at + n) % tenth == 0)
            heard.push_back({double(at + n) / rate, listener.current()});
    }
    return heard;
}

long long shown(const TempoEstimate& e) {
    return static_cast<long long>(std::floor(e.bpm + 0.5));
}

TEST(TempoListener, is_sure_within_eight_seconds_and_follows_a_change) {
    const std::vector<Heard> heard = listen(songThatSpeedsUp(), 1024 + 3 * 147);
    ASSERT_FALSE(heard.empty());
    for (const Heard& h : heard) {
        SCOPED_TRACE(testing::Message() << "at " << h.seconds << " s: " << h.estimate.bpm);
        // Not sure before it has heard a few bars; and never wrong while sure of the first tempo.
        if (h.seconds < 3.0) {
            EXPECT_FALSE(h.estimate.steady);
        }
        if (h.seconds >= 8.0 && h.seconds <= 20.0) {
            EXPECT_TRUE(h.estimate.steady);
            EXPECT_EQ(shown(h.estimate), 100);
        }
        if (h.seconds < 20.0 && h.estimate.steady) {
            EXPECT_NEAR(h.estimate.bpm, 100.0, 0.3);
        }
        if (h.seconds >= 28.0) {
            EXPECT_TRUE(h.estimate.steady);
            EXPECT_EQ(shown(h.estimate), 130);
        }
    }
}

// A settled tempo holds out longer against its own double, half or 3/2, which the last seconds often
// leave close, but a real change to one of them is still followed.
// A song's end: a last hit and its chord ringing out for 4 s, then silence. The figure told stays the
// song's through it (the last 8 s then hold a few bars and next to nothing, which tell nonsense).
TEST(TempoListener, keeps_the_songs_figure_through_its_end) {
    std::vector<float> audio = test::renderGroove({.bpm = 100.0, .seconds = 20.0, .rate = rate});
    const std::size_t end = audio.size();
    audio.resize(end + 12 * rate, 0.0f);
    test::addKick(audio, end, rate, 0.8f);
    for (const double hz : {110.0, 220.0, 277.2, 329.6})
        test::addTone(audio, end, 4 * rate, rate, hz, 0.1f);
    for (const Heard& h : listen(audio, 4096)) {
        SCOPED_TRACE(testing::Message() << "at " << h.seconds << " s: " << h.estimate.bpm);
        if (h.seconds >= 8.0) {
            EXPECT_TRUE(h.estimate.steady);
            EXPECT_EQ(shown(h.estimate), 100);
        }
    }
}

TEST(TempoListener, follows_a_change_to_three_halves_of_the_tempo) {
    const std::vector<Heard> heard = listen(songThatChanges(80.0, 120.0), 4410);
    ASSERT_FALSE(heard.empty());
    for (const Heard& h : heard) {
        SCOPED_TRACE(testing::Message() << "at " << h.seconds << " s: " << h.estimate.bpm);
        if (h.seconds >= 8.0 && h.seconds <= 20.0) {
            EXPECT_TRUE(h.estimate.steady);
            EXPECT_EQ(shown(h.estimate), 80);
        }
        if (h.seconds >= 34.0) {
            EXPECT_TRUE(h.estimate.steady);
            EXPECT_EQ(shown(h.estimate), 120);
        }
    }
}

TEST(TempoListener, tells_the_same_whatever_the_blocks) {
    const std::vector<float> audio = songThatSpeedsUp();
    const std::vector<Heard> small = listen(audio, 147);
    const std::vector<Heard> large = listen(audio, 4410);
    ASSERT_EQ(small.size(), large.size());
    for (std::size_t i = 0; i < small.size(); ++i) {
        EXPECT_EQ(small[i].estimate.steady, large[i].estimate.steady) << small[i].seconds;
        EXPECT_EQ(small[i].estimate.bpm, large[i].estimate.bpm) << small[i].seconds;
    }
}

TEST(TempoListener, hears_no_beat_in_noise) {
    const std::vector<float> noise = test::renderNoise(15.0, rate);
    TempoListener listener(rate);
    for (std::size_t at = 0; at < noise.size(); at += 4410) {
        listener.add(noise.data() + at, std::min<std::size_t>(4410, noise.size() - at));
        EXPECT_FALSE(listener.current().steady) << double(at) / rate;
    }
}

// Where the latest beat fell, to a few milliseconds, from the grooves' own beats (the first at 0.1 s):
// what lets a click fall on the music's beats.
TEST(TempoListener, tells_where_the_latest_beat_fell) {
    for (const test::Groove& groove : {test::Groove{.bpm = 120.0}, test::Groove{.bpm = 97.31},
                                       test::Groove{.bpm = 174.0, .feel = test::Feel::Breakbeat},
                                       test::Groove{.bpm = 84.0, .feel = test::Feel::Shuffle},
                                       test::Groove{.bpm = 140.0, .feel = test::Feel::HalfTime}}) {
        SCOPED_TRACE(testing::Message() << groove.bpm << " bpm");
        const std::vector<float> audio =
            test::renderGroove({.bpm = groove.bpm, .feel = groove.feel, .seconds = 16.0});
        TempoListener listener(rate);
        EXPECT_LT(listener.lastBeatSeconds(), 0.0);
        const double beat = 60.0 / groove.bpm;
        for (std::size_t at = 0; at < audio.size(); at += 4410) {
            listener.add(audio.data() + at, std::min<std::size_t>(4410, audio.size() - at));
            const double heard = double(std::min(at + 4410, audio.size())) / rate;
            const double last = listener.lastBeatSeconds();
            if (heard < 10.0 || last < 0.0)
                continue;
            const double fromBeat = std::remainder(last - 0.1, beat);
            EXPECT_LT(std::abs(fromBeat), 0.005) << heard << " s in";
            EXPECT_LE(last, heard);
            EXPECT_GT(last, heard - beat - 0.3);
        }
        EXPECT_TRUE(listener.current().steady);
    }
}

} // namespace
} // namespace pendrel::hear

// SPDX-License-Identifier: GPL-3.0-or-later
// The click's run against a sound server made up here: a stream whose frames the server reads at the
// sample rate once uncorked, a sink that holds them a fixed time before they are heard, timing answers
// and write requests as a server sends them, and stalls. What the listener hears is the stream's content
// as the server read it, each frame at the host time the server's reading says.
#include "audio/ClickRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using pendrel::audio::ClickIo;
using pendrel::audio::ClickRun;
using pendrel::audio::StreamTiming;
using pendrel::audio::TimingReply;
using pendrel::tempo::BeatTimeline;

namespace {

constexpr int rate = 48000;
constexpr std::uint64_t stepUs = 1000;      // the made-up server's cycle
constexpr std::uint64_t answerUs = 1000;    // a timing answer comes this long after the question
constexpr std::uint64_t uncorkLagUs = 4000; // an uncork reaches the sink this long after it is asked
constexpr std::int64_t clickFrames = 96;    // 2 ms of click
constexpr std::int64_t streamFrames = rate * 20;
// The clicks inside a stall, and in the moments after it until fresh timing has come, are not asked for.
constexpr std::uint64_t excusedAfterResumeUs = 50'000;
// On a new server, the beats until its timing is known may go unheard, but none is heard off the grid.
constexpr std::uint64_t resumeUnheardUs = 200'000;

std::int64_t framesOf(std::int64_t us) {
    return us * rate / 1'000'000;
}

// A sound server with one playback stream. Frames written at or beyond the read position replace what
// was there; the server reads frames at the sample rate while uncorked, and a frame read at host time t
// is heard at t + sinkUs.
class FakeServer final : public ClickIo {
public:
    // heldBackUs: the silence an idle sink rendered ahead before the stream came, until it drops it.
    FakeServer(std::uint64_t sinkUs, std::uint64_t heldBackUs)
        : m_sinkUs(sinkUs), m_heldBackUs(heldBackUs), m_stream(streamFrames) {}

    void attach(ClickRun* run) { m_run = run; }

    // Runs the server and the timers until host time `untilUs`.
    void runUntil(std::uint64_t untilUs) {
        while (m_now + stepUs <= untilUs) {
            m_now += stepUs;
            if (m_frozenUntil && m_now >= *m_frozenUntil)
                thaw();
            // The click's own timers run on while the server stands still.
            for (std::size_t i = 0; i < m_timers.size(); ++i)
                if (m_timers[i] && *m_timers[i] <= m_now) {
                    m_timers[i].reset();
                    m_run->timerFired(Timer(i));
                }
            if (m_frozenUntil)
                continue;
            readTo(m_now);
            if (m_answerAt && *m_answerAt <= m_now) {
                m_answerAt.reset();
                m_reply = replyNow();
                m_run->timingAnswered(true);
            }
            // The server asks for more once the queue lacks a request's worth.
            if (!m_corked && writableBytes() >= std::size_t(2 * framesOf(StreamTiming::requestUs)))
                m_run->writable(writableBytes());
        }
    }

    // The server stands still for `us` from now: it reads, answers and asks for nothing. A server whose
    // clock runs on renders what it missed at once when it resumes (its read position keeps pace, and
    // the queue runs dry on the way); one whose read position stood still goes on from there, so
    // everything after is heard that much later.
    void freeze(std::uint64_t us, bool readKeepsPace) {
        readTo(m_now);
        m_frozenFrom = m_now;
        m_frozenUntil = m_now + us;
        m_readKeepsPace = readKeepsPace;
    }

    // The server goes away, taking the stream with it; whatever was queued is not heard.
    void loseStream() {
        readTo(m_now);
        m_corked = true;
        m_answerAt.reset();
        m_reply.reset();
    }
    // A new server with a sink that holds `sinkUs`, and a new stream on it, corked and empty.
    void newStream(std::uint64_t sinkUs) {
        m_sinkUs = sinkUs;
        m_read = m_written = std::max(m_read, m_written);
        m_excusedUntilUs = m_now + excusedAfterResumeUs;
    }

    // The graph slips: from now on what the server reads is heard `us` later than before, and its timing
    // says so, but no underrun tells of it (a change of the graph's processing cycle, a late cycle).
    void slip(std::uint64_t us) {
        readTo(m_now);
        m_sinkUs += us;
    }

    std::uint64_t now() const { return m_now; }
    // Host times at which a click starts to be heard.
    const std::vector<std::uint64_t>& onsets() const { return m_onsets; }
    // The frames the server found missing when it read them: written late or never.
    std::int64_t lateWrites() const { return m_lateWrites; }

    // ClickIo
    std::uint64_t nowUs() const override { return m_now; }
    bool streamReady() const override { return true; }
    std::optional<TimingReply> timing() const override { return m_reply; }
    void askTiming() override {
        if (!m_answerAt)
            m_answerAt = m_now + answerUs;
    }
    std::size_t writableBytes() const override {
        const std::int64_t queued = m_written - m_read;
        return std::size_t(std::max<std::int64_t>(0, framesOf(StreamTiming::queueUs) - queued) * 2);
    }
    void write(std::int64_t frame, const std::int16_t* samples, std::int64_t frames) override {
        for (std::int64_t i = 0; i < frames; ++i) {
            const std::int64_t at = frame + i;
            if (at < m_read || at >= streamFrames)
                continue; // read already: too late to be heard
            m_stream[std::size_t(at)] = samples[i];
        }
        m_written = std::max(m_written, frame + frames);
    }
    void cork(bool on) override {
        readTo(m_now);
        if (on == m_corked)
            return;
        m_corked = on;
        if (!on) {
            m_readStartUs = m_now + uncorkLagUs;
            m_readStartFrame = m_read;
        }
    }
    void flush() override {
        std::fill(m_stream.begin() + m_read, m_stream.end(), std::int16_t{0});
        m_written = m_read;
    }
    void dropSinkLead() override {
        m_heldBackUs = 0;
        m_run->sinkLeadDropped();
    }
    void arm(Timer timer, std::uint64_t atUs) override { m_timers[std::size_t(timer)] = atUs; }
    void disarm(Timer timer) override { m_timers[std::size_t(timer)].reset(); }
    void clickHeard(std::int64_t beat) override { m_reports.push_back({beat, m_now}); }

    struct Report {
        std::int64_t beat;
        std::uint64_t atUs;
    };
    const std::vector<Report>& reports() const { return m_reports; }

private:
    void thaw() {
        const std::uint64_t resume = *m_frozenUntil;
        m_frozenUntil.reset();
        // What was never written in the stall and in the moments after it, until the click has fresh
        // timing again, is silence the stall made, not a late write.
        m_excusedUntilUs = resume + excusedAfterResumeUs;
        if (m_readKeepsPace) {
            readTo(resume);
            m_run->underflow();
        } else {
            m_readStartUs += resume - m_frozenFrom;
        }
    }

    TimingReply replyNow() const {
        return {.readFrame = m_read,
                .sinkUs = m_corked ? m_heldBackUs : m_sinkUs,
                .transportUs = 300,
                .stampUs = m_now,
                .playing = !m_corked && m_now >= m_readStartUs};
    }

    // The server reads the frames due by host time `t`, hearing each sinkUs later.
    void readTo(std::uint64_t t) {
        if (m_corked || t < m_readStartUs)
            return;
        const std::int64_t due = m_readStartFrame + framesOf(std::int64_t(t) - std::int64_t(m_readStartUs));
        for (; m_read < std::min(due, streamFrames); ++m_read) {
            const std::uint64_t heardUs =
                m_readStartUs + std::uint64_t((m_read - m_readStartFrame) * 1'000'000 / rate) + m_sinkUs;
            if (m_read >= m_written && heardUs >= m_excusedUntilUs)
                ++m_lateWrites;
            const bool loud = m_stream[std::size_t(m_read)] != 0;
            if (loud && m_read - m_lastLoud > clickFrames)
                m_onsets.push_back(heardUs);
            if (loud)
                m_lastLoud = m_read;
        }
    }

    ClickRun* m_run = nullptr;
    std::uint64_t m_sinkUs;
    std::uint64_t m_heldBackUs;
    std::uint64_t m_now = 10'000'000;
    std::vector<std::int16_t> m_stream;
    std::int64_t m_read = 0;
    std::int64_t m_written = 0;
    bool m_corked = true;
    std::uint64_t m_readStartUs = 0;
    std::int64_t m_readStartFrame = 0;
    std::int64_t m_lastLoud = -clickFrames - 1;
    std::int64_t m_lateWrites = 0;
    std::optional<TimingReply> m_reply;
    std::optional<std::uint64_t> m_answerAt;
    std::array<std::optional<std::uint64_t>, 4> m_timers{};
    std::vector<std::uint64_t> m_onsets;
    std::vector<Report> m_reports;
    std::uint64_t m_frozenFrom = 0;
    std::optional<std::uint64_t> m_frozenUntil;
    bool m_readKeepsPace = true;
    std::uint64_t m_excusedUntilUs = 0;
};

struct Stall {
    std::uint64_t atMs = 0; // after the press; 0: none
    std::uint64_t lengthMs = 1200;
    bool readKeepsPace = true;
};

struct RunCase {
    const char* name;
    int bpm;
    std::uint64_t sinkUs;
    int newBpm = 0; // a tempo change at changeAtMs after the press; 0: none
    std::uint64_t changeAtMs = 0;
    Stall stall;
    std::uint64_t stopAtMs = 3950;
    std::uint64_t heldBackUs = 0; // an idle sink's silence rendered ahead at Start
    // The server lost at lostAtMs after the press and a new one there at backAtMs, its sink holding
    // newSinkUs; 0: none.
    std::uint64_t lostAtMs = 0;
    std::uint64_t backAtMs = 0;
    std::uint64_t newSinkUs = 0;
    // The graph slips by slipUs at slipAtMs after the press; 0: none. The clicks heard meanwhile are
    // that much late until the click's steady check mends the grid, within two beats.
    std::uint64_t slipAtMs = 0;
    std::uint64_t slipUs = 0;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

// A click is on the grid this close to its beat: the server's timing is exact here, so only the cut of
// host time to whole frames is left.
constexpr std::int64_t gridToleranceUs = 50;

struct Heard {
    std::size_t segment; // the timeline in force
    std::int64_t beat;
    std::uint64_t atUs;       // on the grid
    std::uint64_t lateUs = 0; // heard this much late, by a slip of the graph not yet mended
};

// "timeline:beat" for each, the first timeline 0.
std::string describe(const std::vector<Heard>& heard) {
    std::string s;
    for (const Heard& h : heard)
        s += std::to_string(h.segment) + ":" + std::to_string(h.beat) + " ";
    return s;
}

std::string describe(const std::vector<FakeServer::Report>& reports) {
    std::string s;
    for (const FakeServer::Report& r : reports)
        s += std::to_string(r.beat) + "@" + std::to_string(r.atUs) + " ";
    return s;
}

class ClickRunScript : public ::testing::TestWithParam<RunCase> {};

TEST_P(ClickRunScript, every_click_heard_lies_on_the_timeline_in_force_once_and_stop_silences) {
    const RunCase& c = GetParam();
    FakeServer server(c.sinkUs, c.heldBackUs);
    ClickRun run(server);
    server.attach(&run);
    run.setFormat(rate, 1, 0);
    run.setGraphMaySlip(c.slipAtMs != 0);
    run.setClickFrames(std::vector<std::int16_t>(std::size_t(clickFrames), 12000));
    run.streamMade();
    run.streamReady();
    server.runUntil(server.now() + 300'000);

    // Start: the timeline's beat 0 is the press.
    struct Segment {
        BeatTimeline timeline;
        std::uint64_t fromUs;
        std::uint64_t toUs;
    };
    const std::uint64_t press = server.now();
    const std::uint64_t stopAt = press + c.stopAtMs * 1000;
    std::vector<Segment> segments{{BeatTimeline::whole(c.bpm, std::int64_t(press) * 1000), press, stopAt}};
    run.setTimeline(segments[0].timeline);
    run.setSounding(true);

    std::vector<std::pair<std::uint64_t, std::uint64_t>> unheard; // stretches a beat may go unheard in
    std::uint64_t changeAt = c.newBpm ? press + c.changeAtMs * 1000 : stopAt;
    std::uint64_t stallAt = c.stall.atMs ? press + c.stall.atMs * 1000 : stopAt;
    if (c.lostAtMs) {
        server.runUntil(press + c.lostAtMs * 1000);
        server.loseStream();
        run.streamDropped();
        const std::uint64_t back = press + c.backAtMs * 1000;
        server.runUntil(back);
        server.newStream(c.newSinkUs);
        run.streamMade();
        run.streamReady();
        // The beats while no server was there, and those the new one plays before its timing is known.
        unheard.push_back({press + c.lostAtMs * 1000, back + resumeUnheardUs});
    }
    const std::uint64_t slipAt = press + c.slipAtMs * 1000;
    const std::uint64_t mendedBy = slipAt + 2 * std::uint64_t(60'000'000 / c.bpm);
    if (c.slipAtMs) {
        server.runUntil(slipAt);
        server.slip(c.slipUs);
    }
    for (int event = 0; event < 2; ++event) {
        if (changeAt < stallAt) {
            server.runUntil(changeAt);
            segments.back().toUs = changeAt;
            segments.push_back(
                {BeatTimeline::whole(c.newBpm, std::int64_t(changeAt) * 1000), changeAt, stopAt});
            run.setTimeline(segments.back().timeline);
            changeAt = stopAt;
        } else if (stallAt < stopAt) {
            server.runUntil(stallAt);
            server.freeze(c.stall.lengthMs * 1000, c.stall.readKeepsPace);
            unheard.push_back({stallAt, stallAt + c.stall.lengthMs * 1000 + excusedAfterResumeUs});
            stallAt = stopAt;
        }
    }
    server.runUntil(stopAt);
    run.setSounding(false);
    server.runUntil(stopAt + 500'000);

    EXPECT_FALSE(run.isUncorked()) << "Stop left the stream playing";

    // Every onset on a beat of the timeline in force when it is heard.
    std::vector<Heard> heard;
    std::vector<std::uint64_t> offGrid, afterStop;
    for (std::uint64_t at : server.onsets()) {
        if (at >= stopAt) {
            afterStop.push_back(at);
            continue;
        }
        std::size_t s = 0;
        while (s + 1 < segments.size() && at + gridToleranceUs >= segments[s + 1].fromUs)
            ++s;
        const BeatTimeline& t = segments[s].timeline;
        const auto beatNear = [&t](std::uint64_t us) {
            const std::int64_t n = t.firstStepAtOrAfter(std::int64_t(us) * 1000 -
                                                        std::int64_t(30'000'000'000 * t.bpmDen / t.bpmNum));
            return std::pair{n, std::abs(t.stepNs(n) / 1000 - std::int64_t(us)) <= gridToleranceUs};
        };
        if (const auto [beat, on] = beatNear(at); on)
            heard.push_back({s, beat, at});
        else if (const auto [late, slipped] = beatNear(at - c.slipUs);
                 c.slipAtMs && slipped && at >= slipAt && at < mendedBy)
            heard.push_back(
                {s, late, at - c.slipUs, c.slipUs}); // heard late by the slip, before it was mended
        else
            offGrid.push_back(at);
    }
    EXPECT_TRUE(offGrid.empty()) << offGrid.size() << " clicks off the grid; on it: " << describe(heard);
    EXPECT_TRUE(afterStop.empty()) << afterStop.size() << " clicks after Stop, the first at "
                                   << afterStop[0] - stopAt << " us";

    // Every beat heard once, none missing but those the stall took.
    std::vector<Heard> expected;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const BeatTimeline& t = segments[s].timeline;
        for (std::int64_t k = 1; t.stepNs(k) / 1000 < std::int64_t(segments[s].toUs); ++k) {
            const std::uint64_t at = std::uint64_t(t.stepNs(k) / 1000);
            const bool inStall = std::any_of(unheard.begin(), unheard.end(),
                                             [at](const auto& u) { return at >= u.first && at < u.second; });
            const bool found = std::any_of(heard.begin(), heard.end(),
                                           [&](const Heard& h) { return h.segment == s && h.beat == k; });
            if (!inStall || found)
                expected.push_back({s, k, at});
        }
    }
    EXPECT_EQ(describe(heard), describe(expected));
    EXPECT_EQ(server.lateWrites(), 0) << "the server read frames never written";

    // Each click heard is reported once, when it is heard (one heard late by a slip, when it was due or
    // when it was heard: a check that has not yet moved the grid already puts its time right).
    ASSERT_EQ(server.reports().size(), heard.size())
        << describe(heard) << "\nreported " << describe(server.reports());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(server.reports()[i].beat, heard[i].beat) << i;
        const auto off = [&](std::uint64_t us) {
            return std::abs(std::int64_t(server.reports()[i].atUs) - std::int64_t(us));
        };
        EXPECT_LE(std::min(off(heard[i].atUs), off(heard[i].atUs + heard[i].lateUs)),
                  std::int64_t(stepUs + 500))
            << "beat " << heard[i].beat;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ClickRunScript,
    ::testing::Values(
        RunCase{
            .name = "start_plays_beat_1_one_beat_after_the_press", .bpm = 120, .sinkUs = 20'000, .stall = {}},
        RunCase{.name = "start_at_97_bpm_on_a_sink_holding_45ms", .bpm = 97, .sinkUs = 45'000, .stall = {}},
        RunCase{.name = "tempo_change_mid_beat_moves_the_grid_without_gap_or_double",
                .bpm = 120,
                .sinkUs = 20'000,
                .newBpm = 97,
                .changeAtMs = 1730,
                .stall = {}},
        RunCase{.name = "tempo_change_right_after_start_before_the_grid_is_checked",
                .bpm = 120,
                .sinkUs = 20'000,
                .newBpm = 140,
                .changeAtMs = 5,
                .stall = {}},
        RunCase{.name = "stall_with_the_server_reading_on",
                .bpm = 120,
                .sinkUs = 20'000,
                .stall = {.atMs = 2100, .readKeepsPace = true}},
        RunCase{.name = "stall_with_the_read_position_standing_still",
                .bpm = 120,
                .sinkUs = 20'000,
                .stall = {.atMs = 2100, .readKeepsPace = false}},
        RunCase{.name = "stall_ending_just_before_a_beat",
                .bpm = 120,
                .sinkUs = 20'000,
                .stall = {.atMs = 1780, .readKeepsPace = false}},
        RunCase{.name = "tempo_change_then_stall",
                .bpm = 120,
                .sinkUs = 20'000,
                .newBpm = 140,
                .changeAtMs = 900,
                .stall = {.atMs = 2000, .readKeepsPace = true}},
        RunCase{.name = "start_on_a_sink_that_rendered_1_5s_ahead_drops_that_and_plays_beat_1",
                .bpm = 120,
                .sinkUs = 20'000,
                .stall = {},
                .heldBackUs = 1'500'000},
        RunCase{.name = "stop_mid_click", .bpm = 120, .sinkUs = 20'000, .stall = {}, .stopAtMs = 1501},
        // The next beat 40 ms after the new stream is ready: written before fresh timing could check it.
        RunCase{.name = "a_new_server_with_a_longer_sink_resumes_on_the_grid",
                .bpm = 120,
                .sinkUs = 20'000,
                .stall = {},
                .stopAtMs = 3900, // beat 8 after it: a 45 ms sink holds what is queued for 53 ms
                .lostAtMs = 1700,
                .backAtMs = 2460,
                .newSinkUs = 45'000},
        RunCase{.name = "a_slip_of_5ms_inside_the_graph_is_mended_within_two_beats",
                .bpm = 97,
                .sinkUs = 20'000,
                .stall = {},
                .slipAtMs = 1500,
                .slipUs = 5'000},
        RunCase{.name = "a_slip_of_30ms_inside_the_graph_is_mended_without_a_click_twice",
                .bpm = 120,
                .sinkUs = 20'000,
                .stall = {},
                .stopAtMs = 3850, // beat 8 after it: the 50 ms sink holds what is queued for 58 ms
                .slipAtMs = 1730,
                .slipUs = 30'000}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

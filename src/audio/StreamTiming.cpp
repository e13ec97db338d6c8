// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/StreamTiming.h"

#include "tempo/ExactDivision.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pendrel::audio {

namespace {
// No request for longer than the whole queue means it ran dry.
constexpr std::uint64_t stallUs = StreamTiming::queueUs + 10'000;
// Written this far ahead of the frame the server reads next, so a write is never late on arrival.
constexpr std::uint64_t safetyUs = 8'000;
// The time a write takes to reach the server, as the lead counts it: a reply that sat in a frozen server
// says seconds, and the lead must not grow by that.
constexpr std::uint64_t transportCapUs = 20'000;
// At Start the grid is laid from an estimate; the first fresh timing that puts it this far off lays it
// again.
constexpr std::uint64_t startRegridUs = 500;
// After a stall only a larger move lays it again: a server that kept reading through the stall has the
// grid where it was (its timing jitters by less), one whose read position stood still moved it by the
// stall's length.
constexpr std::uint64_t stallRegridUs = 15'000;
// A steady check while playing lays it again for a move of 3 ms: PulseAudio's answers, taken while the
// machine is busy, put a grid that has not moved up to 2 ms off, and laying it there and back would be
// heard; a slip the graph makes (a change of its cycle, a late cycle) is larger.
constexpr std::uint64_t driftRegridUs = 3'000;
constexpr int alignSamples = 3;
// On a cycle server: answers made just after a step of the read position.
constexpr int cycleSamples = 2;
// Answers that disagree are taken again, this many times at most; then the latest ones stand.
constexpr int maxDisagreements = 20;
// What the next Start expects between uncork and the first frame heard, at most: a first Start that
// waited for a sink's old lead says nothing about the next one. A sink that says it holds more than this
// at Start holds silence it rendered ahead before the stream asked it for a short latency.
constexpr std::uint64_t startLatencyCapUs = 60'000;
} // namespace

void StreamTiming::setFormat(int sampleRate, std::uint64_t serverLeadUs) {
    m_rate = std::max(1, sampleRate);
    m_serverLeadUs = serverLeadUs;
}

void StreamTiming::setCycleServer(bool on) {
    // Until a Start has measured it, the first one expects what such a server's usual cycle of 1024
    // frames gives at 48 kHz: the first frame heard about two cycles after the uncork, 40 ms, where
    // PulseAudio takes about 25. A first beat that falls before the Start's check is laid by this.
    if (!m_startMeasured)
        m_startLatencyUs = on ? cycleStartLatencyUs : defaultStartLatencyUs;
    m_cycleServer = on;
    m_cycleFrames = 0;
    m_lastRead = -1;
}

void StreamTiming::observe(const TimingReply& reply) {
    if (!m_cycleServer)
        return;
    if (reply.playing && m_lastRead >= 0 && reply.readFrame > m_lastRead) {
        // A cycle is a step seen twice running: a short first read, a catch-up after an underrun or two
        // answers straddling two cycles are not one.
        const std::int64_t step = reply.readFrame - m_lastRead;
        if (step == m_lastStep || m_cycleFrames == 0)
            m_cycleFrames = step;
        m_lastStep = step;
        m_justStepped = step == m_cycleFrames;
    } else {
        m_justStepped = false;
    }
    m_lastRead = reply.playing ? reply.readFrame : -1;
}

std::int64_t StreamTiming::usToFrames(std::int64_t us) const {
    return us * m_rate / 1'000'000;
}

std::int64_t StreamTiming::nsToFrames(std::int64_t ns) const {
    return tempo::floorDiv(tempo::Wide{ns} * m_rate + 500'000'000, 1'000'000'000);
}

std::int64_t StreamTiming::sinkFrames(const TimingReply* reply) const {
    return reply ? usToFrames(std::int64_t(reply->sinkUs)) : 0;
}

std::int64_t StreamTiming::leadFrames(const TimingReply* reply) const {
    std::uint64_t us = safetyUs + m_serverLeadUs;
    if (reply)
        us += reply->sinkUs + std::min(reply->transportUs, transportCapUs);
    return usToFrames(std::int64_t(us)) + cycleHeldFrames();
}

std::optional<std::int64_t> StreamTiming::heardFrame(const TimingReply* reply, std::uint64_t nowUs,
                                                     bool uncorked) const {
    if (!reply)
        return std::nullopt;
    std::int64_t heard = reply->readFrame - usToFrames(std::int64_t(reply->sinkUs)) - cycleHeldFrames();
    if (reply->playing && uncorked)
        heard += usToFrames(std::max<std::int64_t>(0, std::int64_t(nowUs) - std::int64_t(reply->stampUs)));
    return heard;
}

std::int64_t StreamTiming::originAt(std::int64_t frame, std::int64_t atNs,
                                    const tempo::BeatTimeline& timeline) const {
    // Where the timeline's beat 0 lies on the stream, in whole frames of the exact distance: the frame
    // `frame` is heard at atNs, and the stream plays m_rate frames a second of the one clock.
    const tempo::Wide sinceOrigin = tempo::Wide{atNs} - timeline.originNs;
    return frame - tempo::floorDiv(sinceOrigin * m_rate + 500'000'000, 1'000'000'000);
}

std::int64_t StreamTiming::startAt(std::int64_t readFrame, std::uint64_t nowUs, std::uint64_t sinkUs,
                                   const tempo::BeatTimeline& timeline) {
    m_primedFrame = readFrame;
    m_uncorkUs = nowUs;
    m_samples = 0;
    m_disagreements = 0;
    m_lastRefillUs = nowUs;
    m_startEstimateUs = std::max(m_startLatencyUs, sinkUs);
    return originAt(readFrame, std::int64_t(nowUs + m_startEstimateUs) * 1000, timeline);
}

bool StreamTiming::sinkHoldsBack(std::uint64_t sinkUs) {
    return sinkUs > startLatencyCapUs;
}

std::uint64_t StreamTiming::dueOf(std::int64_t frame, const TimingReply* reply, std::uint64_t nowUs,
                                  bool uncorked, bool checked) const {
    if (!checked) {
        // The Start's own estimate: the first frame written is heard once the last measured start
        // latency has passed.
        const std::int64_t at =
            std::int64_t(m_uncorkUs + m_startEstimateUs) + (frame - m_primedFrame) * 1'000'000 / m_rate;
        return std::uint64_t(std::max<std::int64_t>(at, std::int64_t(nowUs)));
    }
    const auto heard = heardFrame(reply, nowUs, uncorked);
    if (!heard || frame <= *heard)
        return nowUs;
    return nowUs + std::uint64_t((frame - *heard) * 1'000'000 / m_rate);
}

StreamTiming::Realign StreamTiming::realign(std::int64_t heard, std::uint64_t nowUs,
                                            const tempo::BeatTimeline& timeline, std::int64_t gridOrigin,
                                            bool checked, bool gridStale, bool drift) {
    const std::int64_t measured = originAt(heard, std::int64_t(nowUs) * 1000, timeline);
    if (m_cycleServer && !m_justStepped && m_asked < maxCycleSamples) {
        // Only an answer made just after the read position stepped by one cycle says where the cycle
        // starts (to within the gap between answers); one made later in its cycle puts the origin
        // earlier than it is, and one after a catch-up of several cycles later.
        ++m_asked;
        return {.needMore = true};
    }
    if (m_samples > 0 &&
        std::max(m_latestOrigin, measured) - std::min(m_earliestOrigin, measured) >
            usToFrames(std::int64_t(m_serverLeadUs + stallRegridUs)) &&
        ++m_disagreements < maxDisagreements) {
        // The answers disagree by more than a server's cycle: one of them was made before the server had
        // caught up after a stall (PulseAudio's null sink renders the time it stood still at once when
        // it resumes, and a read position from before that says the stream stood still). Laying the
        // grid by it would write clicks a stall's length off the grid; the later answer starts afresh.
        m_samples = 0;
    }
    m_earliestOrigin = m_samples == 0 ? measured : std::min(m_earliestOrigin, measured);
    m_latestOrigin = m_samples == 0 ? measured : std::max(m_latestOrigin, measured);
    ++m_samples;
    if (m_cycleServer) {
        // Of the answers made just after a step, the one made soonest after it is the truest: it puts
        // the origin latest. Two steps are taken.
        if (m_samples < cycleSamples && m_asked < maxCycleSamples)
            return {.needMore = true};
    } else {
        // A server that reports the listener ahead by up to its cycle puts the origin later than it is:
        // the earliest is the truest.
        if (m_samples < alignSamples)
            return {.needMore = true};
    }
    const std::int64_t truest = m_cycleServer ? m_latestOrigin : m_earliestOrigin;
    m_disagreements = 0;
    if (!checked) {
        // The start latency as it really was, for the next Start's estimate: the frame written at the
        // uncork is heard when the grid's origin frame says.
        const std::int64_t primedHeardUs =
            timeline.originNs / 1000 + (m_primedFrame - truest) * 1'000'000 / m_rate;
        m_startLatencyUs = std::uint64_t(std::clamp<std::int64_t>(primedHeardUs - std::int64_t(m_uncorkUs), 0,
                                                                  std::int64_t(startLatencyCapUs)));
        m_startMeasured = true;
    }
    const std::int64_t off = truest - gridOrigin;
    const std::uint64_t regridUs = drift ? driftRegridUs : checked ? stallRegridUs : startRegridUs;
    const bool regrid = gridStale || std::abs(off) > usToFrames(std::int64_t(regridUs));
    return {.originFrame = truest, .regrid = regrid};
}

bool StreamTiming::stalledAt(std::uint64_t nowUs) const {
    return nowUs - m_lastRefillUs > stallUs;
}

bool StreamTiming::newGlitch(std::uint64_t nowUs) {
    const bool fresh = !m_lastGlitchUs || nowUs - m_lastGlitchUs > 500'000;
    m_lastGlitchUs = nowUs;
    return fresh;
}

} // namespace pendrel::audio

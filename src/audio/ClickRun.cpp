// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/ClickRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace pendrel::audio {

namespace {
// A Stop lets a sounding click die away over this long, then this much silence follows it.
constexpr std::int64_t quietTailUs = 20'000;
// The heard-click timer fires this close before a click's time and still reports it.
constexpr std::uint64_t heardSlackUs = 500;
} // namespace

ClickRun::ClickRun(ClickIo& io) : m_io(io), m_debug(std::getenv("PENDREL_CLICK_DEBUG") != nullptr) {}

void ClickRun::setFormat(int sampleRate, int channels, std::uint64_t serverLeadUs) {
    m_timing.setFormat(sampleRate, serverLeadUs);
    m_channels = std::max(1, channels);
}

void ClickRun::setClickFrames(std::vector<std::int16_t> frames) {
    setVoices(ClickVoices::fromNormal(std::move(frames), std::max(1, m_timing.sampleRate()), m_channels));
}

void ClickRun::setVoices(ClickVoices voices) {
    if (m_scheduler && voices.rate == m_scheduler->sampleRate() && voices.channels == m_scheduler->channels())
        m_scheduler->setVoices(voices);
    m_deviceVoices = std::move(voices);
}

std::optional<std::int64_t> ClickRun::heard() const {
    const auto reply = m_io.timing();
    return m_timing.heardFrame(reply ? &*reply : nullptr, m_io.nowUs(), !m_corked);
}

std::int64_t ClickRun::lead() const {
    const auto reply = m_io.timing();
    return m_timing.leadFrames(reply ? &*reply : nullptr);
}

std::uint64_t ClickRun::dueOf(std::int64_t frame) const {
    const auto reply = m_io.timing();
    return m_timing.dueOf(frame, reply ? &*reply : nullptr, m_io.nowUs(), !m_corked,
                          !(m_run == Run::Playing && !m_checked));
}

void ClickRun::ask() {
    m_askedUs = m_io.nowUs();
    m_io.askTiming();
}

void ClickRun::setTimelineQuietly(const tempo::BeatTimeline& timeline) {
    m_timeline = timeline;
    m_driftSeen.reset();
    ++m_generation;
    m_lastReported = 0;
}

void ClickRun::setTimeline(const tempo::BeatTimeline& timeline) {
    const std::int64_t movedNs = timeline.originNs - m_timeline.originNs;
    setTimelineQuietly(timeline);
    // The answers a steady check took so far place the old beats: it starts again on the new ones.
    if (m_rechecking)
        m_timing.startSampling();
    if (m_run != Run::Playing)
        return; // Start lays the grid from the timeline as it is then
    if (!m_checked || m_resyncing) {
        m_gridStale = true; // the fresh timing on its way lays it
        return;
    }
    // The stream's frames and the host clock were matched by the last check: the new beats' origin lies
    // as far from the old one's frame as their host times lie apart. One answer taken now, on a busy
    // machine, could put it milliseconds off.
    if (const auto at = heard()) {
        layGrid(m_scheduler->gridOrigin() + m_timing.nsToFrames(movedNs));
        rewriteFrom(*at + lead());
    }
}

void ClickRun::setBars(const tempo::Meter& meter, std::int64_t barNs, std::int64_t startNs) {
    if (meter == m_meter && barNs == m_barNs && startNs == m_startNs)
        return;
    m_meter = meter.valid() ? meter : tempo::Meter{};
    m_barNs = barNs;
    m_startNs = startNs;
    // Laid again as a new timeline is, from what the listener hears next.
    setTimeline(m_timeline);
}

void ClickRun::layGrid(std::int64_t originFrame) {
    // The grid's steps are the meter's, so many a beat; step 0 is the timeline's beat 0.
    const int per = std::max(1, m_meter.subdivision);
    m_scheduler->setTempo(m_timeline.bpmNum * per, m_timeline.bpmDen, originFrame);
    const std::int64_t barStep = m_barNs != 0 ? m_timeline.nearestStep(m_barNs, per) : 0;
    const std::int64_t firstStep = m_startNs != 0 ? m_timeline.firstStepAtOrAfter(m_startNs, per)
                                                  : std::numeric_limits<std::int64_t>::min();
    m_scheduler->setPattern(m_meter, barStep, firstStep);
}

void ClickRun::setSounding(bool on) {
    if (on == m_sounding)
        return;
    m_sounding = on;
    m_quietUntilChecked = false;
    if (on) {
        if (m_run == Run::Fading) {
            // Started again before the fade was over: the stream still plays; go on from what is heard.
            m_io.disarm(ClickIo::Timer::Cork);
            m_run = Run::Playing;
            m_scheduler->setSounding(true);
            if (m_checked)
                armRecheck(StreamTiming::recheckUs);
            if (const auto at = heard())
                rewriteFrom(*at + lead());
        } else if (m_run == Run::Corked) {
            prime();
        }
        return;
    }
    if (m_run == Run::Priming)
        m_run = Run::Corked; // nothing was written or uncorked yet
    else if (m_run == Run::Playing)
        fadeAndCork();
}

void ClickRun::play() {
    if (m_run != Run::Playing || !m_checked || m_resyncing)
        return;
    if (const auto at = heard()) {
        m_scheduler->play();
        rewriteFrom(*at + lead());
    }
}

void ClickRun::streamMade() {
    m_run = Run::Corked;
    m_corked = true;
    m_checked = false;
    m_resyncing = false;
    m_rechecking = false;
    m_scheduler.reset();
}

void ClickRun::streamReady() {
    if (m_sounding)
        prime();
}

void ClickRun::streamDropped() {
    m_quietUntilChecked = m_sounding;
    emitDueClicks();
    m_scheduler.reset();
    m_run = Run::Corked;
    m_corked = true;
    m_checked = false;
    m_resyncing = false;
    m_pending.clear();
    armHeard();
    m_io.disarm(ClickIo::Timer::Cork);
    m_io.disarm(ClickIo::Timer::Poll);
    m_io.disarm(ClickIo::Timer::Recheck);
    m_rechecking = false;
}

void ClickRun::cork(bool on) {
    m_corked = on;
    m_io.cork(on);
}

void ClickRun::prime() {
    if (!m_io.streamReady())
        return; // the stream's READY comes back here
    // Whatever an earlier run left is dropped; the stream stays corked until the grid is written.
    if (!m_corked)
        cork(true);
    m_io.flush();
    m_run = Run::Priming;
    m_leadDropAsked = false;
    ask();
}

void ClickRun::sinkLeadDropped() {
    if (m_run == Run::Priming)
        ask();
}

void ClickRun::timingAnswered(bool success) {
    const bool waiting =
        m_run == Run::Priming || (m_run == Run::Playing && (!m_checked || m_resyncing || m_rechecking));
    if (!waiting)
        return;
    // A reply that sat in a stalled server or loop describes a moment long gone: only a fresh one is
    // used.
    if (!success || m_io.nowUs() - m_askedUs > StreamTiming::freshUs) {
        ask();
        return;
    }
    if (const auto reply = m_io.timing())
        m_timing.observe(*reply);
    if (m_run == Run::Priming)
        primed();
    else
        realign();
}

void ClickRun::primed() {
    // Corked, the stream's read position stands still: the first frame written there is heard once the
    // uncork has reached the sink, which the last Start measured.
    const auto reply = m_io.timing();
    if (!reply) {
        ask();
        return;
    }
    const std::uint64_t now = m_io.nowUs();
    const std::int64_t read = reply->readFrame;
    if (StreamTiming::sinkHoldsBack(reply->sinkUs) && !m_leadDropAsked) {
        // An idle sink rendered silence ahead before this stream asked it for a short latency, and can
        // take back no more than that: it is asked to drop all of it, and the Start goes on from the
        // timing after that.
        m_leadDropAsked = true;
        m_io.dropSinkLead();
        return;
    }
    // A sink still holding silence after that plays the stream late: the beats before it can are
    // dropped, never moved, since every player plays the same beats.
    const std::int64_t originFrame = m_timing.startAt(read, now, reply->sinkUs, m_timeline);
    if (m_deviceVoices && m_deviceVoices->rate == m_timing.sampleRate() &&
        m_deviceVoices->channels == m_channels)
        m_scheduler.emplace(m_timing.sampleRate(), *m_deviceVoices);
    else
        m_scheduler.emplace(m_timing.sampleRate(), m_channels, std::vector<std::int16_t>{});
    m_scheduler->seek(read);
    layGrid(originFrame);
    m_scheduler->setSounding(!m_quietUntilChecked);
    m_run = Run::Playing;
    m_checked = false;
    m_gridStale = false;
    m_resyncing = false;
    m_pollAttempts = 0;
    m_pending.clear();
    renderAndWrite(m_timing.queueFrames());
    cork(false);
    if (m_debug)
        std::fprintf(stderr, "primed read=%lld origin=%lld estimate=%llu\n", (long long)read,
                     (long long)originFrame, (unsigned long long)m_timing.startEstimateUs());
    ask();
}

void ClickRun::realign() {
    const auto reply = m_io.timing();
    if (reply && !reply->playing && ++m_pollAttempts < StreamTiming::pollAttempts) {
        // Uncorked, but the sink has not taken the stream up yet (it may be waking from suspend).
        m_io.arm(ClickIo::Timer::Poll, m_io.nowUs() + StreamTiming::pollUs);
        return;
    }
    const auto at = heard();
    if (!at) {
        ask();
        return;
    }
    const std::uint64_t now = m_io.nowUs();
    // A steady check that finds the server or this thread stood still meanwhile hands over to the stall's
    // own check, which counts it.
    if (m_rechecking && stalled())
        return;
    const bool drift = m_rechecking && m_checked && !m_resyncing;
    const StreamTiming::Realign verdict =
        m_timing.realign(*at, now, m_timeline, m_scheduler->gridOrigin(), m_checked, m_gridStale, drift);
    if (verdict.needMore) {
        m_io.arm(ClickIo::Timer::Poll, now + m_timing.sampleGap());
        return;
    }
    if (m_debug)
        std::fprintf(stderr, "realign heard=%lld origin=%lld off=%lld sink=%llu resync=%d polls=%d\n",
                     (long long)*at, (long long)verdict.originFrame,
                     (long long)(verdict.originFrame - m_scheduler->gridOrigin()),
                     reply ? (unsigned long long)reply->sinkUs : 0ULL, int(m_resyncing), m_pollAttempts);
    bool regrid = verdict.regrid;
    bool confirm = false;
    if (drift) {
        // One steady check alone moves nothing: answers delayed on a busy machine can put the grid a few
        // milliseconds off where it has not moved. A slip stays where it is, so the next check, made
        // soon, must find the same place before the grid is laid there.
        const bool confirmed =
            m_driftSeen && std::abs(*m_driftSeen - verdict.originFrame) <=
                               m_timing.usToFrames(std::int64_t(StreamTiming::driftAgreeUs));
        if (regrid && !confirmed) {
            m_driftSeen = verdict.originFrame;
            regrid = false;
            confirm = true;
        } else {
            m_driftSeen.reset();
        }
    }
    const bool rewrite = regrid || m_resyncing || m_quietUntilChecked;
    // A timeline that changed meanwhile is laid afresh; the same beats go where the stream's timing now
    // puts them, and a beat already started is not started again.
    if (regrid && m_gridStale)
        layGrid(verdict.originFrame);
    else if (regrid)
        m_scheduler->moveGrid(verdict.originFrame);
    // The same beats put a little earlier (not a stall's resync, whose beats are dropped): one the
    // correction moved from the rewritten frames to before them is played late rather than lost.
    const bool keepUnheard = regrid && !m_gridStale && !m_resyncing;
    if (m_quietUntilChecked) {
        m_quietUntilChecked = false;
        m_scheduler->setSounding(true);
    }
    // The stall this check followed ends here: its underrun, reported by the server as it resumes,
    // is the same glitch.
    if (m_resyncing)
        m_timing.glitchLasts(now);
    m_checked = true;
    m_gridStale = false;
    m_resyncing = false;
    m_rechecking = false;
    armRecheck(confirm ? StreamTiming::confirmUs : StreamTiming::recheckUs);
    if (rewrite) {
        rewriteFrom(*at + lead(), keepUnheard);
    } else {
        // The estimate was right: the clicks already written keep their place; only their times of
        // being heard are put right.
        for (PendingClick& click : m_pending)
            click.dueUs = dueOf(click.frame);
        armHeard();
        fill(m_io.writableBytes());
    }
}

bool ClickRun::stalled() {
    const std::uint64_t now = m_io.nowUs();
    if (!m_timing.stalledAt(now))
        return false;
    countGlitch(now);
    startResync();
    return true;
}

void ClickRun::armRecheck(std::uint64_t afterUs) {
    m_io.arm(ClickIo::Timer::Recheck, m_io.nowUs() + afterUs);
}

void ClickRun::startResync() {
    if (m_resyncing)
        return;
    m_rechecking = false;
    m_driftSeen.reset();
    // Hold the writes until fresh timing says where the server is now.
    m_resyncing = true;
    m_timing.startSampling();
    ask();
}

void ClickRun::countGlitch(std::uint64_t now) {
    if (m_timing.newGlitch(now))
        ++m_underruns;
}

void ClickRun::underflow() {
    // Only while the clicks sound and their grid is laid: a fade-out's end running dry is no loss.
    if (m_run != Run::Playing || !m_checked)
        return;
    // A stall seen while it lasted was counted then; the underrun it leaves comes when the server
    // resumes, however long after, while the grid still waits for fresh timing.
    if (!m_resyncing)
        countGlitch(m_io.nowUs());
    startResync();
}

void ClickRun::writable(std::size_t bytes) {
    fill(bytes);
}

void ClickRun::fill(std::size_t bytes) {
    if (m_run != Run::Playing || !m_checked || m_resyncing)
        return;
    const std::uint64_t now = m_io.nowUs();
    if (stalled())
        return;
    m_timing.refilled(now);
    const auto reply = m_io.timing();
    const auto at = m_timing.heardFrame(reply ? &*reply : nullptr, now, !m_corked);
    if (!at)
        return;
    const std::int64_t reading = *at + m_timing.sinkFrames(&*reply);
    // The server has read past the render position: what would be written there is lost.
    if (m_scheduler->position() < reading) {
        countGlitch(now);
        startResync();
        return;
    }
    // Never more than the stream's target length beyond what the server reads.
    const std::int64_t room = reading + m_timing.queueFrames() - m_scheduler->position();
    const auto frames = std::min<std::int64_t>(std::int64_t(bytes) / (2 * m_channels), room);
    if (frames > 0)
        renderAndWrite(frames);
    ask();
}

void ClickRun::rewriteFrom(std::int64_t frame, bool keepUnheard) {
    // Everything from `frame` on is rendered afresh and written over what was queued there; what lies
    // before it is left alone, so a click already sounding goes on without a seam.
    const std::int64_t queuedTo = m_scheduler->position();
    m_droppedBeats += m_scheduler->seek(frame, keepUnheard);
    std::erase_if(m_pending, [frame](const PendingClick& c) { return c.frame >= frame; });
    for (PendingClick& click : m_pending)
        click.dueUs = dueOf(click.frame);
    const auto reply = m_io.timing();
    const auto at = heard();
    const std::int64_t reading = at ? *at + m_timing.sinkFrames(reply ? &*reply : nullptr) : frame;
    renderAndWrite(std::max(reading + m_timing.queueFrames(), queuedTo) - frame);
    m_timing.refilled(m_io.nowUs());
}

void ClickRun::renderAndWrite(std::int64_t frames) {
    if (frames <= 0)
        return;
    if (m_debug) {
        const auto at = heard();
        std::fprintf(stderr, "write at=%lld frames=%lld heard=%lld\n", (long long)m_scheduler->position(),
                     (long long)frames, at ? (long long)*at : -1LL);
    }
    m_buffer.resize(std::size_t(frames * m_channels));
    const std::int64_t at = m_scheduler->position();
    m_scheduler->render(m_buffer.data(), frames);
    m_io.write(at, m_buffer.data(), frames);
    scheduleClicks();
}

void ClickRun::fadeAndCork() {
    const auto at = heard();
    if (!at || !m_checked || m_resyncing) {
        corkNow();
        return;
    }
    // What the listener hears in the next few milliseconds is in the sink already; from there on the
    // sounding click dies away and silence follows, and the stream is corked once that is heard.
    const std::int64_t from = *at + lead();
    const std::int64_t fade = m_timing.usToFrames(std::int64_t(StreamTiming::fadeUs));
    const std::int64_t queuedTo = m_scheduler->position();
    m_scheduler->seek(from);
    std::erase_if(m_pending, [from](const PendingClick& c) { return c.frame >= from; });
    m_scheduler->fadeOut(fade);
    renderAndWrite(std::max(queuedTo - from, fade + m_timing.usToFrames(quietTailUs)));
    m_run = Run::Fading;
    m_io.arm(ClickIo::Timer::Cork, dueOf(from + fade) + 5'000);
}

void ClickRun::corkNow() {
    m_io.disarm(ClickIo::Timer::Cork);
    m_io.disarm(ClickIo::Timer::Poll);
    m_io.disarm(ClickIo::Timer::Recheck);
    m_rechecking = false;
    cork(true);
    m_io.flush();
    emitDueClicks();
    m_pending.clear();
    armHeard();
    m_scheduler.reset();
    m_run = Run::Corked;
    m_checked = false;
    m_resyncing = false;
}

void ClickRun::timerFired(ClickIo::Timer timer) {
    switch (timer) {
    case ClickIo::Timer::Heard:
        emitDueClicks();
        armHeard();
        break;
    case ClickIo::Timer::Cork:
        if (m_run == Run::Fading)
            corkNow();
        break;
    case ClickIo::Timer::Poll:
        if (m_run == Run::Playing && (!m_checked || m_resyncing || m_rechecking))
            ask();
        break;
    case ClickIo::Timer::Recheck:
        if (m_run != Run::Playing)
            break;
        if (!m_checked || m_resyncing || m_rechecking) {
            armRecheck(StreamTiming::recheckUs); // a check is under way already
            break;
        }
        if (stalled())
            break;
        if (!m_graphMaySlip) {
            armRecheck(StreamTiming::recheckUs);
            break;
        }
        m_rechecking = true;
        m_timing.startSampling();
        ask();
        break;
    }
}

void ClickRun::scheduleClicks() {
    m_scheduler->takeClicks(m_taken);
    // The beats are reported heard, not the steps between them.
    const int per = std::max(1, m_meter.subdivision);
    for (const auto& click : m_taken) {
        if (click.beat > 0 && click.beat % per != 0)
            continue;
        m_pending.push_back(
            {click.frame, click.beat > 0 ? click.beat / per : click.beat, dueOf(click.frame), m_generation});
    }
    m_taken.clear();
    std::sort(m_pending.begin(), m_pending.end(),
              [](const PendingClick& a, const PendingClick& b) { return a.frame < b.frame; });
    armHeard();
}

void ClickRun::armHeard() {
    if (m_pending.empty())
        m_io.disarm(ClickIo::Timer::Heard);
    else
        m_io.arm(ClickIo::Timer::Heard, m_pending.front().dueUs);
}

void ClickRun::emitDueClicks() {
    const std::uint64_t now = m_io.nowUs() + heardSlackUs;
    while (!m_pending.empty() && m_pending.front().dueUs <= now) {
        const PendingClick click = m_pending.front();
        m_pending.pop_front();
        // A beat of this timeline is reported once: a grid laid again after a stall may find a beat it
        // reported due again.
        if (click.generation == m_generation && click.beat > 0) {
            if (click.beat <= m_lastReported)
                continue;
            m_lastReported = click.beat;
        }
        m_io.clickHeard(click.beat);
    }
}

} // namespace pendrel::audio

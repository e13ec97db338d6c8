// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/BeatClock.h"

#include "sync/MasterFigures.h"

#include <algorithm>
#include <cmath>

namespace pendrel::sync {

namespace {
// The master's position comes as a binary fraction of a beat; a point this close below a whole frame
// is taken as on it, so a beat exactly on a cycle's first frame is not pushed one frame late.
constexpr double frameSlack = 1e-6;
// Two beat positions closer than this are the same (a millionth of a beat: well under a frame).
constexpr double beatSlack = 1e-6;
// MIDI carries 3125 bytes a second (31250 baud, ten bits a byte). No tempo the clock takes sends more
// than a fifth of that in clocks, whatever the sample rate.
static_assert(highestMasterTempo * clocksPerBeat / 60 < 3125 / 5);
// Sample rates a server may run at; outside them a cycle writes silence and nothing else.
constexpr std::uint32_t lowestRate = 1000;
constexpr std::uint32_t highestRate = 1000000;

bool usablePosition(const TransportCycle& t) {
    return t.bbt && !t.badFigures && usableTempo(t.bpm) && t.beats >= 0 && t.beats < highestSongBeat;
}

} // namespace

void BeatClock::process(std::uint32_t frames, std::uint32_t rate, const TransportCycle& transport,
                        const tempo::BeatSnapshot& beat, float* audio, const MidiWriter& midi,
                        const HostCycle& host) {
    if (audio)
        std::fill(audio, audio + frames, 0.0f);
    if (rate < lowestRate || rate > highestRate)
        return;
    m_beat = beat;
    const bool click = beat.running && beat.clickOnJack;
    const bool following = beat.source == tempo::BeatSource::JackTransport;
    const bool usable = usablePosition(transport);
    // Figures a master should never publish take nothing from the grid in force: it runs on as it was.
    // With no grid from the transport yet, they count as no master at all.
    const bool bad = (transport.bbt || transport.badFigures) && !usable;
    m_cycleBeats = -1;
    if (following && beat.running && (usable || (bad && m_anchored))) {
        m_onTimeline = false;
        transportCycle(frames, rate, transport, usable, click, audio, midi);
        return;
    }
    m_haveLastTick = false;
    m_expectedFrame = -1;
    m_anchored = false;
    m_haveReport = false;
    timelineCycle(frames, host, beat, click, audio, midi);
}

void BeatClock::tick(std::uint32_t offset, bool mayStart, const MidiWriter& midi) {
    if (!m_midiRunning) {
        // A receiver starts on the clock after Start: both go out on the first beat (on a session's
        // beats, the first bar line).
        if (!mayStart)
            return;
        midi.write(midi.context, offset, midiStart);
        m_midiRunning = true;
    }
    midi.write(midi.context, offset, midiClock);
}

void BeatClock::stopMidi(const MidiWriter& midi) {
    if (!m_midiRunning)
        return;
    midi.write(midi.context, 0, midiStop);
    m_midiRunning = false;
}

BeatClock::Voices BeatClock::completed(Voices voices) {
    if (voices.accent.empty())
        voices.accent = voices.normal;
    if (voices.sub.empty())
        voices.sub = voices.normal;
    return voices;
}

void BeatClock::setClick(Voices voices) {
    m_voices = completed(std::move(voices));
    m_click = &m_voices.normal;
    m_clickAt = m_click->size(); // nothing sounds before the first beat
}

void BeatClock::swapClick(Voices& voices) noexcept {
    // m_click points at one of m_voices' members, which stay where they are: only their samples trade.
    std::swap(m_voices, voices);
    m_clickAt = std::min(m_clickAt, m_click->size());
}

tempo::Voice BeatClock::stepVoice(std::int64_t clock) const {
    // A step every 24 / subdivision clocks (the subdivisions 1 to 4 all divide 24).
    const int clocksPerStep = clocksPerBeat / stepsPerBeat();
    if (clock % clocksPerStep != 0)
        return tempo::Voice::Silent;
    return m_beat.meter.voiceAt(clock / clocksPerStep);
}

void BeatClock::playClick(std::uint32_t from, std::uint32_t to, float* audio) {
    if (!audio)
        return;
    const std::size_t n = std::min<std::size_t>(to - from, m_click->size() - m_clickAt);
    std::copy_n(m_click->data() + m_clickAt, n, audio + from);
    m_clickAt += n;
}

void BeatClock::transportCycle(std::uint32_t frames, std::uint32_t rate, const TransportCycle& transport,
                               bool usable, bool click, float* audio, const MidiWriter& midi) {
    const std::int64_t start = transport.frame;
    const bool continuous = start == m_expectedFrame;
    if (!continuous)
        m_haveLastTick = false; // relocated: the old grid means nothing now
    m_expectedFrame = transport.rolling ? start + frames : start;

    if (!transport.rolling) {
        m_clickAt = m_click->size();
        m_haveLastTick = false;
        m_anchored = false;
        m_haveReport = false;
        if (!transport.starting)
            stopMidi(midi);
        return;
    }

    if (usable) {
        const double reportedPerFrame = transport.bpm / (60.0 * rate);
        // A master that missed a cycle (an xrun) leaves last cycle's bar, beat and tick under this
        // cycle's frame. So the grid is taken from a report only where it must be (a relocate, a new
        // tempo) or where two reports in a row agree with each other and not with the grid (the master
        // moved it); otherwise it runs on at the master's tempo from where it was taken.
        const bool reportsAgree = m_haveReport && start == m_reportFrame + m_reportFrames &&
                                  std::fabs(transport.beats - m_reportBeats -
                                            (start - m_reportFrame) * reportedPerFrame) < beatSlack;
        const double predicted = m_anchorBeats + (start - m_anchorFrame) * reportedPerFrame;
        if (!m_anchored || !continuous || transport.bpm != m_anchorBpm ||
            (reportsAgree && std::fabs(predicted - transport.beats) >= beatSlack)) {
            m_anchored = true;
            m_anchorFrame = start;
            m_anchorBeats = transport.beats;
            m_anchorBpm = transport.bpm;
        }
        m_haveReport = true;
        m_reportFrame = start;
        m_reportFrames = frames;
        m_reportBeats = transport.beats;
    } else {
        m_haveReport = false;
    }
    const double beatsPerFrame = m_anchorBpm / (60.0 * rate);
    const double beats = m_anchorBeats + (start - m_anchorFrame) * beatsPerFrame;
    if (!(beats >= 0 && beats < highestSongBeat)) {
        // A grid kept across a relocate far back or beyond any song: nothing to place on it.
        m_anchored = false;
        stopMidi(midi);
        return;
    }
    m_cycleBeats = beats;

    const double framesPerClock = 1.0 / (beatsPerFrame * clocksPerBeat);
    // From the last clock before the cycle's first frame: a clock whose exact point lies less than a
    // frame before it falls on that first frame. The tempo and beat count are in range, so the count
    // fits, and each pass moves on a clock: at most one pass per frame, one for the clock before the
    // cycle and one to find the end.
    auto clock = static_cast<std::int64_t>(std::floor(beats * clocksPerBeat));
    std::uint32_t written = 0;
    for (std::uint64_t pass = 0; pass < std::uint64_t(frames) + 2; ++pass, ++clock) {
        const double at = (static_cast<double>(clock) - beats * clocksPerBeat) * framesPerClock;
        const double ceiled = std::ceil(at - frameSlack);
        if (ceiled >= frames)
            break;
        if (ceiled < 0)
            continue; // the last cycle's
        const auto offset = static_cast<std::uint32_t>(ceiled);
        // A clock the last cycle already wrote, seen again through the master's rounding.
        if (m_haveLastTick && start + offset < m_lastTickFrame + framesPerClock / 2)
            continue;
        const bool beat = clock % clocksPerBeat == 0;
        // The song's beat 0 is its bar 1, beat 1: the bars count from there.
        if (const tempo::Voice voice = stepVoice(clock); click && voice != tempo::Voice::Silent)
            startClick(written, offset, voice, audio);
        tick(offset, beat, midi);
        m_haveLastTick = true;
        m_lastTickFrame = start + offset;
    }
    finishCycle(written, frames, click, audio);
}

void BeatClock::timelineCycle(std::uint32_t frames, const HostCycle& host, const tempo::BeatSnapshot& beat,
                              bool click, float* audio, const MidiWriter& midi) {
    const tempo::BeatTimeline& timeline = beat.timeline;
    if (!beat.running || !timeline.valid() || !usableTempo(timeline.bpm())) {
        stopOwnBeats(midi);
        return;
    }
    // The server's clock is checked here: a cycle a few microseconds long or longer than a second is no
    // estimate to place clocks by. Nothing is sent in such a cycle, and nothing is lost: what comes due
    // meanwhile goes out in the next cycle that has one.
    const std::int64_t span = host.endNs - host.startNs;
    if (host.startNs <= 0 || span <= 0 || span >= 1'000'000'000) {
        finishCycle(0, frames, click, audio);
        return;
    }
    std::uint32_t written = 0;
    m_sentThisCycle = 0;
    if (!m_onTimeline) {
        // Start: the first clock at or after this cycle's first frame.
        m_onTimeline = true;
        m_timeline = timeline;
        m_nextStep = timeline.firstStepAtOrAfter(host.startNs, clocksPerBeat);
        m_lastSentNs = host.startNs;
    } else if (timeline != m_timeline) {
        takeTimeline(timeline, frames, host, click, written, audio, midi);
    }
    if (m_midiRunning && m_timeline.stepNs(m_nextStep, clocksPerBeat) < host.startNs - maxLateNs) {
        // Held up for longer than any xrun: the clock starts afresh on the next beat.
        stopMidi(midi);
        m_nextStep = m_timeline.firstStepAtOrAfter(host.startNs, clocksPerBeat);
    }
    sendDue(host.endNs, frames, host, click, written, audio, midi);
    finishCycle(written, frames, click, audio);
}

void BeatClock::takeTimeline(const tempo::BeatTimeline& timeline, std::uint32_t frames, const HostCycle& host,
                             bool click, std::uint32_t& written, float* audio, const MidiWriter& midi) {
    // A tempo change's timeline begins at the change: the old one's clocks before it were due and go
    // out now, late if they must. A session's beats read again begin at a bar line already past, and take
    // over at once.
    sendDue(std::min(timeline.originNs, host.endNs), frames, host, click, written, audio, midi);
    // The new timeline goes on from its first clock more than half a clock after the last one sent: a
    // session's beats moved by microseconds neither repeat that clock nor skip the next.
    const std::int64_t halfClock =
        (timeline.stepNs(2, 2 * clocksPerBeat) - timeline.stepNs(0, 2 * clocksPerBeat)) / 2;
    std::int64_t next = timeline.firstStepAfter(m_lastSentNs + halfClock, clocksPerBeat);
    // Beat 0 of the user's beats is the moment of the change itself, which is never played.
    if (!timeline.shared)
        next = std::max<std::int64_t>(next, 1);
    m_timeline = timeline;
    m_nextStep = next;
}

void BeatClock::sendDue(std::int64_t untilNs, std::uint32_t frames, const HostCycle& host, bool click,
                        std::uint32_t& written, float* audio, const MidiWriter& midi) {
    const std::int64_t span = host.endNs - host.startNs;
    std::uint32_t lastOffset = 0;
    for (; m_sentThisCycle < maxClocksPerCycle; ++m_sentThisCycle, ++m_nextStep) {
        const std::int64_t at = m_timeline.stepNs(m_nextStep, clocksPerBeat);
        if (at >= untilNs)
            break;
        // The first frame whose host time is at or after the clock's; a clock already due goes out at the
        // cycle's first frame (or after the last one sent here: a MIDI buffer's events run forward).
        const std::int64_t into = std::max<std::int64_t>(0, at - host.startNs);
        const auto offset = std::max(lastOffset, static_cast<std::uint32_t>(std::min<std::int64_t>(
                                                     frames - 1, (into * frames + span - 1) / span)));
        lastOffset = offset;
        const bool beat = m_nextStep % clocksPerBeat == 0;
        // Each step's voice from the bar lines, none before the Start's first step.
        if (click && at >= m_beat.startNs) {
            tempo::BeatSnapshot onTimeline = m_beat;
            onTimeline.timeline = m_timeline;
            const std::int64_t fromBar = onTimeline.stepFromBar(at) * (clocksPerBeat / stepsPerBeat());
            if (const tempo::Voice voice = stepVoice(fromBar);
                voice != tempo::Voice::Silent && m_nextStep % (clocksPerBeat / stepsPerBeat()) == 0)
                startClick(written, offset, voice, audio);
        }
        // The MIDI clock starts where the song does, after any count-in; on a session's beats that is a bar
        // line, so a receiver's bars are the session's.
        const bool mayStart =
            beat &&
            (m_beat.songNs != 0
                 ? at >= m_beat.songNs
                 : !m_timeline.shared || m_nextStep % (clocksPerBeat * tempo::BeatTimeline::sessionBar) == 0);
        tick(offset, mayStart, midi);
        m_lastSentNs = at;
    }
}

void BeatClock::stopOwnBeats(const MidiWriter& midi) {
    m_onTimeline = false;
    m_clickAt = m_click->size();
    stopMidi(midi);
}

void BeatClock::finishCycle(std::uint32_t written, std::uint32_t frames, bool click, float* audio) {
    // What a click begun earlier has left is played to the cycle's end, unless the click is not here.
    if (!click)
        m_clickAt = m_click->size();
    playClick(written, frames, audio);
}

void BeatClock::startClick(std::uint32_t& written, std::uint32_t offset, tempo::Voice voice, float* audio) {
    playClick(written, offset, audio);
    written = offset;
    m_click = voice == tempo::Voice::Accent ? &m_voices.accent
              : voice == tempo::Voice::Sub  ? &m_voices.sub
                                            : &m_voices.normal;
    m_clickAt = 0;
    ++m_clicks;
}

} // namespace pendrel::sync

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tempo/BeatOwner.h"

#include "tempo/ExactDivision.h"

#include <algorithm>
#include <cmath>

namespace pendrel::tempo {

namespace {
constexpr std::int64_t nsPerMinute = 60'000'000'000;
} // namespace

std::int64_t BeatSnapshot::stepFromBar(std::int64_t ns) const {
    // (ns - barNs) in steps of 60e9 * den / (num * per) ns, to the nearest.
    const Wide per = std::max(1, meter.subdivision);
    const Wide unit = Wide{nsPerMinute} * timeline.bpmDen;
    if (!timeline.valid())
        return 0;
    return floorDiv(2 * (Wide{ns} - barNs) * timeline.bpmNum * per + unit, 2 * unit);
}

BeatProposal BeatProposal::tap(double bpm, std::int64_t atNs) {
    // The fitted tempo as it is, to the nanosecond of its beat: the click and a session get the figure
    // that was tapped, not the whole number the pages show.
    if (!std::isfinite(bpm) || bpm <= 0)
        return {.kind = Kind::Tempo};
    const std::int64_t beatNs = std::max<std::int64_t>(1, std::llround(double(nsPerMinute) / bpm));
    return {.kind = Kind::Tempo, .bpmNum = nsPerMinute, .bpmDen = beatNs, .atNs = atNs};
}

BeatOwner::BeatOwner(int bpm, Clock clock) : m_clock(clock), m_userNum(std::max(1, bpm)) {
    m_snapshot.timeline = BeatTimeline::whole(int(m_userNum), m_clock());
}

void BeatOwner::addHandover(TripleBuffer<BeatSnapshot>* handover) {
    m_handovers.push_back(handover);
    handover->write(m_snapshot);
}

void BeatOwner::addListener(Listener listener) {
    m_listeners.push_back(std::move(listener));
    m_listeners.back()(m_snapshot);
}

bool BeatOwner::propose(const BeatProposal& proposal) {
    using Kind = BeatProposal::Kind;
    BeatSnapshot next = m_snapshot;
    const std::int64_t now = m_clock();
    const bool userBeats = next.source == BeatSource::User;
    switch (proposal.kind) {
    case Kind::Tempo: {
        const BeatTimeline user{.bpmNum = proposal.bpmNum, .bpmDen = proposal.bpmDen};
        if (!user.valid())
            return false;
        m_userNum = proposal.bpmNum;
        m_userDen = proposal.bpmDen;
        // A fan-out that repeats the tempo in effect keeps the beat; a tap lays it on the taps every time.
        if (!userBeats || (proposal.atNs == 0 && next.timeline.sameTempo(user)))
            break;
        next.timeline = user;
        next.timeline.originNs = proposal.atNs > 0 ? std::min(proposal.atNs, now) : now;
        break;
    }
    case Kind::Beats:
        if (proposal.from != next.source || userBeats || !proposal.beats.valid())
            return false;
        next.timeline = proposal.beats;
        next.timeline.shared = true;
        // The source's bar lines, and a transport's bar as its master has it.
        next.barNs = proposal.barNs != 0 ? proposal.barNs : proposal.beats.originNs;
        m_sourceBeatsPerBar = std::clamp(proposal.beatsPerBar, 0, Meter::maxBeatsPerBar);
        next.meter.beatsPerBar = beatsPerBar(next);
        break;
    case Kind::Source:
        if (proposal.from == next.source)
            return false;
        next.source = proposal.from;
        m_sourceBeatsPerBar = 0;
        next.meter.beatsPerBar = beatsPerBar(next);
        if (proposal.from == BeatSource::User) {
            // Back to the user's tempo in phase with the beats last played: beat 0 of the user's beats
            // lies one of the user's beats before the followed beats' next one.
            const std::int64_t nextBeat = next.timeline.stepNs(next.timeline.firstStepAtOrAfter(now));
            BeatTimeline own{.bpmNum = m_userNum, .bpmDen = m_userDen};
            own.originNs = nextBeat - (own.stepNs(1) - own.stepNs(0));
            next.timeline = own;
        }
        break;
    case Kind::Start: {
        if (next.running)
            break;
        std::int64_t from = std::max(proposal.atNs, now);
        if (proposal.atNs > 0 && proposal.atNs < now && next.source == BeatSource::LinkSession) {
            // A peer's start heard after its bar line had passed: the session plays on, and the click
            // joins it on its next bar line from there, not on whatever beat comes next.
            const BeatTimeline& beats = next.timeline;
            // (firstStepAfter(t - 1): the first beat at or after t, of any sign.)
            const std::int64_t startBeat = beats.firstStepAfter(proposal.atNs - 1);
            const std::int64_t bars =
                (beats.firstStepAfter(now - 1) - startBeat + BeatTimeline::sessionBar - 1) /
                BeatTimeline::sessionBar;
            from = beats.stepNs(startBeat + bars * BeatTimeline::sessionBar);
        }
        if (proposal.fresh && userBeats)
            next.timeline = {.bpmNum = m_userNum, .bpmDen = m_userDen, .originNs = from};
        next.running = true;
        placeStart(next, from);
        break;
    }
    case Kind::Stop:
        next.running = false;
        break;
    case Kind::Route:
        next.clickOnJack = proposal.on;
        break;
    case Kind::Meter:
        if (!proposal.meter.valid())
            return false;
        // The bar lines stay where they are; a count-in changed now counts from the next Start.
        m_meter = proposal.meter;
        next.meter = m_meter;
        next.meter.beatsPerBar = beatsPerBar(next);
        break;
    }
    next.version = m_snapshot.version;
    if (next == m_snapshot)
        return false;
    next.version = m_snapshot.version + 1;
    m_snapshot = next;
    publish();
    return true;
}

int BeatOwner::beatsPerBar(const BeatSnapshot& next) const {
    // No bar set is no bar from any source; a transport's master gives its own bar when one is set.
    if (m_meter.beatsPerBar == 0)
        return 0;
    if (next.source == BeatSource::JackTransport && m_sourceBeatsPerBar >= 2)
        return m_sourceBeatsPerBar;
    return m_meter.beatsPerBar;
}

void BeatOwner::placeStart(BeatSnapshot& next, std::int64_t fromNs) const {
    const BeatTimeline& beats = next.timeline;
    // Nothing sounds before the first beat: not even the steps between beats that lead to it.
    const std::int64_t first = beats.firstStepAtOrAfter(fromNs);
    next.startNs = beats.stepNs(first);
    const int bar = next.meter.beatsPerBar;
    const std::int64_t countIn = std::int64_t{bar} * next.meter.countInBars;
    if (next.source == BeatSource::User) {
        next.barNs = beats.stepNs(first);
        next.songNs = beats.stepNs(first + countIn);
        return;
    }
    // A followed source's bar lines: the song starts on the first at least the count-in after the first
    // beat (with no bar set, a session's bar; a transport's next beat).
    const int songBar = bar > 0 ? bar : next.source == BeatSource::LinkSession ? BeatTimeline::sessionBar : 1;
    if (next.source == BeatSource::LinkSession)
        next.barNs = beats.originNs;
    BeatSnapshot whole = next;
    whole.meter.subdivision = 1;
    const std::int64_t barBeat = first - whole.stepFromBar(beats.stepNs(first));
    const std::int64_t wanted = first + countIn;
    const std::int64_t song = wanted + ((barBeat - wanted) % songBar + songBar) % songBar;
    next.songNs = beats.stepNs(song);
}

void BeatOwner::publish() {
    for (TripleBuffer<BeatSnapshot>* handover : m_handovers)
        handover->write(m_snapshot);
    for (const Listener& listener : m_listeners)
        listener(m_snapshot);
}

} // namespace pendrel::tempo

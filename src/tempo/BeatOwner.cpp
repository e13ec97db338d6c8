// SPDX-License-Identifier: GPL-3.0-or-later
#include "tempo/BeatOwner.h"

#include <algorithm>
#include <cmath>

namespace pendrel::tempo {

namespace {
constexpr std::int64_t nsPerMinute = 60'000'000'000;
} // namespace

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
        break;
    case Kind::Source:
        if (proposal.from == next.source)
            return false;
        next.source = proposal.from;
        if (proposal.from == BeatSource::User) {
            // Back to the user's tempo in phase with the beats last played: beat 0 of the user's beats
            // lies one of the user's beats before the followed beats' next one.
            const std::int64_t nextBeat = next.timeline.stepNs(next.timeline.firstStepAtOrAfter(now));
            BeatTimeline own{.bpmNum = m_userNum, .bpmDen = m_userDen};
            own.originNs = nextBeat - (own.stepNs(1) - own.stepNs(0));
            next.timeline = own;
        }
        break;
    case Kind::Start:
        if (!next.running && proposal.fresh && userBeats)
            next.timeline = {.bpmNum = m_userNum, .bpmDen = m_userDen, .originNs = now};
        next.running = true;
        break;
    case Kind::Stop:
        next.running = false;
        break;
    case Kind::Route:
        next.clickOnJack = proposal.on;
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

void BeatOwner::publish() {
    for (TripleBuffer<BeatSnapshot>* handover : m_handovers)
        handover->write(m_snapshot);
    for (const Listener& listener : m_listeners)
        listener(m_snapshot);
}

} // namespace pendrel::tempo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LinkSync.h"

#include "link/LinkSession.h"
#include "tempo/MonotonicClock.h"

#include <QMetaObject>

namespace pendrel {

namespace {
// Clock drift between the peers moves the session's beats by microseconds at a time; the click's grid
// is laid again only when they have moved this far.
constexpr std::int64_t beatsToleranceNs = 100'000;
// The session's own news wakes the poll at once; this catches the slow drift of its beats.
constexpr int pollIntervalMs = 250;
// Pendrel's Start asks the session to play from this far ahead at the soonest: alone in a session, that
// is where its bar line moves, and the click's first beat must still be in time for the sound.
constexpr std::int64_t startAheadNs = 150'000'000;
} // namespace

LinkSync::LinkSync(QObject* parent) : QObject(parent) {
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &LinkSync::poll);
}

LinkSync::~LinkSync() {
    // The session's threads end before this object does: its news cannot reach a dead window.
    m_session.reset();
}

QString LinkSync::sessionText(double exact, std::size_t peers) {
    return QStringLiteral("Link: %1, %2 %3")
        .arg(QString::fromStdString(sync::TempoFollower::describe(exact)))
        .arg(peers)
        .arg(peers == 1 ? QStringLiteral("peer") : QStringLiteral("peers"));
}

QString LinkSync::alone() {
    return QStringLiteral("Link: no other peers");
}

QString LinkSync::belowText(double bpm, double sessionBpm) {
    // The user's tempo as the pages show it: whole.
    return QStringLiteral("Link: a session takes %1 to %2 bpm; %3 bpm stays here and the session keeps %4")
        .arg(int(link::LinkSession::lowestBpm))
        .arg(int(link::LinkSession::highestBpm))
        .arg(sync::TempoFollower::round(bpm).bpm)
        .arg(QString::fromStdString(sync::TempoFollower::describe(sessionBpm)));
}

void LinkSync::start(int bpm) {
    if (m_on)
        return;
    if (!m_session) {
        m_session = std::make_unique<link::LinkSession>(bpm);
        m_session->onChange(
            [this] { QMetaObject::invokeMethod(this, &LinkSync::poll, Qt::QueuedConnection); });
    }
    m_session->shareStartStop(m_shareStartStop);
    m_playing = false; // a session that plays already is joined at the first reading
    m_on = true;
    m_own = false;
    m_beats = {.bpmNum = 0, .bpmDen = 1, .originNs = 0};
    m_note.clear();
    m_follower.restart();
    // Alone, the session is Pendrel's and takes its tempo; with peers there, joining takes theirs.
    userTempo(bpm);
    m_session->enable(true);
    m_poll.start();
    poll();
}

void LinkSync::stop() {
    if (!m_on)
        return;
    m_on = false;
    m_poll.stop();
    m_session->enable(false);
    note(QString());
}

void LinkSync::userTempo(double bpm) {
    if (!m_session)
        return;
    if (!m_session->propose(bpm)) {
        const double session = m_session->read().bpm;
        if (!m_own) {
            m_own = true;
            m_ownFrom = session;
            m_beats = {.bpmNum = 0, .bpmDen = 1, .originNs = 0}; // handed on afresh when the session is back
            emit ownBeats();
        }
        note(belowText(bpm, session));
        return;
    }
    m_own = false;
    m_ownFrom = 0;
    // The session now has the user's tempo: reading it back is no change to show.
    m_follower.accept(sync::TempoFollower::round(bpm).bpm);
    if (m_on)
        poll();
}

void LinkSync::shareStartStop(bool on) {
    m_shareStartStop = on;
    m_playing = false;
    if (m_session)
        m_session->shareStartStop(on);
    if (m_on)
        poll();
}

std::int64_t LinkSync::startPlaying() {
    if (!startStopShared())
        return 0;
    m_session->startPlaying(tempo::monotonicNs() + startAheadNs);
    const link::LinkSession::Reading now = m_session->read();
    m_playing = now.playing;
    // Alone, the session's bar line moved to the start: the click takes the beats up before it starts.
    poll();
    return now.playing ? now.playingNs : 0;
}

void LinkSync::stopPlaying() {
    if (!startStopShared())
        return;
    m_playing = false;
    m_session->stopPlaying(tempo::monotonicNs());
}

void LinkSync::playingNews(bool playing) {
    if (!m_shareStartStop || playing == m_playing)
        return;
    m_playing = playing;
    if (playing)
        emit sessionStarted();
    else
        emit sessionStopped();
}

void LinkSync::poll() {
    if (!m_on || !m_session)
        return;
    const link::LinkSession::Reading now = m_session->read();
    if (m_own) {
        // The user's tempo stands until another peer moves the session on.
        if (now.peers == 0 || now.bpm == m_ownFrom) {
            playingNews(now.playing);
            return;
        }
        m_own = false;
    }
    if (now.peers == 0) {
        // Alone: the session is Pendrel's own, and a peer's tempo shows at once when one comes.
        note(alone());
        m_follower.restart();
    } else {
        note(sessionText(now.bpm, now.peers));
        if (const auto shown = m_follower.update(now.bpm, tempo::monotonicMs()))
            emit tempoFollowed(shown->bpm);
    }
    if (now.timeline.valid() && !link::sameBeats(m_beats, now.timeline, beatsToleranceNs)) {
        m_beats = now.timeline;
        emit sessionBeats(m_beats);
    }
    // After the beats: a start lays its first click on the session's beats as they are now.
    playingNews(now.playing);
}

void LinkSync::note(const QString& text) {
    if (text == m_note)
        return;
    m_note = text;
    emit linkNote(text);
}

} // namespace pendrel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sync/TempoFollower.h"
#include "tempo/BeatTimeline.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pendrel {

namespace link {
class LinkSession;
}

// The window's side of a Link session: the session's tempo for the pages, the user's tempo for the
// session, and the session's beats for the click and the MIDI clock.
//
// Nothing of Link exists until the user first turns it on, and nothing goes out on the network while it
// is off. A session has no master: a tempo the user sets is proposed to it and the other peers follow,
// and a tempo another peer sets reaches the pages, rounded as JACK's is. Alone in a session, Pendrel
// keeps its own tempo. A session takes 20 to 999 bpm: a tempo below that stays in Pendrel, which plays
// it on its own beats and says so, until the session's tempo changes again.
class LinkSync : public QObject {
    Q_OBJECT
public:
    explicit LinkSync(QObject* parent = nullptr);
    ~LinkSync() override;

    // Joins the network at the user's tempo, making the session the first time.
    void start(int bpm);
    void stop();
    bool isOn() const { return m_on; }
    // Whether the session was ever made (it is not until Link is first turned on).
    bool hasSession() const { return m_session != nullptr; }
    link::LinkSession* session() const { return m_session.get(); }

    // A tempo the user set, exact (a tapped tempo is not whole): proposed to the session.
    void userTempo(double bpm);

    // Start and Stop shared with the session (Sync > Link Start/Stop): off until the user turns it on,
    // and kept while Link is off. Link's start/stop sync: a peer's start or stop is handed on, and
    // Pendrel's go to the session.
    void shareStartStop(bool on);
    // Shared, with Link on: Start and Stop go to the session.
    bool startStopShared() const { return m_on && m_shareStartStop; }
    // Pendrel's Start: the session plays from its next bar line (alone, from a moment on). The host time
    // it plays from, where the click starts; 0 when the session cannot say.
    std::int64_t startPlaying();
    void stopPlaying();

    // The tempo headers' note: "Link: 97.30 bpm, 2 peers".
    static QString sessionText(double exact, std::size_t peers);
    static QString alone();
    // A tempo below what a session takes: "Link: a session takes 20 to 999 bpm; 15 bpm stays here and
    // the session keeps 97.30 bpm".
    static QString belowText(double bpm, double sessionBpm);

signals:
    // A new whole tempo to show, through the tempo's normal change.
    void tempoFollowed(int bpm);
    // The headers' note; empty when Link is turned off.
    void linkNote(const QString& text);
    // The session's beats, for the click, the JACK click and the MIDI clock.
    void sessionBeats(const tempo::BeatTimeline& timeline);
    // The click plays the user's own tempo: one below what a session takes.
    void ownBeats();
    // With Start and Stop shared: a peer started the session playing (startPlaying() then gives the bar
    // line it plays from), or stopped it.
    void sessionStarted();
    void sessionStopped();

private:
    void poll();
    void note(const QString& text);
    // A peer's start or stop in `now`, handed on once.
    void playingNews(bool playing);

    std::unique_ptr<link::LinkSession> m_session;
    sync::TempoFollower m_follower;
    QTimer m_poll;
    bool m_on = false;
    bool m_own = false;   // the user's tempo is below a session's: the pages and the click keep it
    double m_ownFrom = 0; // the session's tempo when that began; a change there ends it
    bool m_shareStartStop = false;
    bool m_playing = false; // the session's playing as last handed on or asked
    tempo::BeatTimeline m_beats{.bpmNum = 0, .bpmDen = 1, .originNs = 0}; // the beats last handed on
    QString m_note;
};

} // namespace pendrel

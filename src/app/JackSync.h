// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sync/TempoFollower.h"
#include "tempo/BeatTimeline.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>

namespace pendrel {

namespace sync {
class JackClient;
}

// The window's side of JACK: following the timebase master's tempo, and the click and MIDI clock
// that the JACK client writes. libjack is loaded only when following is asked for or the metronome
// starts, so a start-up with following off never touches it.
//
// The client's cycle leaves what it reads in atomics; a 50 ms poll on the GUI thread picks it up,
// so the window sees at most 20 readings a second.
class JackSync : public QObject {
    Q_OBJECT
public:
    explicit JackSync(QObject* parent = nullptr);
    ~JackSync() override;

    // Starts following; false, with the reason in *error, when there is no JACK server to follow.
    bool startFollowing(QString* error);
    void stopFollowing();
    bool isFollowing() const { return m_following; }
    // Following, or playing a Link session's beats, with a server there: the click is JACK's, on the
    // transport's or the session's beats.
    bool clickOnJack() const { return (m_following || m_sessionBeats) && m_link; }
    // The timeline is a Link session's: the click goes to JACK where a server is there.
    void setSessionBeats(bool on);

    void setMetronome(bool running);
    void setTempo(int bpm);
    // The metronome's beats, which the MIDI clock (and JACK's click without a master) plays.
    void setTimeline(const tempo::BeatTimeline& timeline);
    void setJackClick(bool on);

    // A client whose server went away is still being closed. No new one is opened meanwhile: libjack
    // keeps one set of shared state per process, and a client opened while a dead one closes can find
    // it pulled away under it.
    bool closingLostLink() const { return m_closing && m_closing->load(std::memory_order_acquire); }

    // The tooltip the tempo headers show while following: "Following JACK: 97.30 bpm"; for a figure
    // that is no tempo, "Following JACK: no usable tempo (inf bpm); the tempo shown stands".
    static QString followingText(double exact);

signals:
    // A new whole tempo to show, through the tempo's normal change.
    void tempoFollowed(int bpm);
    // The master's exact tempo changed: the headers' note, empty when following ends.
    void followingNote(const QString& text);
    // The server went away while following (said once), or came back, whether following or clicking.
    void serverLost(const QString& text);
    void serverBack();
    // The JACK click wrote a click since the last poll.
    void clicked();

private:
    bool connectLink(QString* error);
    void poll();
    void retry();
    void pushControls();
    void note(const QString& text);
    void linkLost();

    std::unique_ptr<sync::JackClient> m_link;
    sync::TempoFollower m_follower;
    QTimer m_poll;
    QTimer m_retry;
    bool m_following = false;
    bool m_metronome = false;
    bool m_jackClick = false;
    bool m_sessionBeats = false;
    int m_bpm = 120;
    tempo::BeatTimeline m_timeline{.bpmNum = 0, .bpmDen = 1, .originNs = 0};
    QString m_note;              // what the headers' note says now
    std::int64_t m_notedAt = -1; // when it last changed, on the steady clock in ms
    std::uint64_t m_clicksSeen = 0;
    std::shared_ptr<std::atomic<bool>> m_closing; // shared with the thread closing a lost client
};

} // namespace pendrel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/ClickVoices.h"
#include "sync/BeatClock.h"
#include "sync/MasterFigures.h"
#include "sync/TempoFollower.h"
#include "tempo/BeatOwner.h"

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

// The window's side of JACK: following the timebase master's tempo, and the JACK client whose cycle
// writes the click and the MIDI clock of the beat's owner's snapshots. libjack is loaded only when
// following is asked for or the metronome starts, so a start-up with following off never touches it.
//
// The client's cycle leaves what it reads in atomics; a 50 ms poll on the GUI thread picks it up,
// so the window sees at most 20 readings a second.
class JackSync : public QObject {
    Q_OBJECT
public:
    // The client's cycle reads `owner`'s snapshots through a handover of this object's.
    explicit JackSync(tempo::BeatOwner& owner, QObject* parent = nullptr);
    ~JackSync() override;

    // Starts following; false, with the reason in *error, when there is no JACK server to follow. The
    // first reading comes with the next poll, or at once from pollNow().
    bool startFollowing(QString* error);
    void pollNow() { poll(); }
    void stopFollowing();
    bool isFollowing() const { return m_following; }
    // A client is there to write the click and the MIDI clock.
    bool hasClient() const { return m_client != nullptr; }
    // The metronome runs: the MIDI clock goes out wherever a server is (none is no fault).
    void setMetronome(bool running);

    // A client whose server went away is still being closed. No new one is opened meanwhile: libjack
    // keeps one set of shared state per process, and a client opened while a dead one closes can find
    // it pulled away under it.
    bool closingLostClient() const { return m_closing && m_closing->load(std::memory_order_acquire); }

    // The user's own sounds for the JACK click: taken by a running client's next cycle, and by every
    // client opened after.
    void setOwnSounds(const audio::OwnSounds& own);

    // The tooltip the tempo headers show while following: "Following JACK: 97.30 bpm"; for a figure
    // that is no tempo, "Following JACK: no usable tempo (inf bpm); the tempo shown stands".
    static QString followingText(double exact);

signals:
    // A new whole tempo to show, through the tempo's normal change.
    void tempoFollowed(int bpm);
    // The rolling transport's beats moved (a new tempo, a relocate, or drift past a fraction of a
    // millisecond): the beats every player off JACK's cycle plays while following.
    // With them, a bar line (the song's bar 1 or one a whole number of bars after it) and the master's
    // beats a bar, 0 where it is no whole number from 2 to 12.
    void transportBeats(const tempo::BeatTimeline& beats, qint64 barNs, int beatsPerBar);
    // The master's exact tempo changed: the headers' note, empty when following ends.
    void followingNote(const QString& text);
    // The server went away (with what to say, when following: said once), or came back, whether
    // following or clicking.
    void serverLost(const QString& text);
    void serverBack();
    // The JACK click wrote a click since the last poll.
    void clicked();

private:
    bool connectClient(QString* error);
    void poll();
    void retry();
    void note(const QString& text);
    void clientLost();
    // The click's voices as mono samples at `rate`: the user's own sounds, and click.wav and the voices
    // made from it where none is chosen; silence if click.wav cannot be read (the sound server's player
    // reports that).
    sync::BeatClock::Voices voicesAt(int rate) const;

    tempo::TripleBuffer<tempo::BeatSnapshot> m_beats; // read by the client's cycle
    std::unique_ptr<sync::JackClient> m_client;
    audio::OwnSounds m_own;
    sync::TempoFollower m_follower;
    QTimer m_poll;
    QTimer m_retry;
    bool m_following = false;
    bool m_metronome = false;
    QString m_note;              // what the headers' note says now
    std::int64_t m_notedAt = -1; // when it last changed, on the steady clock in ms
    std::uint64_t m_clicksSeen = 0;
    sync::TransportBeats m_beatsSent;             // the transport's beats last handed on
    std::shared_ptr<std::atomic<bool>> m_closing; // shared with the thread closing a lost client
};

} // namespace pendrel

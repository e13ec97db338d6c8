// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sync/TempoFollower.h"
#include "tempo/BeatOwner.h"
#include "tempo/TapTempo.h"

#include <QObject>
#include <QString>

class QAction;
class QWidget;

namespace pendrel {

namespace audio {
class ClickPlayer;
struct OwnSounds;
} // namespace audio

class JackSync;
class LinkSync;
class ListenInput;
class TapTempoInput;

// Who leads the tempo, decided in one place: the user (the tempo controls, the tap, a recording's tempo
// and listening), JACK's transport while following it, or a Link session. It owns the beat's owner, the
// JACK follower, the Link session, the tap input and listening; it turns what they report into the owner's
// proposals, and tells the window what to show. The window only wires: its menu items, its tempo controls and
// the metronome page call in here, and its pages take the tempo this hands back.
class SyncController : public QObject {
    Q_OBJECT
public:
    // Whose tempo the pages and the beats follow.
    enum class Lead { User, Jack, Link };

    // Taps come from `window`'s keys; the click of `player` plays the owner's beats.
    SyncController(QWidget* window, audio::ClickPlayer* player, int bpm, QObject* parent = nullptr);
    ~SyncController() override;

    tempo::BeatOwner& owner() { return m_owner; }
    Lead lead() const { return m_lead; }
    // The beats as the owner last decided them.
    const tempo::BeatSnapshot& beat() const { return m_owner.snapshot(); }
    TapTempoInput* tapInput() const { return m_tap; }
    ListenInput* listenInput() const { return m_listen; }
    JackSync* jack() const { return m_jack; }
    LinkSync* link() const { return m_link; }

    // The user moved a tempo control: it ends following JACK, is proposed to a Link session, and plays.
    void userTempo(int bpm);
    // Sync > Follow JACK Tempo; false, with what to say in *error, when there is no server to follow.
    bool followJack(bool on, QString* error);
    // Sync > Link, from the user's tempo `bpm`.
    void setLink(bool on, int bpm);
    // The metronome's Start (`fresh`: from stopped, a new count of beats) and Stop.
    void startMetronome(bool fresh);
    // The bars, steps a beat and count-in every player plays.
    void setMeter(const tempo::Meter& meter);
    void stopMetronome();
    // The user's own sounds for the click, on the sound server and on JACK alike, for this run.
    void setOwnSounds(const audio::OwnSounds& own);
    // Sync > Link Start/Stop: Start and Stop shared with a Link session while Link is on.
    void shareStartStop(bool on);
    // A recording's tempo, exact, heard from the file `fileName`: the user's change, as a tap is.
    void fileTempo(double bpm, const QString& fileName);
    // Sync > Listen, to `source` (empty: what the desktop plays): the tempo heard becomes the user's,
    // as a tap's does. It ends following JACK and Link, and they end it.
    void setListening(bool on, const QString& source = {});
    bool isListening() const { return m_listening; }

signals:
    // A tempo for the pages that is not the user's change of a control: JACK's, a session's (rounded)
    // or a tap's (shown rounded, played exact).
    void tempoToShow(int bpm);
    // The tempo headers' tool tip; empty for none.
    void noteChanged(const QString& text);
    // Following or Link ended without the user unchecking it (the other was chosen, or the user's own
    // tempo ended following): the menu item's check follows.
    void followingChanged(bool on);
    void linkChanged(bool on);
    void listeningChanged(bool on);
    // Something to tell the user in a box.
    void error(const QString& text);
    // The JACK click wrote a click.
    void jackClicked();
    // A Link peer started or stopped the session: the metronome starts or stops as its buttons would.
    void startAsked();
    void stopAsked();

private:
    void tapped(const tempo::TappedTempo& tapped, qint64 lastTapNs);
    void followedTempo(int bpm);
    void endFollowing();
    void endLink();
    void endListening();
    void heardTempo(double bpm, qint64 beatNs);
    // While listening, the first beat heard, at the tempo heard, a little after now; 0 when none is known.
    std::int64_t nextHeardBeat() const;
    // A tempo of the user's that is not a control's (a tap's, a file's, one heard): exact for the beats
    // and a session, rounded for the pages, and where it came from in the tool tips.
    void takeExactTempo(double bpm, std::int64_t atNs, const QString& note);
    void setLead(Lead lead);
    // Where the click sounds: JACK's client while it plays a transport's or a session's beats.
    void route();
    void note(const QString& text);
    // Start and Stop shared with a Link session: the start's host time there (0: now), and the stop.
    void connectLinkStartStop();
    std::int64_t linkStartNs();
    void linkStop();

    tempo::BeatOwner m_owner;
    audio::ClickPlayer* m_player = nullptr;
    JackSync* m_jack = nullptr;
    LinkSync* m_link = nullptr;
    TapTempoInput* m_tap = nullptr;
    ListenInput* m_listen = nullptr;
    Lead m_lead = Lead::User;
    bool m_sessionBeats = false;   // the session's beats play (not the user's below what it takes)
    bool m_exactNoteShown = false; // the tool tips say where an exact tempo came from
    bool m_listening = false;
    double m_heardBpm = 0.0;          // the tempo heard last taken, 0 before the first
    std::int64_t m_heardBeatNs = 0;   // where a beat was last heard, on the monotonic clock
    sync::TempoFollower m_heardShown; // the pages' figure for it, held against flicker
};

} // namespace pendrel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/PulseClick.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace pendrel::audio {

// The metronome's click on the default sound server, and the owner of the metronome's beat timeline (a
// tempo and the host time of one beat on the monotonic clock, see tempo::BeatTimeline). The timeline runs
// from the last tempo change or restart whether anything sounds or not; setSounding() decides whether
// its beats are heard here, so the window can map its states onto it:
//   idle (after start-up)      open(), setTempo(): the grid runs silently;
//   Start from idle            setSounding(true): first click at the next point of the running grid;
//   Start from stopped         restartBeat(), setSounding(true): first click one beat after the press;
//   Stop                       setSounding(false): what is queued is dropped, nothing more sounds;
//   tempo change               setTempo(bpm): next beat one new beat after the change.
// Commands are taken as happening at the moment the listener is hearing. Nothing runs while nothing
// sounds: the one stream to the server is made corked when the server is reached and plays only
// between setSounding(true) and the short fade-out after setSounding(false).
//
// A lost server is reported once by deviceFailed(); while the click should sound the player keeps
// trying to reach a server again, and picks up the grid by itself when one is there. open() may be
// called again at any time to retry at once.
class ClickPlayer : public QObject {
    Q_OBJECT
public:
    explicit ClickPlayer(QObject* parent = nullptr);
    ~ClickPlayer() override;

    // A bare name is looked for in the current folder, next to the executable, in ../share/pendrel
    // beside it and in the configured data folder. Loads the click and connects to the sound server,
    // waiting a few milliseconds at most when a server is there and returning at once when none is. On
    // failure errorString() says which file or device and why; nothing else is reported.
    bool open(const QString& fileName = QStringLiteral("click.wav"));
    // The same without waiting for the server: openFinished() gives the answer. For start-up, so the
    // window is never held up by the sound server.
    void openInBackground(const QString& fileName = QStringLiteral("click.wav"));
    bool isOpen() const;
    QString errorString() const;
    void close();

    void setTempo(int bpm);
    void restartBeat();
    // This tempo, with a beat at `beat`, a moment just past on the monotonic clock: the next beat falls
    // one new beat after it, so the clicks line up with taps the user made. A moment still to come is
    // taken as now.
    void setTempoAt(int bpm, std::chrono::steady_clock::time_point beat);
    // The beats every player plays: this click, and JACK's click and MIDI clock.
    const tempo::BeatTimeline& timeline() const { return m_timeline; }
    // A session's beats, played as they are (a shared timeline): while they are in force setTempo() and
    // restartBeat() only note the user's tempo, and a Start joins the session on its next beat.
    void followTimeline(const tempo::BeatTimeline& timeline);
    // Back to the user's own tempo, in phase with the beats last played: the next beat stays where the
    // session had it, the ones after follow the user's tempo.
    void leaveTimeline();
    void setSounding(bool on);
    // One click at once while the click is sounding (nothing otherwise).
    void play();

    // The user's whole tempo.
    int tempo() const { return m_bpm; }
    bool isSounding() const { return m_sounding; }
    // The output format while open: 16-bit at the default sink's rate and channel count.
    ClickFormat format() const;
    // Underruns and stalls of the stream since the player was made (the server's or this process's
    // threads standing still): after each the clicks come back on their grid.
    std::int64_t underrunCount() const;
    // Beats that fell inside an underrun and were dropped rather than played late.
    std::int64_t droppedBeats() const;
    // Whether the stream to the server is playing now (it should only while the click sounds, and for
    // the few milliseconds of the fade-out after a Stop).
    bool isStreaming() const;

signals:
    // The timeline moved: a tempo change, a restart or a tapped beat.
    void timelineChanged();
    // Emitted on the GUI thread when a click starts to be heard; beatIndex counts beats from the last
    // tempo change or restart (1 = the first), or is -1 for a click of play().
    void clickAudible(qint64 beatIndex);
    // The sound server went away or the output failed. Emitted once per loss; isOpen() is false until
    // a server is reached again.
    void deviceFailed(const QString& error);
    // The answer to openInBackground(): on false, errorString() says why.
    void openFinished(bool ok);

private:
    bool loadClick(const QString& fileName);
    void onConnected(std::uint64_t serial, bool ok, const QString& why);
    void onLost(const QString& why);
    void reconnect();
    void retryLater();
    QString noServerText(const QString& why) const;
    void moveTimeline(const tempo::BeatTimeline& timeline);

    std::unique_ptr<PulseClick> m_engine;
    std::thread m_loader;           // loads the sound library for openInBackground()
    std::uint64_t m_loadTicket = 0; // which openInBackground() the loader works for
    QTimer m_retry;
    QString m_error;
    QString m_path;
    int m_bpm = 120;
    tempo::BeatTimeline m_timeline = tempo::BeatTimeline::whole(m_bpm, tempo::BeatTimeline::nowNs());
    bool m_sounding = false;
    bool m_haveClick = false;
    bool m_open = false;
    std::uint64_t m_awaited = 0; // the connect whose answer is awaited
    bool m_opening = false;      // a connect is under way
    bool m_announceOpen = false; // its answer goes to openFinished()
};

} // namespace pendrel::audio

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/ClickVoices.h"
#include "audio/PulseClick.h"
#include "tempo/BeatOwner.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <thread>

namespace pendrel::audio {

// The metronome's click on the default sound server. It plays the beat's owner's snapshots (see
// tempo::BeatOwner): the timeline's beats, heard while the metronome runs and its click is not JACK's.
// It never moves the beats itself: a Start from idle clicks at the running timeline's next beat, from
// stopped at the fresh one's first, on a session's at its next, as the owner decided. Nothing runs while
// nothing sounds: the one stream to the server is made corked when the server is reached and plays only
// while the click sounds and for the short fade-out after.
//
// A lost server is reported once by deviceFailed(); while the click should sound the player keeps
// trying to reach a server again, and picks up the beats by itself when one is there. open() may be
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
    // The user's own sounds, played from the next rendered frame and kept for every later open of this
    // player; the built-in click stands where none is chosen.
    void setOwnSounds(OwnSounds own);
    const OwnSounds& ownSounds() const { return m_own; }
    QString errorString() const;
    void close();

    // The owner's decision: the beats to play, and whether they sound here.
    void follow(const tempo::BeatSnapshot& beat);
    const tempo::BeatTimeline& timeline() const { return m_timeline; }
    // One click at once while the click is sounding (nothing otherwise).
    void play();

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
    // Emitted on the GUI thread when a click starts to be heard; beatIndex counts the timeline's beats
    // from its beat 0, or is -1 for a click of play().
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
    void setSounding(bool on);

    std::unique_ptr<PulseClick> m_engine;
    std::thread m_loader;           // loads the sound library for openInBackground()
    std::uint64_t m_loadTicket = 0; // which openInBackground() the loader works for
    QTimer m_retry;
    QString m_error;
    QString m_path;
    WavData m_click; // the built-in click as read
    OwnSounds m_own;
    tempo::BeatTimeline m_timeline{.bpmNum = 0, .bpmDen = 1, .originNs = 0}; // none yet
    bool m_sounding = false;
    bool m_haveClick = false;
    bool m_open = false;
    std::uint64_t m_awaited = 0; // the connect whose answer is awaited
    bool m_opening = false;      // a connect is under way
    bool m_announceOpen = false; // its answer goes to openFinished()
};

} // namespace pendrel::audio

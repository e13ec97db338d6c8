// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/ClickPlayer.h"

#include "audio/ClickSound.h"
#include "audio/PulseApi.h"

#include <algorithm>

namespace pendrel::audio {

namespace {
// How long open() waits for a server that is there but slow to answer.
constexpr int connectTimeoutMs = 3000;
// While the click should sound and no server is reachable, one attempt per interval.
constexpr int retryIntervalMs = 1000;
} // namespace

ClickPlayer::ClickPlayer(QObject* parent) : QObject(parent) {
    // The engine calls back on its own thread; everything it reports is handed to this one.
    PulseClick::Events events;
    events.clickHeard = [this](std::int64_t beat) {
        QMetaObject::invokeMethod(
            this, [this, beat] { emit clickAudible(beat); }, Qt::QueuedConnection);
    };
    events.connected = [this](std::uint64_t serial, bool ok, const std::string& why) {
        QMetaObject::invokeMethod(
            this, [this, serial, ok, text = QString::fromStdString(why)] { onConnected(serial, ok, text); },
            Qt::QueuedConnection);
    };
    events.lost = [this](const std::string& why) {
        QMetaObject::invokeMethod(
            this, [this, text = QString::fromStdString(why)] { onLost(text); }, Qt::QueuedConnection);
    };
    m_engine = std::make_unique<PulseClick>(std::move(events));
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &ClickPlayer::reconnect);
}

ClickPlayer::~ClickPlayer() {
    // The loader and the engine's thread must be gone before the callbacks' target is.
    if (m_loader.joinable())
        m_loader.join();
    m_engine.reset();
}

bool ClickPlayer::loadClick(const QString& fileName) {
    m_error.clear();
    m_haveClick = false;
    const QString path = locateClickFile(fileName, clickSearchDirs(), &m_error);
    if (path.isEmpty())
        return false;
    std::optional<ClickSound> sound = ClickSound::load(path, &m_error);
    if (!sound)
        return false;
    m_path = path;
    m_click = std::move(*sound);
    m_engine->setSounds(m_own.over(m_click));
    m_haveClick = true;
    return true;
}

void ClickPlayer::setOwnSounds(OwnSounds own) {
    m_own = std::move(own);
    if (m_haveClick)
        m_engine->setSounds(m_own.over(m_click));
}

QString ClickPlayer::noServerText(const QString& why) const {
    return QStringLiteral("No audio output device is available to play \"%1\" "
                          "(no sound server could be reached: %2)")
        .arg(m_path, why);
}

bool ClickPlayer::open(const QString& fileName) {
    close();
    if (!loadClick(fileName))
        return false;
    m_awaited = m_engine->connect();
    std::string why;
    m_open = m_engine->waitConnected(connectTimeoutMs, &why);
    // The engine's own report of this answer is still on its way; it must not count twice.
    m_opening = true;
    m_announceOpen = false;
    if (!m_open)
        m_error = noServerText(QString::fromStdString(why));
    return m_open;
}

void ClickPlayer::openInBackground(const QString& fileName) {
    close();
    if (!loadClick(fileName)) {
        QMetaObject::invokeMethod(
            this, [this] { emit openFinished(false); }, Qt::QueuedConnection);
        return;
    }
    m_opening = true;
    m_announceOpen = true;
    m_awaited = 0; // no connect yet: an answer still on its way from an earlier one is not this one's
    // The sound library is loaded on a thread of its own, so the window's thread never waits on the
    // disk for it; the connect itself does not wait either.
    const std::uint64_t ticket = ++m_loadTicket;
    if (m_loader.joinable())
        m_loader.join();
    m_loader = std::thread([this, ticket] {
        PulseApi::load(nullptr);
        QMetaObject::invokeMethod(
            this,
            [this, ticket] {
                if (ticket == m_loadTicket && m_opening && m_announceOpen)
                    m_awaited = m_engine->connect();
            },
            Qt::QueuedConnection);
    });
}

void ClickPlayer::onConnected(std::uint64_t serial, bool ok, const QString& why) {
    if (!m_opening || serial != m_awaited)
        return;
    m_opening = false;
    m_open = ok && m_engine->isConnected();
    if (!ok)
        m_error = noServerText(why);
    else
        m_error.clear();
    if (m_announceOpen) {
        m_announceOpen = false;
        emit openFinished(m_open);
    }
    if (!m_open)
        retryLater();
}

void ClickPlayer::onLost(const QString& why) {
    if (!m_open)
        return;
    m_open = false;
    m_error = QStringLiteral("The audio output stopped: the sound server went away (%1)").arg(why);
    emit deviceFailed(m_error);
    retryLater();
}

void ClickPlayer::reconnect() {
    if (m_sounding && m_haveClick && !m_open && !m_opening) {
        m_opening = true;
        m_awaited = m_engine->connect();
    }
}

void ClickPlayer::retryLater() {
    // Only while the click should sound: a player that is silent waits for the next open() or Start.
    if (m_sounding && m_haveClick)
        m_retry.start();
}

bool ClickPlayer::isOpen() const {
    return m_open;
}

QString ClickPlayer::errorString() const {
    return m_error;
}

void ClickPlayer::close() {
    m_retry.stop();
    m_engine->disconnect();
    m_open = false;
    m_opening = false;
    m_announceOpen = false;
}

void ClickPlayer::follow(const tempo::BeatSnapshot& beat) {
    // The bars and the beats first: a Start that comes with fresh beats lays its first click on them.
    m_engine->setBars(beat.meter, beat.meter.beatsPerBar > 0 ? beat.barNs : 0,
                      beat.running ? beat.startNs : 0);
    if (beat.timeline.valid() && beat.timeline != m_timeline) {
        m_timeline = beat.timeline;
        m_engine->setTimeline(m_timeline);
    }
    const bool sound = beat.running && !beat.clickOnJack;
    if (sound != m_sounding)
        setSounding(sound);
}

void ClickPlayer::setSounding(bool on) {
    m_sounding = on;
    m_engine->setSounding(on);
    if (!on)
        m_retry.stop();
    else
        reconnect(); // a Start while no server was reachable tries again at once
}

void ClickPlayer::play() {
    m_engine->play();
}

ClickFormat ClickPlayer::format() const {
    return m_engine->format();
}

std::int64_t ClickPlayer::underrunCount() const {
    return m_engine->underruns();
}

std::int64_t ClickPlayer::droppedBeats() const {
    return m_engine->droppedBeats();
}

bool ClickPlayer::isStreaming() const {
    return m_engine->isStreaming();
}

} // namespace pendrel::audio

// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/ClickPlayer.h"

#include "audio/ClickSound.h"
#include "audio/SinkFeeder.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QThread>

namespace pendrel::audio {

ClickPlayer::ClickPlayer(QObject* parent) : QObject(parent) {}

ClickPlayer::~ClickPlayer() {
    close();
}

bool ClickPlayer::open(const QString& fileName) {
    close();
    m_error.clear();

    const QString path = locateClickFile(fileName, clickSearchDirs(), &m_error);
    if (path.isEmpty())
        return false;
    const std::optional<ClickSound> sound = ClickSound::load(path, &m_error);
    if (!sound)
        return false;

    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        m_error = QStringLiteral("No audio output device is available to play \"%1\" "
                                 "(no sound server or sound card was found)")
                      .arg(path);
        return false;
    }
    // Ask for the device's own rate and channel count, so that nothing resamples the stream behind our
    // back; only the sample type is ours to choose.
    QAudioFormat format = device.preferredFormat();
    if (format.sampleRate() <= 0)
        format.setSampleRate(sound->sampleRate);
    if (format.channelCount() <= 0)
        format.setChannelCount(sound->channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        m_error =
            QStringLiteral("The audio output \"%1\" does not take 16-bit samples at %2 Hz, %3 channel(s)")
                .arg(device.description())
                .arg(format.sampleRate())
                .arg(format.channelCount());
        return false;
    }
    m_format = format;

    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("pendrel-click"));
    m_feeder = new SinkFeeder(
        device, format, sound->toDeviceFrames(format.sampleRate(), format.channelCount()), m_bpm, m_sounding);
    m_feeder->moveToThread(m_thread);
    connect(m_feeder, &SinkFeeder::clickAudible, this, &ClickPlayer::clickAudible, Qt::QueuedConnection);
    connect(m_feeder, &SinkFeeder::failed, this, &ClickPlayer::onFeederFailed, Qt::QueuedConnection);
    m_thread->start(QThread::TimeCriticalPriority);

    QString startError;
    QMetaObject::invokeMethod(
        m_feeder, [this, &startError] { startError = m_feeder->start(); }, Qt::BlockingQueuedConnection);
    if (!startError.isEmpty()) {
        close();
        m_error = startError;
        return false;
    }
    return true;
}

bool ClickPlayer::isOpen() const {
    return m_feeder != nullptr;
}

QString ClickPlayer::errorString() const {
    return m_error;
}

void ClickPlayer::close() {
    if (!m_thread)
        return;
    // The sink must be torn down on the thread that made it.
    QMetaObject::invokeMethod(
        m_feeder, [feeder = m_feeder] { feeder->stop(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_feeder;
    m_feeder = nullptr;
    delete m_thread;
    m_thread = nullptr;
}

template <typename Command> void ClickPlayer::post(Command&& command) {
    if (m_feeder)
        QMetaObject::invokeMethod(m_feeder, std::forward<Command>(command), Qt::QueuedConnection);
}

void ClickPlayer::setTempo(int bpm) {
    if (bpm <= 0)
        return;
    m_bpm = bpm;
    post([feeder = m_feeder, bpm] { feeder->setTempo(bpm); });
}

void ClickPlayer::restartBeat() {
    post([feeder = m_feeder] { feeder->restartBeat(); });
}

void ClickPlayer::setSounding(bool on) {
    m_sounding = on;
    post([feeder = m_feeder, on] { feeder->setSounding(on); });
}

void ClickPlayer::play() {
    post([feeder = m_feeder] { feeder->play(); });
}

std::int64_t ClickPlayer::underrunCount() const {
    return m_feeder ? m_feeder->underruns() : 0;
}

void ClickPlayer::onFeederFailed(const QString& error) {
    if (!m_feeder)
        return;
    close();
    m_error = error;
    emit deviceFailed(error);
}

} // namespace pendrel::audio

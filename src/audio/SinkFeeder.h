// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/BeatScheduler.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QAudioSink;
class QIODevice;
class QTimer;

namespace pendrel::audio {

// The part of the click player that lives on its own thread: it owns the QAudioSink and keeps it topped
// up from the beat scheduler. Feeding from a thread of its own means a busy GUI thread can never starve
// the device, and an underrun would shift every later click in time.
class SinkFeeder : public QObject {
    Q_OBJECT
public:
    SinkFeeder(const QAudioDevice& device, const QAudioFormat& format, std::vector<std::int16_t> click,
               int bpm, bool sounding);
    ~SinkFeeder() override;

    // Everything below runs on the feeder's thread.
    QString start(); // empty on success, else why the device could not be started
    void stop();

    void setTempo(int bpm);
    void restartBeat();
    void setSounding(bool on);
    void play();

    // Readable from any thread, for diagnostics and tests.
    std::int64_t underruns() const { return m_underruns.load(); }

signals:
    void clickAudible(qint64 beatIndex);
    void failed(const QString& error);

private:
    void feed();
    void checkDevice();
    void fail(const QString& why);
    // The stream frame the listener hears now: what was written, less what still waits in the device.
    std::int64_t heardPosition() const;

    QAudioDevice m_device;
    QAudioFormat m_format;
    BeatScheduler m_scheduler;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_io = nullptr;
    QTimer* m_timer = nullptr;
    std::vector<std::int16_t> m_buffer;
    std::int64_t m_bufferFrames = 0;
    std::int64_t m_backlogFrom = 0; // frames of m_buffer the device has not yet taken, from here ...
    std::int64_t m_backlogTo = 0;   // ... to here
    std::int64_t m_written = 0;     // frames handed to the device
    std::vector<BeatScheduler::Click> m_pendingClicks;
    std::atomic<std::int64_t> m_underruns{0};
    bool m_inUnderrun = false;
    bool m_failed = false;
};

} // namespace pendrel::audio

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/PulseCapture.h"
#include "audio/SampleRing.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace pendrel {

// A source to listen to, as the Sync menu lists it.
struct ListenSource {
    QString name; // the server's name; empty for what the desktop plays
    QString description;
};

// Sync > Listen: the tempo of what the desktop plays (the default output's monitor) or of an input,
// heard live. The sound server's read callback only fills a bounded lock-free ring; a worker thread of
// this class's feeds a hear::TempoListener from it and hands each sure tempo to the window's thread.
// Nothing is recorded or kept: the samples live in the ring and in the listener's window of the last
// seconds, and both go when listening ends.
class ListenInput : public QObject {
    Q_OBJECT
public:
    explicit ListenInput(QObject* parent = nullptr);
    ~ListenInput() override;

    // Starts listening to `source` (empty: what the desktop plays), ending any listening before; the
    // tempo comes through tempoHeard(), a failure through failed().
    void start(const QString& source);
    void stop();
    bool isListening() const { return m_listening; }
    // Asks the sound server for its inputs; the answer comes through sourcesListed().
    void listSources();

signals:
    // A sure tempo, at once and each change of it, and about once a second while it holds: the exact
    // figure, and where its latest beat was heard on the monotonic clock (0 when that is not known).
    void tempoHeard(double bpm, qint64 beatNs);
    // Listening could not start, or stopped (the server or the source went away); it has ended.
    void failed(const QString& text);
    // The sources a user may listen to besides what the desktop plays: inputs, not monitors.
    void sourcesListed(const QList<ListenSource>& sources);

private:
    // The ring and the capture are made when first used: a window that never listens holds neither.
    audio::PulseCapture& capture();
    void work(std::uint64_t session);
    // Where a beat `beatSeconds` into what was heard (`heard` samples so far) fell on the monotonic
    // clock, from the capture's timing; 0 when it cannot be told.
    std::int64_t beatOnClock(double beatSeconds, std::int64_t heard);
    void startWorker();
    void stopWorker();
    void fail(std::uint64_t session, const QString& why);

    std::unique_ptr<audio::SampleRing> m_ring;
    std::unique_ptr<audio::PulseCapture> m_capture;
    std::thread m_worker;
    std::mutex m_wakeLock; // the worker's sleep, never the sound server's callback
    std::condition_variable m_wake;
    bool m_stopWorker = false;
    std::uint64_t m_session = 0; // counts start() and stop(): a report of an earlier one is dropped
    std::uint64_t m_startSerial = 0;
    bool m_listening = false;
    QString m_sourceName;
};

} // namespace pendrel

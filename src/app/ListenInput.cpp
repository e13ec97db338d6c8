// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ListenInput.h"

#include "hear/TempoEstimate.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace pendrel {

namespace {

// Four seconds of sound: the worker may sleep through a busy second or two and lose nothing.
constexpr std::size_t ringSamples = std::size_t(audio::PulseCapture::sampleRate) * 4;
// The worker wakes this often to take what the ring holds.
constexpr auto wakeInterval = std::chrono::milliseconds(50);
// What it takes in one piece, and the most pieces a wake-up takes (the ring's whole content and more).
constexpr std::size_t blockSamples = 4096;
constexpr std::size_t maxBlocksPerWake = ringSamples / blockSamples + 2;

QString describeSource(const QString& source) {
    return source.isEmpty() ? QStringLiteral("what the desktop plays") : source;
}

} // namespace

ListenInput::ListenInput(QObject* parent) : QObject(parent) {}

audio::PulseCapture& ListenInput::capture() {
    if (m_capture)
        return *m_capture;
    m_ring = std::make_unique<audio::SampleRing>(ringSamples);
    // The capture calls back on the sound server's loop thread; everything is handed to this one.
    audio::PulseCapture::Events events;
    // A start that failed and a capture lost later end listening alike, on the window's thread.
    const auto failLater = [this](std::uint64_t serial, const std::string& why) {
        QMetaObject::invokeMethod(
            this,
            [this, serial, text = QString::fromStdString(why)] {
                if (serial == m_startSerial)
                    fail(m_session, text);
            },
            Qt::QueuedConnection);
    };
    events.started = [failLater](std::uint64_t serial, bool ok, const std::string& why) {
        if (!ok)
            failLater(serial, why);
    };
    events.lost = failLater;
    events.sources = [this](const std::vector<audio::CaptureSource>& sources) {
        QList<ListenSource> inputs;
        for (const audio::CaptureSource& source : sources) {
            if (!source.monitor)
                inputs.append(
                    {QString::fromStdString(source.name), QString::fromStdString(source.description)});
        }
        QMetaObject::invokeMethod(
            this, [this, inputs] { emit sourcesListed(inputs); }, Qt::QueuedConnection);
    };
    m_capture = std::make_unique<audio::PulseCapture>(*m_ring, std::move(events));
    return *m_capture;
}

ListenInput::~ListenInput() {
    stop();
    // The capture's loop thread must be gone before the callbacks' target is.
    m_capture.reset();
}

void ListenInput::start(const QString& source) {
    stop();
    capture();
    ++m_session;
    m_listening = true;
    m_sourceName = source;
    startWorker();
    m_startSerial =
        m_capture->start(source.isEmpty() ? audio::PulseCapture::defaultMonitor : source.toStdString());
}

void ListenInput::stop() {
    if (!m_listening)
        return;
    m_listening = false;
    ++m_session;
    m_capture->stop();
    stopWorker();
    // Neither side runs now: what was heard goes with the listener, and the ring starts empty next time.
    m_ring->clear();
}

void ListenInput::listSources() {
    capture().listSources();
}

void ListenInput::fail(std::uint64_t session, const QString& why) {
    if (session != m_session || !m_listening)
        return;
    stop();
    emit failed(QStringLiteral("Pendrel cannot listen to %1: %2").arg(describeSource(m_sourceName), why));
}

void ListenInput::startWorker() {
    {
        std::lock_guard lock(m_wakeLock);
        m_stopWorker = false;
    }
    m_worker = std::thread([this, session = m_session] { work(session); });
}

void ListenInput::stopWorker() {
    {
        std::lock_guard lock(m_wakeLock);
        m_stopWorker = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void ListenInput::work(std::uint64_t session) {
    hear::TempoListener listener(audio::PulseCapture::sampleRate);
    std::vector<float> block(blockSamples);
    double lastBpm = 0.0;
    while (true) {
        {
            std::unique_lock lock(m_wakeLock);
            if (m_wake.wait_for(lock, wakeInterval, [this] { return m_stopWorker; }))
                return;
        }
        bool heard = false;
        for (std::size_t i = 0; i < maxBlocksPerWake; ++i) {
            const std::size_t count = m_ring->pop(block.data(), block.size());
            if (count == 0)
                break;
            listener.add(block.data(), count);
            heard = true;
        }
        if (!heard)
            continue;
        const hear::TempoEstimate now = listener.current();
        if (!now.steady || !std::isfinite(now.bpm) || now.bpm <= 0.0 || now.bpm == lastBpm)
            continue;
        lastBpm = now.bpm;
        QMetaObject::invokeMethod(
            this,
            [this, session, bpm = now.bpm] {
                if (session == m_session && m_listening)
                    emit tempoHeard(bpm);
            },
            Qt::QueuedConnection);
    }
}

} // namespace pendrel

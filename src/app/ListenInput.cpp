// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ListenInput.h"

#include "hear/TempoEstimate.h"
#include "tempo/MonotonicClock.h"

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
// A figure heard steadily is told again this often, with where its beats fall by then.
constexpr auto beatEvery = std::chrono::seconds(1);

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
    std::int64_t heard = 0; // samples taken from the ring: the listener's first is the ring's first
    auto lastTold = std::chrono::steady_clock::now();
    while (true) {
        {
            std::unique_lock lock(m_wakeLock);
            if (m_wake.wait_for(lock, wakeInterval, [this] { return m_stopWorker; }))
                return;
        }
        bool any = false;
        for (std::size_t i = 0; i < maxBlocksPerWake; ++i) {
            const std::size_t count = m_ring->pop(block.data(), block.size());
            if (count == 0)
                break;
            listener.add(block.data(), count);
            heard += std::int64_t(count);
            any = true;
        }
        if (!any)
            continue;
        const hear::TempoEstimate now = listener.current();
        if (!now.steady || !std::isfinite(now.bpm) || now.bpm <= 0.0)
            continue;
        // A new figure at once; the same one again now and then, with where its beats fall now.
        const auto at = std::chrono::steady_clock::now();
        if (now.bpm == lastBpm && at - lastTold < beatEvery)
            continue;
        lastBpm = now.bpm;
        lastTold = at;
        const std::int64_t beatNs = beatOnClock(listener.lastBeatSeconds(), heard);
        QMetaObject::invokeMethod(
            this,
            [this, session, bpm = now.bpm, beatNs] {
                if (session == m_session && m_listening)
                    emit tempoHeard(bpm, beatNs);
            },
            Qt::QueuedConnection);
    }
}

std::int64_t ListenInput::beatOnClock(double beatSeconds, std::int64_t heard) {
    const audio::CaptureTiming timing = m_capture->timing();
    if (beatSeconds < 0.0 || !timing.known)
        return 0;
    const double rate = audio::PulseCapture::sampleRate;
    const double beatSample = beatSeconds * rate;
    // The sample the timing speaks of must lie near what was heard: one from before a loss in the ring,
    // or from a long way back, places nothing.
    if (timing.ringSample > heard + std::int64_t(rate) || timing.ringSample < heard - 4 * std::int64_t(rate))
        return 0;
    const double beatWallUs =
        double(timing.heardWallUs) - (double(timing.ringSample) - beatSample) * 1e6 / rate;
    // From the server's wall clock to the monotonic one the beats are laid on.
    const std::int64_t wallNowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
    // A beat heard more than a few seconds either side of now comes of a timing that cannot be right.
    const double agoUs = double(wallNowUs) - beatWallUs;
    if (!(std::abs(agoUs) < 10e6))
        return 0;
    return tempo::monotonicNs() - std::int64_t(std::llround(agoUs * 1000.0));
}

} // namespace pendrel

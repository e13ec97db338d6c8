// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/SinkFeeder.h"

#include <QAudioSink>
#include <QIODevice>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>

// Keeps an audio sink filled with frames rendered by the beat scheduler and announces clicks once
// the listener has reached them. start() opens the device and a timer; on each tick feed() first
// hands over what the device did not take last time, then renders what fits and writes it. Frames
// written less frames still queued give the heard position, which tempo changes and beat restarts
// pass on. checkDevice() tells a passing underrun from a failure, and fail() latches m_failed,
// which ends feeding. Apart from the underrun count this state has no lock, so the calls belong on
// one thread.
Q_LOGGING_CATEGORY(lcClickFeeder, "pendrel.audio.feeder", QtWarningMsg)

namespace pendrel::audio {

namespace {
// 60 ms in the device is deep enough for a loaded two-core machine to keep up with a 10 ms feed, and
// shallow enough that Stop silences the click almost at once. Click placement does not depend on it:
// clicks sit at stream positions, whatever the latency.
constexpr int deviceBufferMs = 60;
constexpr int feedIntervalMs = 10;

QString describe(QAudio::Error error) {
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("the device could not be opened");
    case QAudio::IOError:
        return QStringLiteral("writing to the device failed");
    case QAudio::UnderrunError:
        return QStringLiteral("the device ran out of data");
    case QAudio::FatalError:
        return QStringLiteral("the device or its sound server went away");
    // A sink can reach StoppedState without an error, and checkDevice() passes that case here too,
    // so it needs a text of its own.
    case QAudio::NoError:
        break;
    }
    return QStringLiteral("no error reported");
}
} // namespace

// The format must have 16-bit samples: the render buffer holds int16_t, while sizes for the sink
// are counted in the format's bytes per frame. No device is opened until start().
SinkFeeder::SinkFeeder(const QAudioDevice& device, const QAudioFormat& format,
                       std::vector<std::int16_t> click, int bpm, bool sounding)
    : m_device(device), m_format(format),
      m_scheduler(format.sampleRate(), format.channelCount(), std::move(click)) {
    m_scheduler.setTempo(bpm);
    m_scheduler.setSounding(sounding);
}

// Defined here because the header only forward-declares QAudioSink, and the unique_ptr needs the
// complete type to delete it.
SinkFeeder::~SinkFeeder() = default;

QString SinkFeeder::start() {
    m_sink = std::make_unique<QAudioSink>(m_device, m_format);
    const int bytesPerFrame = m_format.bytesPerFrame();
    // Frames are worked out before bytes, so the request is a whole number of frames: 48000 Hz
    // gives 2880 frames, or 11520 bytes in stereo.
    m_sink->setBufferSize(qsizetype(m_format.sampleRate()) * deviceBufferMs / 1000 * bytesPerFrame);
    m_io = m_sink->start();
    if (!m_io) {
        const QString why =
            QStringLiteral("Cannot start the audio output \"%1\" (%2 Hz, %3 channel(s), 16-bit): %4")
                .arg(m_device.description())
                .arg(m_format.sampleRate())
                .arg(m_format.channelCount())
                .arg(describe(m_sink->error()));
        m_sink.reset();
        return why;
    }
    // The device may round the request; size the render buffer to what it really holds.
    m_bufferFrames = std::max<qsizetype>(m_sink->bufferSize() / bytesPerFrame, 1);
    m_buffer.assign(std::size_t(m_bufferFrames * m_format.channelCount()), 0);
    qCDebug(lcClickFeeder) << "device buffer" << m_sink->bufferSize() << "bytes," << m_bufferFrames
                           << "frames";

    // Connected only after the sink has started, so a device that does not open is reported by the
    // returned text and not by failed() as well.
    connect(m_sink.get(), &QAudioSink::stateChanged, this, &SinkFeeder::checkDevice);
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &SinkFeeder::feed);
    m_timer->start(feedIntervalMs);
    // Fills the device at once instead of leaving it empty until the first timer tick.
    feed();
    return {};
}

void SinkFeeder::stop() {
    if (m_timer)
        m_timer->stop();
    if (m_sink) {
        // Stopping the sink changes its state to StoppedState, which checkDevice() would report as
        // a failure, so the connection goes first.
        disconnect(m_sink.get(), nullptr, this, nullptr);
        m_sink->stop();
        m_sink.reset();
    }
    // The sink owned this QIODevice, so the pointer dangles once the sink is gone; null also makes
    // feed() return early.
    m_io = nullptr;
}

void SinkFeeder::setTempo(int bpm) {
    // Passes the frame being heard, not the last one rendered, which can be a whole device buffer
    // further on.
    m_scheduler.setTempo(bpm, 1, heardPosition());
}

void SinkFeeder::restartBeat() {
    m_scheduler.restartBeat(heardPosition());
}

void SinkFeeder::setSounding(bool on) {
    m_scheduler.setSounding(on);
}

void SinkFeeder::play() {
    m_scheduler.play();
}

std::int64_t SinkFeeder::heardPosition() const {
    if (!m_sink || !m_io)
        return m_scheduler.position();
    const int bytesPerFrame = m_format.bytesPerFrame();
    // With 4800 frames written and 2400 still queued, the listener is at frame 2400. Without an
    // open sink the scheduler's own position stands in.
    const std::int64_t queued =
        std::max<qsizetype>(0, m_sink->bufferSize() - m_sink->bytesFree()) / bytesPerFrame;
    return std::max<std::int64_t>(0, m_written - queued);
}

void SinkFeeder::feed() {
    if (!m_io || m_failed)
        return;
    const int bytesPerFrame = m_format.bytesPerFrame();
    const int channels = m_format.channelCount();
    // A partial write leaves frames the scheduler has already counted; they go first, or every later
    // click would come early by the frames lost.
    for (int round = 0; round < 2; ++round) {
        // New frames are rendered only when the backlog is empty, since rendering overwrites
        // m_buffer from its start. The second round lets a tick that began with a backlog also top
        // the device up.
        if (m_backlogFrom == m_backlogTo) {
            const std::int64_t room =
                std::min<std::int64_t>(m_sink->bytesFree() / bytesPerFrame, m_bufferFrames);
            if (room <= 0)
                break;
            m_scheduler.render(m_buffer.data(), room);
            m_backlogFrom = 0;
            m_backlogTo = room;
        }
        const qint64 want = (m_backlogTo - m_backlogFrom) * bytesPerFrame;
        const qint64 done =
            m_io->write(reinterpret_cast<const char*>(m_buffer.data() + m_backlogFrom * channels), want);
        if (done < 0) {
            fail(QStringLiteral("writing to the device failed"));
            return;
        }
        m_backlogFrom += done / bytesPerFrame;
        m_written += done / bytesPerFrame;
        // A short write means the device takes no more for now; the rest stays between
        // m_backlogFrom and m_backlogTo for the next tick.
        if (done < want)
            break;
    }
    checkDevice();
    if (m_failed)
        return;

    m_scheduler.takeClicks(m_pendingClicks);
    qCDebug(lcClickFeeder) << "written" << m_written << "rendered" << m_scheduler.position() << "heard"
                           << heardPosition() << "free" << m_sink->bytesFree() << "pending"
                           << m_pendingClicks.size() << "state" << m_sink->state();
    if (!m_pendingClicks.empty()) {
        const std::int64_t heard = heardPosition();
        // The search relies on clicks being in frame order. With the listener at 2400, clicks at
        // 1200 and 2400 are announced and one at 4800 waits for a later feed.
        auto firstUnheard = std::find_if(m_pendingClicks.begin(), m_pendingClicks.end(),
                                         [heard](const BeatScheduler::Click& c) { return c.frame > heard; });
        for (auto it = m_pendingClicks.begin(); it != firstUnheard; ++it)
            emit clickAudible(it->beat);
        m_pendingClicks.erase(m_pendingClicks.begin(), firstUnheard);
    }
}

void SinkFeeder::checkDevice() {
    if (!m_sink || m_failed)
        return;
    const QAudio::Error error = m_sink->error();
    const QAudio::State state = m_sink->state();
    const bool underrun = error == QAudio::UnderrunError && state == QAudio::IdleState;
    // Both the state signal and each feed come through here, so only the change into an underrun
    // is counted, not every look at the same one.
    if (underrun && !m_inUnderrun) {
        // Not fatal, but it costs the listener a gap and shifts the grid; counted so tests can see it.
        ++m_underruns;
        qCWarning(lcClickFeeder) << "audio output underrun";
    }
    m_inUnderrun = underrun;
    if (underrun)
        return;
    if (error == QAudio::FatalError || error == QAudio::IOError || error == QAudio::OpenError ||
        state == QAudio::StoppedState)
        fail(describe(error));
}

void SinkFeeder::fail(const QString& why) {
    if (m_failed)
        return;
    // Set before the signal goes out, so a second error seen by feed() or checkDevice() is not
    // reported again. The sink is left for stop() to release, as this may be running inside the
    // sink's own signal.
    m_failed = true;
    if (m_timer)
        m_timer->stop();
    emit failed(QStringLiteral("The audio output \"%1\" stopped: %2").arg(m_device.description(), why));
}

} // namespace pendrel::audio

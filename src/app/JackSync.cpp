// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/JackSync.h"

#include "audio/ClickSound.h"
#include "audio/ClickVoices.h"
#include "sync/JackClient.h"
#include "sync/MasterFigures.h"
#include "tempo/MonotonicClock.h"

#include <cmath>
#include <thread>

namespace pendrel {

namespace {
constexpr int pollIntervalMs = 50;    // at most 20 readings a second reach the window
constexpr int retryIntervalMs = 1000; // while the server is gone and following or the metronome wants it
// The transport's beats are handed on again once the cycles put them this far from the last ones: the
// server's estimate of its cycle times jitters by microseconds, and a beat cut to the microsecond moves
// by half of one a beat at most.
constexpr std::int64_t beatsToleranceNs = 250'000;

using tempo::monotonicMs;

} // namespace

JackSync::JackSync(tempo::BeatOwner& owner, QObject* parent) : QObject(parent) {
    owner.addHandover(&m_beats);
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &JackSync::poll);
    m_retry.setInterval(retryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &JackSync::retry);
}

JackSync::~JackSync() = default;

QString JackSync::followingText(double exact) {
    QString text =
        QStringLiteral("Following JACK: ") + QString::fromStdString(sync::TempoFollower::describe(exact));
    if (!sync::usableTempo(exact))
        text += QStringLiteral("; the tempo shown stands");
    return text;
}

void JackSync::note(const QString& text) {
    // Said once, and no more often than the shown tempo may change: a master flipping every cycle
    // does not rewrite every tool tip twenty times a second.
    if (text == m_note)
        return;
    const std::int64_t now = monotonicMs();
    if (!text.isEmpty() && !m_note.isEmpty() && now - m_notedAt < sync::TempoFollower::steadyMs)
        return;
    m_note = text;
    m_notedAt = now;
    emit followingNote(text);
}

sync::BeatClock::Voices JackSync::voicesAt(int rate) const {
    audio::WavData click;
    if (!m_own.normal) {
        QString error;
        const QString path =
            audio::locateClickFile(QStringLiteral("click.wav"), audio::clickSearchDirs(), &error);
        std::optional<audio::ClickSound> sound;
        if (!path.isEmpty())
            sound = audio::ClickSound::load(path, &error);
        if (!sound)
            return {};
        click = std::move(*sound);
    }
    const audio::ClickVoices voices = audio::ClickVoices::fromSounds(m_own.over(click), rate, 1);
    const auto samples = [&voices](tempo::Voice voice) {
        const std::span<const std::int16_t> frames = voices.of(voice);
        std::vector<float> out(frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            out[i] = frames[i] / 32768.0f;
        return out;
    };
    return {.normal = samples(tempo::Voice::Normal),
            .accent = samples(tempo::Voice::Accent),
            .sub = samples(tempo::Voice::Sub)};
}

void JackSync::setOwnSounds(const audio::OwnSounds& own) {
    m_own = own;
    if (m_client)
        m_client->setClick(voicesAt(int(m_client->sampleRate())));
}

bool JackSync::connectClient(QString* error) {
    if (m_client)
        return true;
    if (closingLostClient()) {
        if (error)
            *error = QStringLiteral("the JACK server that went away is still being let go");
        return false;
    }
    std::string why;
    m_client = sync::JackClient::open(
        {.clientName = "Pendrel", .click = [this](int rate) { return voicesAt(rate); }, .beats = &m_beats},
        &why);
    if (!m_client) {
        if (error)
            *error = QString::fromStdString(why);
        return false;
    }
    m_clicksSeen = 0;
    m_poll.start();
    return true;
}

bool JackSync::startFollowing(QString* error) {
    QString why;
    if (!connectClient(&why)) {
        if (error)
            *error = QStringLiteral("Pendrel cannot follow JACK's tempo: %1.").arg(why);
        return false;
    }
    m_following = true;
    m_follower.restart();
    m_beatsSent = {};
    m_note.clear();
    return true;
}

void JackSync::stopFollowing() {
    m_following = false;
    if (!m_metronome)
        m_retry.stop();
    note(QString());
    // The client stays for the MIDI clock while the metronome runs.
    if (!m_metronome) {
        m_poll.stop();
        m_client.reset();
    }
}

void JackSync::setMetronome(bool running) {
    m_metronome = running;
    if (running)
        connectClient(nullptr);
}

void JackSync::poll() {
    if (!m_client)
        return;
    if (m_client->serverGone()) {
        clientLost();
        return;
    }
    if (const std::uint64_t clicks = m_client->clicksWritten(); clicks != m_clicksSeen) {
        m_clicksSeen = clicks;
        emit clicked();
    }
    if (!m_following)
        return;
    const sync::TransportReading now = m_client->transport();
    // Stopped, or no master publishing: the last tempo stands.
    if (!now.rolling || !now.bbt)
        return;
    if (const sync::TransportBeats& beats = m_client->transportBeats();
        beats.valid() && !beats.sameBeats(m_beatsSent, beatsToleranceNs)) {
        m_beatsSent = beats;
        // Every bar of 2 to 12 beats begins on the song's first beat and again every 27720 beats (the
        // least number all of them divide): the bar line nearest the song's now, whatever the bar.
        constexpr std::int64_t everyBar = 27720;
        const qint64 barNs = beats.timeline.stepNs(-(beats.firstBeat % everyBar));
        const double bar = std::round(beats.beatsPerBar);
        const int beatsPerBar =
            bar == beats.beatsPerBar && bar >= 2 && bar <= tempo::Meter::maxBeatsPerBar ? int(bar) : 0;
        emit transportBeats(beats.timeline, barNs, beatsPerBar);
    }
    note(followingText(now.bpm));
    if (const auto shown = m_follower.update(now.bpm, monotonicMs()))
        emit tempoFollowed(shown->bpm);
}

void JackSync::clientLost() {
    // Closing a client whose server is gone can wait on libjack's timeout for seconds: it closes on a
    // thread of its own, so the window never stands still for it.
    m_closing = std::make_shared<std::atomic<bool>>(true);
    std::thread([dead = std::move(m_client), closing = m_closing]() mutable {
        dead.reset();
        closing->store(false, std::memory_order_release);
    }).detach();
    m_poll.stop();
    // The retry runs from now on, also while the box below waits for its OK, and for the MIDI clock
    // and the JACK click of a running metronome whether following or not.
    if (m_following || m_metronome)
        m_retry.start();
    if (m_following) {
        note(QString());
        emit serverLost(QStringLiteral("The JACK server went away. Pendrel keeps the tempo it has and "
                                       "follows again when the server is back."));
    } else {
        emit serverLost(QString());
    }
}

void JackSync::retry() {
    if (!m_following && !m_metronome) {
        m_retry.stop();
        return;
    }
    if (!connectClient(nullptr))
        return;
    m_retry.stop();
    m_follower.restart();
    m_beatsSent = {};
    m_note.clear();
    emit serverBack();
    poll();
}

} // namespace pendrel

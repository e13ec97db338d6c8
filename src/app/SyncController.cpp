// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SyncController.h"

#include "app/JackSync.h"
#include "app/LinkSync.h"
#include "app/ListenInput.h"
#include "app/TapTempoInput.h"
#include "audio/ClickPlayer.h"
#include "tempo/MonotonicClock.h"

#include <cmath>

namespace pendrel {

using tempo::BeatProposal;
using tempo::BeatSource;

namespace {

// A tempo heard that moves less than this from the one taken moves neither the click's beat (each new
// figure starts it afresh) nor the tool tips: a listener's figure wavers by a few hundredths.
constexpr double heardStep = 0.1;

// While the click plays, a figure heard must move this share of the one taken to be taken.
constexpr double runningHeardShare = 0.01;

// A start laid on the music's beats waits at least this long for the first: time for the click to be
// written ahead of it.
constexpr std::int64_t startLeadNs = 50'000'000;

// The beats heard at `bpm`, one of them at beatNs, each as long as a tap's proposal makes it.
tempo::BeatTimeline heardBeats(double bpm, std::int64_t beatNs) {
    const BeatProposal tap = BeatProposal::tap(bpm, beatNs);
    return {.bpmNum = tap.bpmNum, .bpmDen = tap.bpmDen, .originNs = beatNs};
}

// A monitor's beat is heard once its sink plays it, which may be a little ahead of now; the beats are
// laid from one already heard: beatNs, or the latest of its beats before now.
std::int64_t lastHeardBeat(double bpm, std::int64_t beatNs) {
    const std::int64_t now = tempo::monotonicNs();
    if (beatNs <= now)
        return beatNs;
    const tempo::BeatTimeline beats = heardBeats(bpm, beatNs);
    return beats.stepNs(beats.firstStepAfter(now) - 1);
}

// Always with a point, whatever the locale, as the tap's and JACK's notes beside it.
QString exactFigure(double bpm) {
    return QString::number(bpm, 'f', 2) + QStringLiteral(" bpm");
}

} // namespace

SyncController::SyncController(QWidget* window, audio::ClickPlayer* player, int bpm, QObject* parent)
    : QObject(parent), m_owner(bpm), m_player(player) {
    m_owner.addListener([player](const tempo::BeatSnapshot& beat) { player->follow(beat); });

    m_jack = new JackSync(m_owner, this);
    connect(m_jack, &JackSync::tempoFollowed, this, &SyncController::followedTempo);
    // The song's beats, as JACK's cycle read them from the transport, for every player.
    connect(m_jack, &JackSync::transportBeats, this,
            [this](const tempo::BeatTimeline& beats, qint64 barNs, int beatsPerBar) {
                m_owner.propose(BeatProposal::followed(BeatSource::JackTransport, beats, barNs, beatsPerBar));
            });
    connect(m_jack, &JackSync::followingNote, this, &SyncController::note);
    connect(m_jack, &JackSync::serverLost, this, [this](const QString& text) {
        route();
        if (!text.isEmpty()) {
            note(QString());
            emit error(text);
        }
    });
    connect(m_jack, &JackSync::serverBack, this, &SyncController::route);
    connect(m_jack, &JackSync::clicked, this, &SyncController::jackClicked);

    m_link = new LinkSync(this);
    connect(m_link, &LinkSync::tempoFollowed, this, &SyncController::followedTempo);
    connect(m_link, &LinkSync::linkNote, this, &SyncController::note);
    connect(m_link, &LinkSync::sessionBeats, this, [this](const tempo::BeatTimeline& beats) {
        m_sessionBeats = true;
        m_owner.propose(BeatProposal::source(BeatSource::LinkSession));
        m_owner.propose(BeatProposal::followed(BeatSource::LinkSession, beats));
        route();
    });
    connect(m_link, &LinkSync::ownBeats, this, [this] {
        // A tempo below what a session takes plays on the user's own beats, in phase with the session's.
        m_sessionBeats = false;
        m_owner.propose(BeatProposal::source(BeatSource::User));
        route();
    });
    connectLinkStartStop();

    m_tap = new TapTempoInput(window);
    connect(m_tap, &TapTempoInput::tempoTapped, this, &SyncController::tapped);

    m_listen = new ListenInput(this);
    connect(m_listen, &ListenInput::tempoHeard, this, &SyncController::heardTempo);
    connect(m_listen, &ListenInput::failed, this, [this](const QString& text) {
        endListening();
        emit error(text);
    });
}

SyncController::~SyncController() = default;

void SyncController::setOwnSounds(const audio::OwnSounds& own) {
    m_player->setOwnSounds(own);
    m_jack->setOwnSounds(own);
}

void SyncController::followedTempo(int bpm) {
    // The tempo the pages show is the user's from now on: it stays when following ends, and the user's
    // beats take it up then, in phase with the followed ones.
    m_owner.propose(BeatProposal::tempo(bpm));
    emit tempoToShow(bpm);
}

void SyncController::note(const QString& text) {
    emit noteChanged(text);
}

void SyncController::setLead(Lead lead) {
    m_lead = lead;
    switch (lead) {
    case Lead::User:
        m_sessionBeats = false;
        m_owner.propose(BeatProposal::source(BeatSource::User));
        break;
    case Lead::Jack:
        m_sessionBeats = false;
        m_owner.propose(BeatProposal::source(BeatSource::JackTransport));
        break;
    case Lead::Link:
        // The session's beats take over when it first hands them on.
        break;
    }
    route();
}

void SyncController::route() {
    const bool beatsFromAfar = m_lead == Lead::Jack || (m_lead == Lead::Link && m_sessionBeats);
    m_owner.propose(BeatProposal::route(beatsFromAfar && m_jack->hasClient()));
}

void SyncController::endFollowing() {
    if (m_lead != Lead::Jack)
        return;
    m_jack->stopFollowing();
    setLead(Lead::User);
    emit followingChanged(false);
}

void SyncController::userTempo(int bpm) {
    // The user's own tempo ends following and listening, and stands; a session has no master, so it is
    // proposed there and Link stays on.
    endFollowing();
    endListening();
    if (m_link->isOn())
        m_link->userTempo(bpm);
    if (m_exactNoteShown) {
        m_exactNoteShown = false;
        note(QString());
    }
    m_owner.propose(BeatProposal::tempo(bpm));
}

void SyncController::takeExactTempo(double bpm, std::int64_t atNs, const QString& text) {
    // A user's change like the spin buttons', but the beats get the tempo as it was found, and so does
    // a session; the pages show it rounded.
    endFollowing();
    endListening();
    if (m_link->isOn())
        m_link->userTempo(bpm);
    m_owner.propose(BeatProposal::tap(bpm, atNs));
    emit tempoToShow(tempo::shownTappedTempo(bpm));
    m_exactNoteShown = true;
    note(text);
}

void SyncController::tapped(const tempo::TappedTempo& tapped, qint64 lastTapNs) {
    // The beats are laid on the taps.
    takeExactTempo(tapped.bpm, lastTapNs, QString::fromStdString(tempo::describeTappedTempo(tapped)));
}

void SyncController::fileTempo(double bpm, const QString& fileName) {
    if (!std::isfinite(bpm) || bpm <= 0.0)
        return;
    takeExactTempo(bpm, 0, QStringLiteral("From %1: %2").arg(fileName, exactFigure(bpm)));
}

void SyncController::setListening(bool on, const QString& source) {
    if (!on) {
        endListening();
        return;
    }
    // Listening leads the tempo as the user does: it ends following and Link, as they end each other.
    endFollowing();
    endLink();
    m_listening = true;
    m_heardBpm = 0.0;
    m_heardBeatNs = 0;
    m_heardShown.restart();
    m_listen->start(source);
    m_exactNoteShown = true;
    note(QStringLiteral("Listening: no steady beat yet"));
    emit listeningChanged(true);
}

void SyncController::endListening() {
    if (!m_listening)
        return;
    m_listening = false;
    m_listen->stop();
    emit listeningChanged(false);
    // The tempo heard last stands, and the tool tips say so until the next change by hand.
    if (m_heardBpm > 0.0) {
        note(QStringLiteral("Heard: %1").arg(exactFigure(m_heardBpm)));
    } else if (m_exactNoteShown) {
        m_exactNoteShown = false;
        note(QString());
    }
}

void SyncController::heardTempo(double bpm, qint64 beatNs) {
    if (!m_listening || !std::isfinite(bpm) || bpm <= 0.0)
        return;
    if (beatNs > 0)
        m_heardBeatNs = beatNs;
    // The same figure moves nothing: the click's beats, once laid on the music's, stay there. While the
    // click plays, the listener hears it too, and a figure a little off, laid on a beat heard a little
    // off, would be heard again a little further off each time: only a change of more than a per cent
    // (the next song, not a drift) is taken then.
    const double step =
        m_owner.snapshot().running ? std::max(heardStep, runningHeardShare * m_heardBpm) : heardStep;
    if (m_heardBpm > 0.0 && std::abs(bpm - m_heardBpm) < step)
        return;
    m_heardBpm = bpm;
    // As a tap's: the beats start afresh, here on the beat heard last, so a running click falls on the
    // music's beats.
    m_owner.propose(BeatProposal::tap(bpm, beatNs > 0 ? lastHeardBeat(bpm, beatNs) : 0));
    // The pages' figure held as a followed one is, so a tempo heard about 97.5 does not flicker.
    if (const auto shown = m_heardShown.update(bpm, tempo::monotonicMs()))
        emit tempoToShow(tempo::shownTappedTempo(shown->bpm));
    m_exactNoteShown = true;
    note(QStringLiteral("Listening: %1").arg(exactFigure(bpm)));
}

std::int64_t SyncController::nextHeardBeat() const {
    if (!m_listening || m_heardBpm <= 0.0 || m_heardBeatNs <= 0)
        return 0;
    const tempo::BeatTimeline beats = heardBeats(m_heardBpm, m_heardBeatNs);
    return beats.stepNs(beats.firstStepAfter(tempo::monotonicNs() + startLeadNs - 1));
}

void SyncController::endLink() {
    if (!m_link->isOn())
        return;
    m_link->stop();
    if (m_lead == Lead::Link)
        setLead(Lead::User);
    emit linkChanged(false);
}

bool SyncController::followJack(bool on, QString* error) {
    if (!on) {
        if (m_lead == Lead::Jack) {
            m_jack->stopFollowing();
            setLead(Lead::User);
        }
        return true;
    }
    if (!m_jack->startFollowing(error))
        return false;
    endListening();
    // Following JACK and a Link session exclude each other: the session is left once following has begun.
    if (m_link->isOn()) {
        m_link->stop();
        emit linkChanged(false);
    }
    setLead(Lead::Jack);
    // A tempo and beats the master publishes already are taken at once, now that they lead.
    m_jack->pollNow();
    return true;
}

void SyncController::setLink(bool on, int bpm) {
    if (!on) {
        m_link->stop();
        if (m_lead == Lead::Link)
            setLead(Lead::User);
        return;
    }
    endFollowing();
    endListening();
    m_lead = Lead::Link;
    route();
    m_link->start(bpm);
}

void SyncController::setMeter(const tempo::Meter& meter) {
    m_owner.propose(BeatProposal::bars(meter));
}

void SyncController::startMetronome(bool fresh) {
    // The MIDI clock goes out wherever a JACK server is; none is no fault.
    m_jack->setMetronome(true);
    route();
    // While listening, a fresh start falls on the music's next beat, and the bars count from it.
    std::int64_t atNs = linkStartNs();
    if (atNs == 0 && fresh && m_owner.snapshot().source == BeatSource::User)
        atNs = nextHeardBeat();
    m_owner.propose(BeatProposal::start(fresh, atNs));
}

void SyncController::stopMetronome() {
    const bool wasRunning = m_owner.snapshot().running;
    m_owner.propose(BeatProposal::stop());
    m_jack->setMetronome(false);
    route();
    // Only a metronome that ran stops a session: a Start that found no sound tells it nothing.
    if (wasRunning)
        linkStop();
}

void SyncController::shareStartStop(bool on) {
    m_link->shareStartStop(on);
}

void SyncController::connectLinkStartStop() {
    // A peer's start and stop reach the metronome page, which presses its own buttons: Start then finds
    // the session playing and starts on its bar line; Stop finds it stopped and tells it nothing.
    connect(m_link, &LinkSync::sessionStarted, this, [this] {
        if (!m_owner.snapshot().running)
            emit startAsked();
    });
    connect(m_link, &LinkSync::sessionStopped, this, [this] {
        if (m_owner.snapshot().running)
            emit stopAsked();
    });
}

std::int64_t SyncController::linkStartNs() {
    // The session's bar line where it plays from, asking it to play on its next one when it does not.
    return m_link->startStopShared() ? m_link->startPlaying() : 0;
}

void SyncController::linkStop() {
    if (m_link->startStopShared())
        m_link->stopPlaying();
}

} // namespace pendrel

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SyncController.h"

#include "app/JackSync.h"
#include "app/LinkSync.h"
#include "app/TapTempoInput.h"
#include "audio/ClickPlayer.h"

namespace pendrel {

using tempo::BeatProposal;
using tempo::BeatSource;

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
    // The user's own tempo ends following, and stands; a session has no master, so it is proposed there
    // and Link stays on.
    endFollowing();
    if (m_link->isOn())
        m_link->userTempo(bpm);
    if (m_tapNoteShown) {
        m_tapNoteShown = false;
        note(QString());
    }
    m_owner.propose(BeatProposal::tempo(bpm));
}

void SyncController::tapped(const tempo::TappedTempo& tapped, qint64 lastTapNs) {
    // A user's change like the spin buttons', but the beats get the tempo as it was fitted, laid on the
    // taps, and so does a session; the pages show it rounded.
    endFollowing();
    if (m_link->isOn())
        m_link->userTempo(tapped.bpm);
    m_owner.propose(BeatProposal::tap(tapped.bpm, lastTapNs));
    emit tempoToShow(tempo::shownTappedTempo(tapped.bpm));
    m_tapNoteShown = true;
    note(QString::fromStdString(tempo::describeTappedTempo(tapped)));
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
    m_owner.propose(BeatProposal::start(fresh, linkStartNs()));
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

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' drivers play the metronome as the window does: a beat's owner decides, the click player (and
// a JACK client, through its handover) plays what it decided. These are the window's proposals in the
// words the drivers' scripts use.
#include "audio/ClickPlayer.h"
#include "tempo/BeatOwner.h"

namespace pendrel::testing {

struct OwnedBeat {
    tempo::BeatOwner owner;
    tempo::TripleBuffer<tempo::BeatSnapshot> jackBeats; // for a JACK client's cycle

    explicit OwnedBeat(audio::ClickPlayer& player, int bpm = 120) : owner(bpm) {
        owner.addListener([&player](const tempo::BeatSnapshot& beat) { player.follow(beat); });
        owner.addHandover(&jackBeats);
    }

    // A tempo control moved: a fresh beat from now, unless the tempo is the same.
    void tempo(int bpm) { owner.propose(tempo::BeatProposal::tempo(bpm)); }
    // The user's tempo with a beat at `atNs` (a tap's), or from now: a fresh count of beats either way.
    void restart(std::int64_t atNs = 0) {
        tempo::BeatProposal p = tempo::BeatProposal::tempo(owner.userBpmNum(), owner.userBpmDen());
        p.atNs = atNs > 0 ? atNs : tempo::monotonicNs();
        owner.propose(p);
    }
    // Start from stopped at `bpm`: its first click one beat from now.
    void startFresh(int bpm) {
        tempo(bpm);
        owner.propose(tempo::BeatProposal::start(true));
    }
    // Start from idle: the first click on the running beats' next.
    void start() { owner.propose(tempo::BeatProposal::start(false)); }
    void stop() { owner.propose(tempo::BeatProposal::stop()); }
};

} // namespace pendrel::testing

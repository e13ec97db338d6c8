// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tempo/BeatTimeline.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pendrel::link {

// One peer of a Link session on the local network: the session's tempo, its beats on the monotonic
// clock, and the tempos this peer proposes to it. Making one sends nothing; only enable(true) joins the
// network (UDP multicast), and enable(false) leaves it.
//
// A session keeps its tempo as a beat length in whole microseconds and takes 20 to 999 bpm. Its beats
// are phased over a quantum of 4 beats: every peer's beat 4n falls at the same moment.
class LinkSession {
public:
    static constexpr double lowestBpm = 20.0;
    static constexpr double highestBpm = 999.0;
    static constexpr double quantum = tempo::BeatTimeline::sessionBar;

    // A session of one, at `bpm` (clamped to what a session takes), until the peer meets others.
    explicit LinkSession(double bpm);
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    void enable(bool on);
    bool isEnabled() const;
    // Called on the session's own thread when its tempo, its number of peers or (shared) its playing changes;
    // the callback must only hand the news on (it runs while the session is busy), and must outlive the
    // session's being enabled.
    void onChange(std::function<void()> callback);

    struct Reading {
        double bpm = 0;
        std::size_t peers = 0; // other peers in this session
        // The session's beats: beat 0 is the session's bar line at or before the reading, a multiple of
        // the quantum, so every 4th beat of the timeline is a bar line for every peer.
        tempo::BeatTimeline timeline;
        // With Start and Stop shared: the session plays, from host time playingNs, its first bar line at
        // or after the moment the peer that started it named.
        bool playing = false;
        std::int64_t playingNs = 0;
    };
    // The session as it is now (on the calling thread; not for audio callbacks).
    Reading read() const;
    // The session's beat at a host time (monotonic nanoseconds).
    double beatAt(std::int64_t hostNs) const;

    // Proposes `bpm` from now on (from `atNs` on the monotonic clock), keeping the beat at that moment
    // where it is. A tempo outside what a session takes is not proposed: false.
    bool propose(double bpm);
    bool proposeAt(double bpm, std::int64_t atNs);

    // Start and Stop shared with the session (Link's start/stop sync), off until turned on: while off,
    // this peer neither reads the session's playing nor changes it.
    void shareStartStop(bool on);
    bool sharesStartStop() const;
    // The session starts playing on its first bar line at or after `notBeforeNs`, beat 0 there for the
    // peers that count beats from the start; alone, its bar line moves to that moment. A session that
    // plays already goes on as it is. Stop: it stops at `atNs`. Neither does anything unless Start and
    // Stop are shared.
    void startPlaying(std::int64_t notBeforeNs);
    void stopPlaying(std::int64_t atNs);

private:
    struct Peer;
    std::unique_ptr<Peer> m_peer;
};

// The beats of a session at `bpm` whose bar line (the quantum's beat 0) lies at `barUs` on the monotonic
// clock; `haveBar`: the library gave a beat to find the bar line from. Figures a session cannot hold give
// a timeline of no tempo.
tempo::BeatTimeline sessionTimeline(double bpm, bool haveBar, std::int64_t barUs);

// Where a session's playing starts on its beats `beats`: the first bar line (every BeatTimeline::sessionBar
// beats from beat 0) at or after `startUs`, the moment on the monotonic clock the peer that started it
// named. A bar line a few microseconds before it is that bar line: the peers' clocks are measured to
// within microseconds. A moment or a bar line that does not fit the clock's nanoseconds, or beats of no
// tempo, give none.
std::optional<std::int64_t> sessionStart(const tempo::BeatTimeline& beats, std::int64_t startUs);

// Whether two timelines play the same bars within `toleranceNs`: the same tempo, and beat 0 of one
// lying on a bar line of the other (bars of BeatTimeline::sessionBar beats). A session's timeline read
// again a moment later names another bar line as beat 0 and drifts by microseconds as the peers' clocks
// are measured; neither is a change worth laying the click's grid again for.
bool sameBeats(const tempo::BeatTimeline& a, const tempo::BeatTimeline& b, std::int64_t toleranceNs);

} // namespace pendrel::link

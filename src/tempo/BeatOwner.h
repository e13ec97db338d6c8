// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tempo/BeatTimeline.h"
#include "tempo/MonotonicClock.h"
#include "tempo/TripleBuffer.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace pendrel::tempo {

// Whose beats the metronome plays.
enum class BeatSource : std::uint8_t {
    User,          // the user's tempo, a tap and the Start button
    JackTransport, // a JACK timebase master's transport, while following it
    LinkSession,   // a Link session's tempo and bars
};

// The metronome as every player renders it: the beats, whether they sound, and where. A player maps its
// own frames onto the monotonic clock and plays the timeline's beats; it never writes any of this back.
struct BeatSnapshot {
    BeatTimeline timeline;
    BeatSource source = BeatSource::User;
    bool running = false; // the metronome is started
    // The click sounds through the JACK client (following a transport or a session with a JACK server
    // there); otherwise through the sound server. The MIDI clock plays wherever a JACK server is.
    bool clickOnJack = false;
    std::uint64_t version = 0; // counts the owner's decisions

    bool operator==(const BeatSnapshot&) const = default;
};

// What a source asks of the beat. Every source proposes; the owner decides.
struct BeatProposal {
    enum class Kind : std::uint8_t {
        Tempo,  // the user's tempo: bpmNum / bpmDen, from now (or from atNs, a tap's last beat)
        Beats,  // a followed source's own beats: `beats`
        Source, // the beats come from `from` from now on
        Start,  // the metronome starts; `fresh`: from stopped, a new count of beats
        Stop,
        Route, // the click sounds through JACK (`on`) or the sound server
    };
    Kind kind = Kind::Tempo;
    BeatSource from = BeatSource::User;
    std::int64_t bpmNum = 0;
    std::int64_t bpmDen = 1;
    std::int64_t atNs = 0; // 0: now
    BeatTimeline beats{};
    bool fresh = false;
    bool on = false;

    static BeatProposal tempo(std::int64_t bpmNum, std::int64_t bpmDen = 1) {
        return {.kind = Kind::Tempo, .bpmNum = bpmNum, .bpmDen = bpmDen};
    }
    // A tapped tempo, exact: its beat lasts beatNs, and its last beat fell at atNs.
    static BeatProposal tap(double bpm, std::int64_t atNs);
    static BeatProposal followed(BeatSource from, const BeatTimeline& beats) {
        return {.kind = Kind::Beats, .from = from, .beats = beats};
    }
    static BeatProposal source(BeatSource from) { return {.kind = Kind::Source, .from = from}; }
    static BeatProposal start(bool fresh) { return {.kind = Kind::Start, .fresh = fresh}; }
    static BeatProposal stop() { return {.kind = Kind::Stop}; }
    static BeatProposal route(bool onJack) { return {.kind = Kind::Route, .on = onJack}; }
};

// The one owner of the metronome's beat. It lives on the window's thread; the real-time players read
// its decisions through a TripleBuffer each (one whole snapshot per read, never a failed one), and the
// players on the window's thread are called with each new snapshot.
//
// The rule, here and nowhere else:
//  - The source in force plays its beats. The user's tempo (a control or a tap) is always recorded,
//    but moves the beats only while the user's beats play; a followed source's beats are taken only
//    from that source, and stand as they are (no player moves them).
//  - A new tempo of the user's starts a fresh beat: the next one new beat after the change (a tap's, one
//    beat after the last tap). The same tempo again moves nothing.
//  - Leaving a followed source for the user's beats keeps the phase: the next beat stays where the
//    source had it, and the ones after follow the user's tempo. A source taken up keeps the beats in
//    force until it proposes its own.
//  - Start from stopped on the user's beats starts a fresh beat, its first one beat after the press;
//    from idle, or on a followed source's beats, the first click falls on the running beats' next.
class BeatOwner {
public:
    using Clock = std::int64_t (*)();
    using Listener = std::function<void(const BeatSnapshot&)>;

    explicit BeatOwner(int bpm = 120, Clock clock = &monotonicNs);

    // Applies the rule; true when the snapshot changed (and was handed on).
    bool propose(const BeatProposal& proposal);

    const BeatSnapshot& snapshot() const { return m_snapshot; }
    // The user's tempo as last set, whether it plays or not.
    std::int64_t userBpmNum() const { return m_userNum; }
    std::int64_t userBpmDen() const { return m_userDen; }

    // A real-time player's handover: written with every decision from now on (and now). It must outlive
    // the owner's use of it.
    void addHandover(TripleBuffer<BeatSnapshot>* handover);
    // A player on this thread.
    void addListener(Listener listener);

private:
    void publish();

    Clock m_clock;
    BeatSnapshot m_snapshot;
    std::int64_t m_userNum;
    std::int64_t m_userDen = 1;
    std::vector<TripleBuffer<BeatSnapshot>*> m_handovers;
    std::vector<Listener> m_listeners;
};

} // namespace pendrel::tempo

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tempo/BeatTimeline.h"
#include "tempo/Meter.h"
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
    // How the beats are grouped and divided, and where: a bar begins at host time barNs (and every
    // meter.beatsPerBar beats either side of it).
    Meter meter{};
    std::int64_t barNs = 0;
    // With running: no step before startNs, the first beat after the Start, sounds, and the
    // song's first beat, after the count-in, falls at songNs: the MIDI clock's Start goes out there.
    std::int64_t startNs = 0;
    std::int64_t songNs = 0;
    std::uint64_t version = 0; // counts the owner's decisions

    // The beat's place from the bar line, of a step at host time `ns` (one of meter.subdivision steps
    // a beat): 0 on a bar line, whatever the sign.
    std::int64_t stepFromBar(std::int64_t ns) const;
    // The voice of the step at host time `ns`.
    Voice voiceAt(std::int64_t ns) const { return meter.voiceAt(stepFromBar(ns)); }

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
        Meter, // the bars, accents, steps a beat and count-in: `meter`
    };
    Kind kind = Kind::Tempo;
    BeatSource from = BeatSource::User;
    std::int64_t bpmNum = 0;
    std::int64_t bpmDen = 1;
    std::int64_t atNs = 0; // 0: now
    BeatTimeline beats{};
    // With Beats: a bar line of the followed beats, and the source's own beats a bar (0: the timeline's
    // beat 0 is a bar line, and the bar is the user's).
    std::int64_t barNs = 0;
    int beatsPerBar = 0;
    tempo::Meter meter{};
    bool fresh = false;
    bool on = false;

    static BeatProposal tempo(std::int64_t bpmNum, std::int64_t bpmDen = 1) {
        return {.kind = Kind::Tempo, .bpmNum = bpmNum, .bpmDen = bpmDen};
    }
    // A tapped tempo, exact: its beat lasts beatNs, and its last beat fell at atNs.
    static BeatProposal tap(double bpm, std::int64_t atNs);
    static BeatProposal followed(BeatSource from, const BeatTimeline& beats, std::int64_t barNs = 0,
                                 int beatsPerBar = 0) {
        return {
            .kind = Kind::Beats, .from = from, .beats = beats, .barNs = barNs, .beatsPerBar = beatsPerBar};
    }
    static BeatProposal source(BeatSource from) { return {.kind = Kind::Source, .from = from}; }
    // Start; from atNs on the monotonic clock (a bar line ahead), or from now.
    static BeatProposal start(bool fresh, std::int64_t atNs = 0) {
        return {.kind = Kind::Start, .atNs = atNs, .fresh = fresh};
    }
    static BeatProposal bars(const tempo::Meter& meter) { return {.kind = Kind::Meter, .meter = meter}; }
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
//  - Bars: on the user's beats, beat 1 is the first beat after Start; a Link session's bar lines are its
//    timeline's (every sessionBar beats from its beat 0, with the user's beats a bar); a transport's are
//    its master's, with the master's beats a bar. A count-in of N bars plays before the song's first
//    beat: N bars after the first beat on the user's beats, the source's first bar line at least N bars
//    after it on a followed one. Changing the meter keeps the bar lines where they are.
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
    // Bars, count-in and the song's start for a Start at `fromNs` (the first step at or after it sounds).
    void placeStart(BeatSnapshot& next, std::int64_t fromNs) const;
    int beatsPerBar(const BeatSnapshot& next) const;

    Clock m_clock;
    BeatSnapshot m_snapshot;
    std::int64_t m_userNum;
    std::int64_t m_userDen = 1;
    std::vector<TripleBuffer<BeatSnapshot>*> m_handovers;
    std::vector<Listener> m_listeners;
    Meter m_meter{};             // the user's
    int m_sourceBeatsPerBar = 0; // a followed transport's
};

} // namespace pendrel::tempo

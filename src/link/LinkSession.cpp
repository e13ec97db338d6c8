// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LinkSession.h"

#include "tempo/ExactDivision.h"

#include <ableton/Link.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace pendrel::link {

namespace {

// The session's host times are on CLOCK_MONOTONIC, the clock the beat timeline, JACK and the sound
// server keep, rather than the raw clock Link keeps by default: its microseconds are the timeline's.
using Clock = ableton::platforms::linux::ClockMonotonic;

std::chrono::microseconds micros(std::int64_t ns) {
    return std::chrono::microseconds(ns / 1000);
}

// Microseconds that still fit the monotonic clock's 64-bit nanoseconds.
constexpr std::int64_t mostUs = std::numeric_limits<std::int64_t>::max() / 1000;

bool fitsNs(std::int64_t us) {
    return us > -mostUs && us < mostUs;
}

// How far before a peer's start a bar line still counts as the one it starts on.
constexpr std::int64_t startSlackNs = 100'000;

double clampBpm(double bpm) {
    if (!std::isfinite(bpm))
        return 120.0;
    return std::clamp(bpm, LinkSession::lowestBpm, LinkSession::highestBpm);
}

} // namespace

struct LinkSession::Peer {
    explicit Peer(double bpm) : link(bpm) {}
    ableton::BasicLink<Clock> link;
};

LinkSession::LinkSession(double bpm) : m_peer(std::make_unique<Peer>(clampBpm(bpm))) {}

LinkSession::~LinkSession() {
    m_peer->link.enable(false);
}

void LinkSession::enable(bool on) {
    m_peer->link.enable(on);
}

void LinkSession::onChange(std::function<void()> callback) {
    m_peer->link.setTempoCallback([callback](double) { callback(); });
    m_peer->link.setNumPeersCallback([callback](std::size_t) { callback(); });
    m_peer->link.setStartStopCallback([callback](bool) { callback(); });
}

bool LinkSession::isEnabled() const {
    return m_peer->link.isEnabled();
}

LinkSession::Reading LinkSession::read() const {
    const auto now = m_peer->link.clock().micros();
    const auto state = m_peer->link.captureAppSessionState();
    Reading reading;
    reading.bpm = state.tempo();
    reading.peers = m_peer->link.numPeers();
    const double beat = state.beatAtTime(now, quantum);
    const double bar = std::isfinite(beat) ? std::floor(beat / quantum) * quantum : 0.0;
    reading.timeline =
        sessionTimeline(reading.bpm, std::isfinite(beat), state.timeAtBeat(bar, quantum).count());
    if (m_peer->link.isStartStopSyncEnabled() && state.isPlaying()) {
        // A start a peer sent that cannot be placed is no start.
        if (const auto start = sessionStart(reading.timeline, state.timeForIsPlaying().count())) {
            reading.playing = true;
            reading.playingNs = *start;
        }
    }
    return reading;
}

double LinkSession::beatAt(std::int64_t hostNs) const {
    return m_peer->link.captureAppSessionState().beatAtTime(micros(hostNs), quantum);
}

bool LinkSession::propose(double bpm) {
    return proposeAt(bpm, std::int64_t(m_peer->link.clock().micros().count()) * 1000);
}

bool LinkSession::proposeAt(double bpm, std::int64_t atNs) {
    if (!std::isfinite(bpm) || bpm < lowestBpm || bpm > highestBpm)
        return false;
    auto state = m_peer->link.captureAppSessionState();
    state.setTempo(bpm, micros(atNs));
    m_peer->link.commitAppSessionState(state);
    return true;
}

void LinkSession::shareStartStop(bool on) {
    m_peer->link.enableStartStopSync(on);
}

bool LinkSession::sharesStartStop() const {
    return m_peer->link.isStartStopSyncEnabled();
}

void LinkSession::startPlaying(std::int64_t notBeforeNs) {
    auto state = m_peer->link.captureAppSessionState();
    if (!m_peer->link.isStartStopSyncEnabled() || state.isPlaying())
        return;
    // Link's own way: playing from that moment, beat 0 on the next bar line from it. Alone, the session's
    // bar line moves to that moment; with peers, the bars stay and playing waits for the next one.
    state.setIsPlayingAndRequestBeatAtTime(true, micros(notBeforeNs), 0.0, quantum);
    m_peer->link.commitAppSessionState(state);
}

void LinkSession::stopPlaying(std::int64_t atNs) {
    auto state = m_peer->link.captureAppSessionState();
    if (!m_peer->link.isStartStopSyncEnabled() || !state.isPlaying())
        return;
    state.setIsPlaying(false, micros(atNs));
    m_peer->link.commitAppSessionState(state);
}

std::optional<std::int64_t> sessionStart(const tempo::BeatTimeline& beats, std::int64_t startUs) {
    // What a peer sent is checked here, where it enters: a moment outside what the clock's nanoseconds
    // hold is no start, and nor is a bar line beyond them.
    if (!beats.valid() || !fitsNs(startUs))
        return std::nullopt;
    constexpr std::int64_t bar = tempo::BeatTimeline::sessionBar;
    // The first beat at or after the start (less the slack), then the first bar line from there.
    const std::int64_t from =
        std::max(startUs * 1000, std::numeric_limits<std::int64_t>::min() + startSlackNs + 1);
    const std::int64_t beat = beats.firstStepAfter(from - startSlackNs - 1);
    const std::int64_t barBeat = -tempo::floorDiv(-tempo::Wide{beat}, bar) * bar;
    constexpr tempo::Wide nsPerMinute = tempo::Wide{60'000'000'000};
    const tempo::Wide barNs =
        tempo::Wide{beats.originNs} +
        tempo::floorDiv(tempo::Wide{barBeat} * nsPerMinute * beats.bpmDen, beats.bpmNum);
    if (barNs <= -tempo::Wide{mostUs} * 1000 || barNs >= tempo::Wide{mostUs} * 1000)
        return std::nullopt;
    return static_cast<std::int64_t>(barNs);
}

tempo::BeatTimeline sessionTimeline(double bpm, bool haveBar, std::int64_t barUs) {
    // What a peer sent is checked here, where it enters, whatever the library makes of it first: a
    // tempo outside what a session takes, or a bar line whose time does not fit the monotonic clock's
    // nanoseconds, gives no beats (a timeline of no tempo, which the beat's owner refuses).
    if (!std::isfinite(bpm) || bpm < LinkSession::lowestBpm || bpm > LinkSession::highestBpm || !haveBar ||
        !fitsNs(barUs))
        return {.bpmNum = 0, .bpmDen = 1, .originNs = 0, .shared = true};
    // The session's beat is a whole number of microseconds; the timeline keeps it as a fraction,
    // 60'000'000 / that length beats a minute, so its beats fall where the session's do, to the microsecond.
    return {.bpmNum = 60'000'000,
            .bpmDen = std::max<std::int64_t>(1, std::llround(60e6 / bpm)),
            .originNs = barUs * 1000,
            .shared = true};
}

bool sameBeats(const tempo::BeatTimeline& a, const tempo::BeatTimeline& b, std::int64_t toleranceNs) {
    if (!a.valid() || !b.valid() || !a.sameTempo(b) || a.shared != b.shared)
        return false;
    // Where b's beat 0 falls against a's bar lines: the distance to a's nearest one.
    constexpr int bar = tempo::BeatTimeline::sessionBar;
    const std::int64_t k = a.firstStepAtOrAfter(b.originNs);
    const std::int64_t nextBar = (k + bar - 1) / bar * bar;
    const std::int64_t after = a.stepNs(nextBar) - b.originNs;
    const std::int64_t before = b.originNs - a.stepNs(nextBar - bar);
    return std::min(after, before) <= toleranceNs;
}

} // namespace pendrel::link

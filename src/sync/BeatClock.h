// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tempo/BeatOwner.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pendrel::sync {

// MIDI real-time messages the clock sends.
inline constexpr std::uint8_t midiStart = 0xFA;
inline constexpr std::uint8_t midiClock = 0xF8;
inline constexpr std::uint8_t midiStop = 0xFC;
inline constexpr int clocksPerBeat = 24;

// Where the transport stands at the first frame of a cycle, as its timebase master publishes it.
struct TransportCycle {
    bool rolling = false;
    // Waiting to roll at a new position (after a relocate): silent, but the MIDI clock is not stopped.
    bool starting = false;
    bool bbt = false; // a timebase master publishes bar, beat and tick, all of them usable
    // A master publishes, but a tempo that is no tempo or a position out of range: the grid in force
    // goes on as it was, and none is taken from these figures.
    bool badFigures = false;
    std::uint32_t frame = 0;
    double bpm = 0;
    // Beats from the song's start to the cycle's first frame, as the master's bar, beat and tick say.
    double beats = 0;
};

// The host time (monotonic nanoseconds) of the cycle's first frame and of the next cycle's first frame,
// as the server's clock estimates them; both 0 when unknown.
struct HostCycle {
    std::int64_t startNs = 0;
    std::int64_t endNs = 0;
};

struct MidiWriter {
    void* context = nullptr;
    void (*write)(void* context, std::uint32_t offset, std::uint8_t byte) = nullptr;
};

// The click and the MIDI clock of one JACK cycle, written at their exact frames. Real-time safe:
// process() neither allocates, locks nor calls the system, and its work is bounded whatever the figures:
// every loop stops after one pass per frame of the cycle, or maxClocksPerCycle clocks, at most, and a
// tempo beyond what a master may publish (see MasterFigures.h) is refused, which keeps the MIDI clock far
// below what MIDI carries.
//
// On the transport (following, a master publishing, rolling) every beat and every 24th of a beat
// falls on the first frame at or after the exact point of the master's fractional tempo, counted from
// the transport's position in each cycle, so a relocate puts the next click on the new position's
// grid. A stopped transport is silent and stops the MIDI clock; it starts again on the next beat
// once the transport rolls. While the transport waits to roll at a new position, nothing sounds and the
// clock pauses; it goes on at the new position's next clock.
//
// Otherwise it plays the owner's beats: each clock of the snapshot's timeline at the first frame whose
// host time is at or after the clock's, as the cycle's host times put it. Clocks are counted by their
// index from Start, never by where a cycle happens to begin, so a cycle that comes late (an xrun, this
// client held up, a correction of the server's clock estimate) sends every clock that has come due since
// the last one, at its first frame, and skips none; the count from Start to every beat stays 24 a beat.
// Only a client held up for longer than maxLateNs starts the clock afresh (MIDI Stop, then Start on the
// next beat), since clocks that late would tell a receiver nothing but a burst.
class BeatClock {
public:
    // The most clocks one cycle writes: 8192 frames at 999 bpm hold 65 at 48 kHz; clocks due beyond it go
    // out at the start of the next cycle.
    static constexpr int maxClocksPerCycle = 96;
    static constexpr std::int64_t maxLateNs = 1'000'000'000;

    // The click's voices as mono samples at the server's rate: the normal beat's, a bar's first beat's and
    // a step between beats'; set before the first cycle. A voice left empty plays the normal one.
    struct Voices {
        std::vector<float> normal, accent, sub;
    };
    void setClick(Voices voices);
    // The voices with each empty one filled with the normal one's samples, as setClick plays them.
    static Voices completed(Voices voices);
    // Other voices while running, for the real-time cycle: `voices` (completed) and the voices played
    // so far trade places, without allocating. A click sounding goes on with the new voice's samples
    // from where it is.
    void swapClick(Voices& voices) noexcept;
    void setClick(std::vector<float> normal) {
        setClick(Voices{.normal = std::move(normal), .accent = {}, .sub = {}});
    }

    void process(std::uint32_t frames, std::uint32_t rate, const TransportCycle& transport,
                 const tempo::BeatSnapshot& beat, float* audio, const MidiWriter& midi,
                 const HostCycle& host = {});

    bool midiRunning() const { return m_midiRunning; }
    // Clicks written since the start, for whoever wants to count beats.
    std::uint64_t clicksWritten() const { return m_clicks; }
    // The song's beats at the last cycle's first frame and their tempo, on the grid the click and the
    // clock played there from the transport; negative beats when the last cycle played none.
    double transportBeats() const { return m_cycleBeats; }
    double transportBpm() const { return m_anchorBpm; }

private:
    // `usable`: the cycle's figures may move the grid; otherwise the grid in force runs on.
    void transportCycle(std::uint32_t frames, std::uint32_t rate, const TransportCycle& transport,
                        bool usable, bool click, float* audio, const MidiWriter& midi);
    void timelineCycle(std::uint32_t frames, const HostCycle& host, const tempo::BeatSnapshot& beat,
                       bool click, float* audio, const MidiWriter& midi);
    // A new timeline: the old one's clocks due before it takes over are sent first, then the new one goes
    // on from the first of its clocks after the last one sent.
    void takeTimeline(const tempo::BeatTimeline& timeline, std::uint32_t frames, const HostCycle& host,
                      bool click, std::uint32_t& written, float* audio, const MidiWriter& midi);
    // Sends the clocks of the timeline in force due before `untilNs`, bounded by the cycle's share.
    void sendDue(std::int64_t untilNs, std::uint32_t frames, const HostCycle& host, bool click,
                 std::uint32_t& written, float* audio, const MidiWriter& midi);
    // The metronome stopped: nothing sounds, and the MIDI clock stops.
    void stopOwnBeats(const MidiWriter& midi);
    void finishCycle(std::uint32_t written, std::uint32_t frames, bool click, float* audio);
    // A beat's click starts at `offset`; what sounded before it is written up to there.
    void startClick(std::uint32_t& written, std::uint32_t offset, tempo::Voice voice, float* audio);
    // The voice of clock `clock` (24 a beat) counted from a bar line, and whether a step sounds there.
    tempo::Voice stepVoice(std::int64_t clock) const;
    int stepsPerBeat() const { return std::clamp(m_beat.meter.subdivision, 1, tempo::Meter::maxSubdivision); }
    // A MIDI clock at `offset`; a stopped clock starts (MIDI Start, then the clock) only where mayStart.
    void tick(std::uint32_t offset, bool mayStart, const MidiWriter& midi);
    void stopMidi(const MidiWriter& midi);
    void playClick(std::uint32_t from, std::uint32_t to, float* audio);

    Voices m_voices;
    const std::vector<float>* m_click = &m_voices.normal; // the sounding click's voice
    std::size_t m_clickAt = 0;  // next sample of a sounding click; at the end when none sounds
    tempo::BeatSnapshot m_beat; // the owner's last snapshot: its meter, bar lines, start and song
    bool m_midiRunning = false;
    std::uint64_t m_clicks = 0;

    // The transport grid: the last clock written, in transport frames, and where the transport was
    // expected next (a different frame is a relocate).
    bool m_haveLastTick = false;
    std::int64_t m_lastTickFrame = 0;
    std::int64_t m_expectedFrame = -1;
    // The grid in force: beats at a frame, at a tempo; and the master's last report.
    bool m_anchored = false;
    std::int64_t m_anchorFrame = 0;
    double m_anchorBeats = 0;
    double m_anchorBpm = 0;
    double m_cycleBeats = -1;
    bool m_haveReport = false;
    std::int64_t m_reportFrame = 0;
    std::uint32_t m_reportFrames = 0;
    double m_reportBeats = 0;

    // The owner's timeline in force, the index of its next clock (24 a beat, from its beat 0) and the
    // host time of the last clock sent.
    bool m_onTimeline = false;
    tempo::BeatTimeline m_timeline;
    std::int64_t m_nextStep = 1;
    std::int64_t m_lastSentNs = 0;
    int m_sentThisCycle = 0;
};

} // namespace pendrel::sync

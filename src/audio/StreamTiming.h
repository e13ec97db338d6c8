// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tempo/BeatTimeline.h"

#include <cstdint>
#include <optional>

namespace pendrel::audio {

// One answer of the sound server about the stream's timing, in the stream's frames and the monotonic
// clock's microseconds.
struct TimingReply {
    std::int64_t readFrame = 0;    // frames the server had read from the stream
    std::uint64_t sinkUs = 0;      // of which the sink still held this long, unheard
    std::uint64_t transportUs = 0; // what a write took to reach the server
    std::uint64_t stampUs = 0;     // when the server answered
    bool playing = false;          // the sink was taking the stream up
};

// The estimate of when a sample written to the stream is heard, and the beat grid's place on the stream
// that follows from it. It knows neither the sound library nor a thread; the engine hands it the server's
// replies and the time, and it answers in frames.
//
// Start lays the grid from an estimate (the stream is corked: its read position stands still, and the
// first frame written is heard once the uncork has reached the sink, as the last Start measured). Fresh
// timing then puts it right: a few answers a few milliseconds apart are taken, since a server that moves
// its read position once per processing cycle (pipewire-pulse) reports the listener ahead by up to a
// cycle, and of those the earliest origin is the truest. The grid is laid again when it is off by more
// than half a millisecond after a Start, or, after a stall, by more than a server that kept reading
// through it could jitter.
class StreamTiming {
public:
    // What the last few answers say about the grid.
    struct Realign {
        bool needMore = false; // ask again after sampleGapUs
        std::int64_t originFrame = 0;
        bool regrid = false; // lay the grid at originFrame
    };

    static constexpr std::uint64_t queueUs = 240'000;
    static constexpr std::uint64_t requestUs = 110'000;
    static constexpr std::uint64_t freshUs = 50'000;
    static constexpr std::uint64_t fadeUs = 3'000;
    static constexpr std::uint64_t pollUs = 5'000;
    static constexpr std::uint64_t sampleGapUs = 6'000;
    static constexpr std::uint64_t cycleSampleGapUs = 1'000;
    static constexpr int maxCycleSamples = 100;
    static constexpr int pollAttempts = 1000;
    // While the click plays, its timing is checked again this often: a slip inside the server's graph (a
    // change of its processing cycle, a cycle late under load) moves what is heard when without any
    // underrun to tell, and is mended from the next check.
    static constexpr std::uint64_t recheckUs = 250'000;
    // A steady check that finds the grid moved is confirmed by another this soon after, which must put it
    // within driftAgreeUs of the same place.
    static constexpr std::uint64_t confirmUs = 100'000;
    static constexpr std::uint64_t driftAgreeUs = 1'000;

    void setFormat(int sampleRate, std::uint64_t serverLeadUs);
    int sampleRate() const { return m_rate; }
    // A server that takes the stream a processing cycle at a time and answers with no delay of its own
    // (PipeWire's pulse layer): what it has read by a cycle's start plays in the graph two cycles after
    // that start, one for the cycle's own frames and one because the stream is handed over a cycle
    // ahead. The cycle is learned from the steps of the read position; the cycle's start is the answer
    // with the least time past its step, so answers are taken a millisecond apart over a whole cycle.
    void setCycleServer(bool on);
    bool cycleServer() const { return m_cycleServer; }
    std::int64_t cycleFrames() const { return m_cycleFrames; }
    // Every fresh answer, so the cycle can be learned from the read position's steps.
    void observe(const TimingReply& reply);
    // How long after an answer the next is asked for while the grid is checked.
    std::uint64_t sampleGap() const { return m_cycleServer ? cycleSampleGapUs : sampleGapUs; }

    std::int64_t usToFrames(std::int64_t us) const;
    // A stretch of host time in the stream's frames, to the nearest.
    std::int64_t nsToFrames(std::int64_t ns) const;
    std::int64_t queueFrames() const { return usToFrames(std::int64_t(queueUs)); }
    std::int64_t sinkFrames(const TimingReply* reply) const;
    // Written this far past the heard frame, a write is never late on arrival.
    std::int64_t leadFrames(const TimingReply* reply) const;
    // The frame the listener hears at nowUs. While the stream plays the listener has moved on in real
    // time since the server answered.
    std::optional<std::int64_t> heardFrame(const TimingReply* reply, std::uint64_t nowUs,
                                           bool uncorked) const;

    // Start: the stream is corked at `readFrame` and uncorked at nowUs, and the sink holds sinkUs not yet
    // heard. The first frame written is heard after the start latency the last Start measured, or after
    // what the sink holds when that is longer. Returns the stream frame of the timeline's beat 0.
    std::int64_t startAt(std::int64_t readFrame, std::uint64_t nowUs, std::uint64_t sinkUs,
                         const tempo::BeatTimeline& timeline);
    std::uint64_t startEstimateUs() const { return m_startEstimateUs; }
    // A sink that holds this much at Start rendered silence ahead while idle (a null sink renders up to
    // 2 s at a time when no stream asks it for less, and can take back no more than the latency asked
    // for since): nothing written now is heard before that has played.
    static bool sinkHoldsBack(std::uint64_t sinkUs);
    // When `frame` is heard: from the Start's estimate until fresh timing has been checked, then from
    // the heard frame.
    std::uint64_t dueOf(std::int64_t frame, const TimingReply* reply, std::uint64_t nowUs, bool uncorked,
                        bool checked) const;

    // Fresh timing arrives while the grid waits to be checked (after Start or a stall).
    void startSampling() {
        m_samples = 0;
        m_asked = 0;
        m_disagreements = 0;
    }
    // `checked`: the grid was checked since the Start (this is a check after a stall, or a steady one);
    // `drift`: a steady check while playing, which lays the grid again for a smaller move than a stall's.
    Realign realign(std::int64_t heard, std::uint64_t nowUs, const tempo::BeatTimeline& timeline,
                    std::int64_t gridOrigin, bool checked, bool gridStale, bool drift = false);
    std::uint64_t startLatencyUs() const { return m_startLatencyUs; }

    // The server asks for more every requestUs or so, and the engine's own refills reset that count:
    // no request for longer than the queue lasts means the server or the engine stood still.
    bool stalledAt(std::uint64_t nowUs) const;
    void refilled(std::uint64_t nowUs) { m_lastRefillUs = nowUs; }
    // A stall and the underrun it causes arrive as two reports; true for the first of them.
    bool newGlitch(std::uint64_t nowUs);
    // The last glitch lasted until nowUs (its stall's check came then): reports of it until shortly
    // after are the same glitch.
    void glitchLasts(std::uint64_t nowUs) {
        if (m_lastGlitchUs)
            m_lastGlitchUs = nowUs;
    }

    // The stream frame of the timeline's beat 0, given that `frame` is heard at nowUs.
    std::int64_t originFrame(std::int64_t frame, std::uint64_t nowUs,
                             const tempo::BeatTimeline& timeline) const {
        return originAt(frame, std::int64_t(nowUs) * 1000, timeline);
    }

private:
    std::int64_t originAt(std::int64_t frame, std::int64_t atNs, const tempo::BeatTimeline& timeline) const;

    int m_rate = 48000;
    std::uint64_t m_serverLeadUs = 0;
    std::uint64_t m_uncorkUs = 0;
    std::int64_t m_primedFrame = 0;
    static constexpr std::uint64_t defaultStartLatencyUs = 25'000;
    static constexpr std::uint64_t cycleStartLatencyUs = 40'000;
    std::uint64_t m_startLatencyUs = defaultStartLatencyUs;
    bool m_startMeasured = false;             // a Start's check has measured the start latency
    std::uint64_t m_startEstimateUs = 25'000; // this Start's: the uncork to the first frame heard
    // Frames the server still holds past the frame it reports read, unheard: two cycles on a cycle server.
    std::int64_t cycleHeldFrames() const { return m_cycleServer ? 2 * m_cycleFrames : 0; }

    bool m_cycleServer = false;
    std::int64_t m_cycleFrames = 0; // the server's processing cycle, learned from its read position
    std::int64_t m_lastRead = -1;   // the read position of the last answer observed
    std::int64_t m_lastStep = 0;    // and the step it made
    bool m_justStepped = false;     // the last answer found the read position one cycle on
    int m_asked = 0;                // answers taken while sampling on a cycle server
    int m_samples = 0;
    std::int64_t m_earliestOrigin = 0; // the earliest origin the answers taken gave
    std::int64_t m_latestOrigin = 0;   // and the latest
    int m_disagreements = 0;
    std::uint64_t m_lastRefillUs = 0;
    std::uint64_t m_lastGlitchUs = 0;
};

} // namespace pendrel::audio

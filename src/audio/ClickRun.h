// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/BeatScheduler.h"
#include "audio/StreamTiming.h"
#include "tempo/BeatTimeline.h"
#include "tempo/Meter.h"
#include "tempo/MonotonicClock.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace pendrel::audio {

// What the click's run needs of one playback stream and its server; PulseClick gives it over libpulse.
class ClickIo {
public:
    enum class Timer { Heard, Cork, Poll, Recheck };
    virtual std::uint64_t nowUs() const = 0;
    virtual bool streamReady() const = 0;
    // The server's last timing answer, when it has one that is not out of date.
    virtual std::optional<TimingReply> timing() const = 0;
    virtual void askTiming() = 0;
    virtual std::size_t writableBytes() const = 0;
    // Writes at an absolute stream frame.
    virtual void write(std::int64_t frame, const std::int16_t* samples, std::int64_t frames) = 0;
    virtual void cork(bool on) = 0;
    virtual void flush() = 0;
    // Asks the server to drop the silence an idle sink rendered ahead of the stream (see
    // StreamTiming::sinkHoldsBack); the answer comes to ClickRun::sinkLeadDropped.
    virtual void dropSinkLead() = 0;
    virtual void arm(Timer timer, std::uint64_t atUs) = 0;
    virtual void disarm(Timer timer) = 0;
    virtual void clickHeard(std::int64_t beat) = 0;

protected:
    ~ClickIo() = default;
};

// The metronome's clicks on one stream: the beat timeline laid onto the stream's frames, rendered and
// written ahead, and the heard clicks reported when they are due.
//
// One playback stream is kept corked while the click is silent. Start flushes it, lays the grid onto the
// stream's read position from the server's timing, writes and uncorks; the first fresh timing after
// that puts the grid right to the frame. Stop fades a sounding click out over a few milliseconds, then
// corks and flushes. Every write goes to an absolute stream position, so stream positions stay the
// listener's timeline. After a stall (an underrun the server reports, or the server's requests standing
// still) the run asks for fresh timing, lays the grid again from the timeline and rewrites from what the
// listener hears next: the beats inside the stall are dropped, the next one is on the grid, and no beat
// is reported twice.
class ClickRun {
public:
    explicit ClickRun(ClickIo& io);

    void setFormat(int sampleRate, int channels, std::uint64_t serverLeadUs);
    // The server takes the stream a processing cycle at a time (see StreamTiming::setCycleServer).
    void setCycleServer(bool on) { m_timing.setCycleServer(on); }
    // The server's graph may move what is heard when by itself (a change of its processing cycle, a cycle
    // late under load): the click's timing is then checked again at a steady pace while it plays.
    // PulseAudio keeps queued frames where it put them, and its answers on a busy machine would only
    // move the grid there and back.
    void setGraphMaySlip(bool on) { m_graphMaySlip = on; }
    // The click in the stream's format, for the next Start; its accent and step are made from it.
    void setClickFrames(std::vector<std::int16_t> frames);
    // All three voices in the stream's format: from the next rendered frame when playing, and for every
    // Start after.
    void setVoices(ClickVoices voices);

    // The commands take effect at the instant the listener is hearing.
    void setTimeline(const tempo::BeatTimeline& timeline);
    const tempo::BeatTimeline& timeline() const { return m_timeline; }
    // Bars, their voices and steps (see BeatScheduler::setPattern), on the timeline's host times: a bar
    // begins at barNs, and no step before startNs sounds (0: no bar line known, no start ahead).
    void setBars(const tempo::Meter& meter, std::int64_t barNs, std::int64_t startNs);
    void setSounding(bool on);
    void play();

    // The stream's life.
    void streamMade();
    void streamReady();
    void streamDropped();
    // The server's callbacks and the timers.
    void timingAnswered(bool success);
    void sinkLeadDropped();
    void writable(std::size_t bytes);
    void underflow();
    void timerFired(ClickIo::Timer timer);

    bool isUncorked() const { return !m_corked; }
    std::int64_t underruns() const { return m_underruns.load(); }
    std::int64_t droppedBeats() const { return m_droppedBeats.load(); }
    const StreamTiming& timing() const { return m_timing; }

private:
    // What the stream is doing: corked and empty; Start waiting for the read position; playing; fading
    // out after Stop until it is corked.
    enum class Run { Corked, Priming, Playing, Fading };
    struct PendingClick {
        std::int64_t frame;
        std::int64_t beat;
        std::uint64_t dueUs;
        std::uint64_t generation; // the timeline it was laid from
    };

    void setTimelineQuietly(const tempo::BeatTimeline& timeline);
    void layGrid(std::int64_t originFrame);
    std::optional<std::int64_t> heard() const;
    std::int64_t lead() const;
    std::uint64_t dueOf(std::int64_t frame) const;
    void ask();
    void prime();
    void primed();
    void realign();
    void startResync();
    void armRecheck(std::uint64_t afterUs);
    // The server or this thread stood still since the last refill: counted, and the grid checked afresh.
    bool stalled();
    void fadeAndCork();
    void corkNow();
    void cork(bool on);
    void countGlitch(std::uint64_t now);
    void fill(std::size_t bytes);
    void rewriteFrom(std::int64_t frame, bool keepUnheard = false);
    void renderAndWrite(std::int64_t frames);
    void scheduleClicks();
    void armHeard();
    void emitDueClicks();

    ClickIo& m_io;
    StreamTiming m_timing;
    int m_channels = 1;
    std::optional<ClickVoices> m_deviceVoices;
    tempo::BeatTimeline m_timeline = tempo::BeatTimeline::whole(120, tempo::monotonicNs());
    bool m_sounding = false;
    bool m_graphMaySlip = false;
    tempo::Meter m_meter{};
    std::int64_t m_barNs = 0;
    std::int64_t m_startNs = 0;

    Run m_run = Run::Corked;
    bool m_corked = true;
    std::optional<BeatScheduler> m_scheduler;
    bool m_checked = false;                  // fresh timing since the uncork has put the grid right
    bool m_gridStale = false;                // the timeline changed before that: lay the grid anew then
    bool m_resyncing = false;                // a stall was seen: writes wait for fresh timing
    bool m_rechecking = false;               // a steady check of the timing while playing is under way
    std::optional<std::int64_t> m_driftSeen; // where the last steady check put the grid, not yet confirmed
    // A stream lost while the click sounded comes back on a server whose start latency no Start has
    // measured: it stays silent until fresh timing has checked the grid, so its first click is not heard
    // off the grid.
    bool m_quietUntilChecked = false;
    bool m_leadDropAsked = false; // this Start asked the sink to drop its rendered-ahead silence
    int m_pollAttempts = 0;
    std::uint64_t m_askedUs = 0;
    std::uint64_t m_generation = 0;  // counts the timeline's changes
    std::int64_t m_lastReported = 0; // the last beat reported heard, of the current timeline
    std::vector<std::int16_t> m_buffer;
    std::vector<BeatScheduler::Click> m_taken;
    std::deque<PendingClick> m_pending;

    bool m_debug = false; // PENDREL_CLICK_DEBUG set: the stream's positions go to stderr

    std::atomic<std::int64_t> m_underruns{0};
    std::atomic<std::int64_t> m_droppedBeats{0};
};

} // namespace pendrel::audio

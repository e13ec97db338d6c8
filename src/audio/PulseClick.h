// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/BeatScheduler.h"
#include "audio/WavReader.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct pa_context;
struct pa_mainloop_api;
struct pa_server_info;
struct pa_sink_info;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;
struct timeval;

namespace pendrel::audio {

// The output format the click is played in: the default sink's own rate and channel count, 16-bit.
struct ClickFormat {
    int sampleRate = 0;
    int channels = 0;
};

// The click engine on the sound server, free of any window toolkit. A libpulse threaded main loop does
// the work; every public call comes from one owning thread and takes the loop's lock.
//
// The beat grid is arithmetic on the monotonic clock (origin and tempo), so it runs with no thread
// awake. One playback stream is made as soon as the server is reached and kept corked while the click
// is silent: a corked stream costs nothing, lets a suspending sink sleep, and plays within a few
// milliseconds when uncorked, where a stream made at Start would wait behind whatever an idle sink has
// rendered ahead. Start flushes it, lays the grid onto the stream's read position from the server's
// timing, writes and uncorks; the first fresh timing after that puts the grid right to the frame. Stop
// fades a sounding click out over a few milliseconds, then corks and flushes.
//
// Every write goes to an absolute stream position, so stream positions stay the listener's timeline.
// After a stall (an underrun the server reports, or the server's requests standing still) the engine
// asks for fresh timing, lays the grid again from its monotonic origin and rewrites from what the
// listener hears next: the beats inside the stall are dropped, the next one is on the grid.
class PulseClick {
public:
    struct Events {
        // All are called on the loop's thread with its lock held; they must only hand work on.
        std::function<void(std::int64_t beat)> clickHeard; // the click starts to be heard
        // connect() number `serial` has its answer
        std::function<void(std::uint64_t serial, bool ok, const std::string& error)> connected;
        std::function<void(const std::string& error)> lost; // a working connection broke
    };

    explicit PulseClick(Events events);
    ~PulseClick();
    PulseClick(const PulseClick&) = delete;
    PulseClick& operator=(const PulseClick&) = delete;

    // Starts connecting to the default server, dropping any earlier connection; the first call loads
    // libpulse (see PulseApi). The answer comes through Events::connected, and waitConnected() can
    // wait for it.
    // Returns the number its answer will carry.
    std::uint64_t connect();
    // Waits until the connection is up or has failed, at most timeoutMs; true when it is up.
    bool waitConnected(int timeoutMs, std::string* error);
    void disconnect();
    bool isConnected() const;
    ClickFormat format() const;

    void setClick(WavData sound);
    void setTempo(int bpm);
    // A new tempo whose grid runs from `originUs` on the monotonic clock, an instant just past (a tap):
    // the next beat falls one new beat after it.
    void setTempoAt(int bpm, std::uint64_t originUs);
    void restartBeat();
    void setSounding(bool on);
    void play();

    // Underruns the server reported and stalls seen between its requests (measured from the server's
    // last request or the engine's own last refill), one count per event.
    std::int64_t underruns() const { return m_underruns.load(); }
    std::int64_t droppedBeats() const { return m_droppedBeats.load(); }
    // Whether the stream is uncorked (playing, or fading out after a Stop).
    bool isStreaming() const;

private:
    enum class Link { Down, Connecting, Up };
    // What the stream is doing: corked and empty; Start waiting for the read position; playing;
    // fading out after Stop until it is corked.
    enum class Run { Corked, Priming, Playing, Fading };
    struct PendingClick {
        std::int64_t frame;
        std::int64_t beat;
        std::uint64_t dueUs; // monotonic time at which it is heard
    };
    class Lock;

    static void contextState(pa_context* c, void* self);
    static void serverInfo(pa_context* c, const pa_server_info* info, void* self);
    static void sinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self);
    static void streamState(pa_stream* s, void* self);
    static void streamWrite(pa_stream* s, std::size_t bytes, void* self);
    static void streamUnderflow(pa_stream* s, void* self);
    static void timingReady(pa_stream* s, int success, void* self);
    static void timerFired(pa_mainloop_api* api, pa_time_event* e, const timeval* tv, void* self);
    static void corkTimerFired(pa_mainloop_api* api, pa_time_event* e, const timeval* tv, void* self);
    static void pollTimerFired(pa_mainloop_api* api, pa_time_event* e, const timeval* tv, void* self);

    bool ensureLoop(std::string* why);
    void dropContext();
    void linkUp(int rate, int channels);
    void linkFailed(const std::string& why);
    void makeStream();
    void dropStream();
    void askTiming();
    void prime();
    void primed();
    void realign();
    void regridFrom(std::uint64_t originUs);
    void startResync();
    void fadeAndCork();
    void corkNow();
    void cork(bool on);
    void countGlitch(std::uint64_t now);
    void fill(std::size_t bytes);
    void rewriteFrom(std::int64_t frame);
    void renderAndWrite(std::int64_t frames);
    void scheduleClicks();
    void armTimer();
    void armOnce(pa_time_event*& event, std::uint64_t atUs,
                 void (*callback)(pa_mainloop_api*, pa_time_event*, const timeval*, void*));
    void disarm(pa_time_event* event);
    void emitDueClicks();
    std::optional<std::int64_t> heardFrame() const;
    std::int64_t sinkFrames() const;
    std::int64_t leadFrames() const;
    std::int64_t queueFrames() const;
    std::int64_t usToFrames(std::int64_t us) const;
    std::uint64_t dueOf(std::int64_t frame) const;

    Events m_events;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_time_event* m_timer = nullptr;     // the next click heard
    pa_time_event* m_corkTimer = nullptr; // the fade after Stop has been heard
    pa_time_event* m_pollTimer = nullptr; // asks again whether the uncorked stream plays
    bool m_loopRunning = false;
    std::thread m_realtimeRequest; // asks the desktop's broker for real-time scheduling, where needed
    std::uint64_t m_serial = 0;

    Link m_link = Link::Down;
    std::string m_error;
    ClickFormat m_format;
    std::uint64_t m_serverLeadUs = 0; // what this kind of server needs written further ahead

    WavData m_sound;
    std::vector<std::int16_t> m_deviceClick;
    ClickFormat m_deviceClickFormat;

    int m_bpm = 120;
    std::uint64_t m_originUs = 0; // monotonic instant of the grid's origin: beat n is n beats after it
    bool m_sounding = false;

    Run m_run = Run::Corked;
    bool m_corked = true;
    std::optional<BeatScheduler> m_scheduler;
    bool m_checked = false;   // fresh timing since the uncork has put the grid right
    bool m_gridStale = false; // tempo or origin changed before that: lay the grid anew then
    bool m_resyncing = false; // a stall was seen: writes wait for fresh timing
    int m_pollAttempts = 0;
    int m_samples = 0;                       // timing answers taken for the grid being laid
    std::int64_t m_sampledOrigin = 0;        // the earliest origin they gave
    std::uint64_t m_askedUs = 0;             // when timing was last asked for
    std::uint64_t m_lastRefillUs = 0;        // the server's last request or the engine's own last refill
    std::uint64_t m_lastGlitchUs = 0;        // when an underrun or stall was last counted
    std::uint64_t m_uncorkUs = 0;            // when Start uncorked the stream
    std::int64_t m_primedFrame = 0;          // the read position Start wrote from
    std::uint64_t m_startLatencyUs = 25'000; // uncork to first frame heard, as last measured
    std::vector<std::int16_t> m_buffer;
    std::vector<BeatScheduler::Click> m_taken;
    std::deque<PendingClick> m_pending;

    bool m_debug = false; // PENDREL_CLICK_DEBUG set: the stream's positions go to stderr

    std::atomic<std::int64_t> m_underruns{0};
    std::atomic<std::int64_t> m_droppedBeats{0};
};

} // namespace pendrel::audio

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
// The beat grid is arithmetic on the monotonic clock (origin and tempo), so it runs with no stream
// and no thread awake. A playback stream exists only while the click sounds: at Start it is created,
// its timing tells which stream frame the listener hears at which instant, and the grid is laid onto
// the stream from there. Every write goes to an absolute stream position, so stream positions stay
// the listener's timeline: after an underrun the server has moved on, the render position is moved
// to where the server is (the beats in between are dropped), and the clicks stay on their grid.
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
    void restartBeat();
    void setSounding(bool on);
    void play();

    // Underruns the server reported and stalls seen between its requests, one count per event.
    std::int64_t underruns() const { return m_underruns.load(); }
    std::int64_t droppedBeats() const { return m_droppedBeats.load(); }
    bool isStreaming() const;

private:
    enum class Link { Down, Connecting, Up };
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

    bool ensureLoop(std::string* why);
    void dropContext();
    void linkUp(int rate, int channels);
    void linkFailed(const std::string& why);
    void startStream();
    void stopStream();
    void beginOnTimeline();
    void resync();
    void countGlitch(std::uint64_t now);
    void fill(std::size_t bytes);
    void rewriteFromHeard();
    void scheduleClicks();
    void armTimer();
    void emitDueClicks();
    std::optional<std::int64_t> heardFrame() const;
    std::int64_t leadFrames() const;
    std::uint64_t dueOf(std::int64_t frame) const;

    Events m_events;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    pa_time_event* m_timer = nullptr;
    pa_time_event* m_beginPoll = nullptr;
    bool m_loopRunning = false;
    std::thread m_realtimeRequest; // asks the desktop's broker for real-time scheduling, where needed
    std::uint64_t m_serial = 0;

    Link m_link = Link::Down;
    std::string m_error;
    ClickFormat m_format;

    WavData m_sound;
    std::vector<std::int16_t> m_deviceClick;
    ClickFormat m_deviceClickFormat;

    int m_bpm = 120;
    std::uint64_t m_originUs = 0; // monotonic instant of the grid's origin: beat n is n beats after it
    bool m_sounding = false;
    bool m_playRequested = false;

    std::optional<BeatScheduler> m_scheduler;
    bool m_aligned = false; // the grid is laid onto the stream and writing has begun
    bool m_resyncing = false;
    int m_beginAttempts = 0;
    std::uint64_t m_lastRequestUs = 0; // when the server last asked for data
    std::uint64_t m_lastGlitchUs = 0;  // when an underrun or stall was last counted
    std::vector<std::int16_t> m_buffer;
    std::vector<BeatScheduler::Click> m_taken;
    std::deque<PendingClick> m_pending;

    bool m_debug = false; // PENDREL_CLICK_DEBUG set: the stream's positions go to stderr

    std::atomic<std::int64_t> m_underruns{0};
    std::atomic<std::int64_t> m_droppedBeats{0};
};

} // namespace pendrel::audio

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/ClickRun.h"
#include "audio/ClickVoices.h"
#include "audio/PulseLoop.h"
#include "audio/WavReader.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct pa_context;
struct pa_mainloop_api;
struct pa_server_info;
struct pa_sink_info;
struct pa_stream;
struct pa_time_event;
struct timeval;

namespace pendrel::audio {

// The output format the click is played in: the default sink's own rate and channel count, 16-bit.
struct ClickFormat {
    int sampleRate = 0;
    int channels = 0;
};

// The click engine on the sound server, free of any window toolkit: the connection to the server and the
// life of the one playback stream, over a libpulse threaded main loop. Every public call comes from one
// owning thread and takes the loop's lock. What is played on the stream, and when it is heard, is
// ClickRun's; the timeline it plays runs on the monotonic clock, so it runs with no thread awake.
class PulseClick final : private ClickIo {
public:
    struct Events {
        // All are called on the loop's thread with its lock held; they must only hand work on.
        std::function<void(std::int64_t beat)> clickHeard; // the click starts to be heard
        // connect() number `serial` has its answer
        std::function<void(std::uint64_t serial, bool ok, const std::string& error)> connected;
        std::function<void(const std::string& error)> lost; // a working connection broke
        // a Start moved the timeline (see ClickRun)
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

    // The sounds as read from their files, converted to the stream's format here: from the next
    // rendered frame when playing.
    void setSounds(ClickSounds sounds);
    // The beats to play: taken to be in force from the instant the listener is hearing.
    void setTimeline(const tempo::BeatTimeline& timeline);
    tempo::BeatTimeline timeline() const;
    void setBars(const tempo::Meter& meter, std::int64_t barNs, std::int64_t startNs);
    void setSounding(bool on);
    void play();

    // Underruns the server reported and stalls seen between its requests (measured from the server's
    // last request or the engine's own last refill), one count per event.
    std::int64_t underruns() const { return m_run.underruns(); }
    std::int64_t droppedBeats() const { return m_run.droppedBeats(); }
    // Whether the stream is uncorked (playing, or fading out after a Stop).
    bool isStreaming() const;

private:
    enum class Connection { Down, Connecting, Up };
    using Lock = PulseLoop::Lock;

    static void contextState(pa_context* c, void* self);
    static void serverInfo(pa_context* c, const pa_server_info* info, void* self);
    static void sinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self);
    static void streamState(pa_stream* s, void* self);
    static void streamWrite(pa_stream* s, std::size_t bytes, void* self);
    static void streamUnderflow(pa_stream* s, void* self);
    static void timingReady(pa_stream* s, int success, void* self);
    static void sinkResumed(pa_context* c, int success, void* self);
    static void timerFired(pa_mainloop_api* api, pa_time_event* e, const timeval* tv, void* self);

    void dropContext();
    void connectionUp(int rate, int channels);
    void connectionFailed(const std::string& why);
    void makeStream();
    void dropStream();

    // ClickIo
    std::uint64_t nowUs() const override;
    bool streamReady() const override;
    std::optional<TimingReply> timing() const override;
    void askTiming() override;
    std::size_t writableBytes() const override;
    void write(std::int64_t frame, const std::int16_t* samples, std::int64_t frames) override;
    void cork(bool on) override;
    void flush() override;
    void dropSinkLead() override;
    void arm(Timer timer, std::uint64_t atUs) override;
    void disarm(Timer timer) override;
    void clickHeard(std::int64_t beat) override;

    Events m_events;
    PulseLoop m_loop; // destroyed last: its thread stops before anything it calls back goes
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    // The next click heard; the fade after Stop has been heard; asks again whether the stream plays.
    std::array<pa_time_event*, 4> m_timers{};
    std::uint64_t m_serial = 0;

    Connection m_connection = Connection::Down;
    std::string m_error;
    ClickFormat m_format;
    std::uint64_t m_serverLeadUs = 0; // what this kind of server needs written further ahead

    ClickSounds m_sounds;
    ClickFormat m_deviceClickFormat;
    ClickRun m_run{*this};
};

} // namespace pendrel::audio

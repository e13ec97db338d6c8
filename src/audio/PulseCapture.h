// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/PulseLoop.h"
#include "audio/SampleRing.h"
#include "tempo/TripleBuffer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct pa_context;
struct pa_source_info;
struct pa_stream;

namespace pendrel::audio {

// A source the sound server can record: a microphone or line input, or a sink's monitor (what the sink
// plays).
struct CaptureSource {
    std::string name;        // the server's name for it, to record from
    std::string description; // as a desktop's mixer shows it
    bool monitor = false;
};

// When a sample the ring holds was heard: the server's latest word on it, for the reader to place what it
// hears on the clock.
struct CaptureTiming {
    bool known = false;
    // The sample spoken of, counted as the ring took them since the recording began (what the server
    // lost, or what found the ring full, is not counted).
    std::int64_t ringSample = 0;
    // When it was heard, on the wall clock the server stamps its answers with: for a sink's monitor,
    // when the sink plays it; for an input, when it reached the input.
    std::int64_t heardWallUs = 0;
};

// Listening to the sound server, free of any window toolkit: one record stream, mono floats at
// `sampleRate`, over a libpulse threaded main loop of its own (the same run-time loaded libpulse as the
// click's). The stream's read callback copies what the server hands over into a SampleRing and does
// nothing else; a reader thread takes the samples from there. Nothing is written anywhere, and the
// stream exists only between start() and stop().
//
// Every public call comes from one owning thread and takes the loop's lock.
class PulseCapture {
public:
    // The server mixes and resamples to this; the tempo needs no more.
    static constexpr int sampleRate = 44100;
    // What the default output plays: the server resolves it to the default sink's monitor.
    static constexpr const char* defaultMonitor = "@DEFAULT_MONITOR@";

    struct Events {
        // All are called on the loop's thread with its lock held; they must only hand work on.
        // start() number `serial` has its answer: recording, or why not.
        std::function<void(std::uint64_t serial, bool ok, const std::string& error)> started;
        // The recording of start() number `serial`, which had started, broke (the server or the source
        // went away).
        std::function<void(std::uint64_t serial, const std::string& error)> lost;
        // The answer to listSources().
        std::function<void(const std::vector<CaptureSource>& sources)> sources;
    };

    PulseCapture(SampleRing& ring, Events events);
    ~PulseCapture();
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    // Starts recording `source` (a CaptureSource's name, or defaultMonitor) into the ring, dropping any
    // earlier recording. The first call loads libpulse. Returns the number Events::started will carry.
    std::uint64_t start(const std::string& source);
    // Ends the recording; once this returns, the ring is no longer written.
    void stop();
    // Asks the server for its sources; the answer comes through Events::sources.
    void listSources();
    // The latest timing of the recording (none until the server has given one); read by one reader
    // thread, never under the loop's lock.
    CaptureTiming timing() { return m_timing.read(); }

private:
    using Lock = PulseLoop::Lock;
    enum class Connection { Down, Connecting, Up };

    static void contextState(pa_context* c, void* self);
    static void streamState(pa_stream* s, void* self);
    static void streamRead(pa_stream* s, std::size_t bytes, void* self);
    void handOnTiming(pa_stream* s);
    static void sourceListed(pa_context* c, const pa_source_info* info, int eol, void* self);

    // Makes the connection to the server if there is none; with the loop's lock held.
    bool connectContext(std::string* why);
    void contextUp();
    void makeStream();
    void dropStream();
    void dropContext();
    void failed(const std::string& why);

    SampleRing& m_ring;
    Events m_events;
    PulseLoop m_loop{"pendrel-listen"}; // destroyed last: its thread stops before anything it calls back goes
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    Connection m_connection = Connection::Down;
    std::string m_source;     // what to record, while recording is wanted
    bool m_recording = false; // between start() and stop()
    bool m_announced = false; // this start's answer was given
    bool m_listAsked = false; // a list of sources is awaited
    std::uint64_t m_serial = 0;
    std::vector<CaptureSource> m_listed; // the list being gathered
    // The loop thread's count of the samples the stream handed over and of those the ring took, and the
    // stamp of the last timing handed on.
    std::int64_t m_streamSamples = 0;
    std::int64_t m_ringSamples = 0;
    std::int64_t m_timingStampUs = 0;
    tempo::TripleBuffer<CaptureTiming> m_timing;
};

} // namespace pendrel::audio

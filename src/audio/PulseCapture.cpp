// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/PulseCapture.h"

#include "audio/PulseApi.h"

namespace pendrel::audio {

namespace {

// Only reached once the loop is running, which loaded the library.
const PulseApi& pulse() {
    return *PulseApi::load(nullptr);
}

// The server hands the samples over in pieces of about this length: often enough that the reader
// never waits long, seldom enough that the loop's thread is woken no more than 50 times a second.
constexpr std::uint64_t fragmentUs = 20'000;
// The most pieces one read callback takes; whatever is left waits for the next call.
constexpr int maxPiecesPerCall = 64;

} // namespace

PulseCapture::PulseCapture(SampleRing& ring, Events events) : m_ring(ring), m_events(std::move(events)) {}

PulseCapture::~PulseCapture() {
    if (!m_loop.exists())
        return;
    Lock lock(m_loop);
    dropStream();
    dropContext();
}

std::uint64_t PulseCapture::start(const std::string& source) {
    std::string why;
    const bool running = m_loop.ensureRunning(&why);
    // Under the lock from here on: whatever the server answers comes after the recording is wanted.
    Lock lock(m_loop);
    dropStream();
    ++m_serial;
    m_source = source;
    m_recording = true;
    m_announced = false;
    if (!running || !connectContext(&why))
        failed(why);
    else if (m_connection == Connection::Up)
        makeStream();
    // Connecting: the stream is made once the context is up.
    return m_serial;
}

void PulseCapture::stop() {
    if (!m_loop.exists())
        return;
    Lock lock(m_loop);
    m_recording = false;
    dropStream();
}

void PulseCapture::listSources() {
    std::string why;
    const bool running = m_loop.ensureRunning(&why);
    Lock lock(m_loop);
    if (!running || !connectContext(&why)) {
        if (m_events.sources)
            m_events.sources({});
        return;
    }
    m_listAsked = true;
    if (m_connection == Connection::Up)
        contextUp();
}

bool PulseCapture::connectContext(std::string* why) {
    if (m_context)
        return true;
    pa_proplist* props = pulse().pa_proplist_new();
    pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Pendrel");
    pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "pendrel");
    m_context = pulse().pa_context_new_with_proplist(m_loop.api(), "Pendrel", props);
    pulse().pa_proplist_free(props);
    if (!m_context) {
        *why = "the sound library could not make a connection";
        return false;
    }
    m_connection = Connection::Connecting;
    pulse().pa_context_set_state_callback(m_context, &PulseCapture::contextState, this);
    // No autospawn: a missing server is reported, not started behind the user's back.
    if (pulse().pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        *why = pulse().pa_strerror(pulse().pa_context_errno(m_context));
        dropContext();
        return false;
    }
    return true;
}

void PulseCapture::contextState(pa_context* c, void* self) {
    auto* me = static_cast<PulseCapture*>(self);
    if (c != me->m_context)
        return;
    switch (pulse().pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        me->m_connection = Connection::Up;
        me->contextUp();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
        const std::string why = pulse().pa_strerror(pulse().pa_context_errno(c));
        me->dropStream();
        me->dropContext();
        me->failed(why);
        if (me->m_listAsked) {
            me->m_listAsked = false;
            if (me->m_events.sources)
                me->m_events.sources({});
        }
        break;
    }
    default:
        break;
    }
}

void PulseCapture::contextUp() {
    if (m_recording && !m_stream)
        makeStream();
    if (m_listAsked) {
        m_listAsked = false;
        m_listed.clear();
        pulse().pa_operation_unref(
            pulse().pa_context_get_source_info_list(m_context, &PulseCapture::sourceListed, this));
    }
}

void PulseCapture::sourceListed(pa_context* c, const pa_source_info* info, int eol, void* self) {
    auto* me = static_cast<PulseCapture*>(self);
    if (c != me->m_context)
        return;
    if (info && eol == 0) {
        me->m_listed.push_back({.name = info->name ? info->name : "",
                                .description = info->description ? info->description : "",
                                .monitor = info->monitor_of_sink != PA_INVALID_INDEX});
        return;
    }
    if (me->m_events.sources)
        me->m_events.sources(me->m_listed);
    me->m_listed.clear();
}

void PulseCapture::makeStream() {
    if (m_stream || !m_context || m_connection != Connection::Up)
        return;
    // One channel of floats: the server mixes the source's channels down and resamples, so the read
    // callback only copies.
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, std::uint32_t(sampleRate), 1};
    pa_channel_map map;
    pulse().pa_channel_map_init_extend(&map, 1, PA_CHANNEL_MAP_DEFAULT);
    pa_proplist* props = pulse().pa_proplist_new();
    pulse().pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "production");
    pulse().pa_proplist_sets(props, PA_PROP_MEDIA_NAME, "Listening for the tempo");
    m_stream =
        pulse().pa_stream_new_with_proplist(m_context, "Listening for the tempo", &format, &map, props);
    pulse().pa_proplist_free(props);
    if (!m_stream) {
        failed(pulse().pa_strerror(pulse().pa_context_errno(m_context)));
        return;
    }
    pulse().pa_stream_set_state_callback(m_stream, &PulseCapture::streamState, this);
    pulse().pa_stream_set_read_callback(m_stream, &PulseCapture::streamRead, this);
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(-1);
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(pulse().pa_usec_to_bytes(fragmentUs, &format));
    // The library asks for the stream's timing now and then by itself, so the read callback only reads
    // the latest answer.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    m_streamSamples = 0;
    m_ringSamples = 0;
    m_timingStampUs = 0;
    m_timing.write(CaptureTiming{});
    if (pulse().pa_stream_connect_record(m_stream, m_source.c_str(), &attr, flags) < 0)
        failed(pulse().pa_strerror(pulse().pa_context_errno(m_context)));
}

void PulseCapture::dropStream() {
    if (!m_stream)
        return;
    pulse().pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pulse().pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pulse().pa_stream_disconnect(m_stream);
    pulse().pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulseCapture::dropContext() {
    if (!m_context)
        return;
    pulse().pa_context_set_state_callback(m_context, nullptr, nullptr);
    pulse().pa_context_disconnect(m_context);
    pulse().pa_context_unref(m_context);
    m_context = nullptr;
    m_connection = Connection::Down;
}

void PulseCapture::failed(const std::string& why) {
    dropStream();
    if (!m_recording)
        return;
    m_recording = false;
    if (!m_announced) {
        m_announced = true;
        if (m_events.started)
            m_events.started(m_serial, false, why);
    } else if (m_events.lost) {
        m_events.lost(m_serial, why);
    }
}

void PulseCapture::streamState(pa_stream* s, void* self) {
    auto* me = static_cast<PulseCapture*>(self);
    if (s != me->m_stream)
        return;
    switch (pulse().pa_stream_get_state(s)) {
    case PA_STREAM_READY:
        if (!me->m_announced) {
            me->m_announced = true;
            if (me->m_events.started)
                me->m_events.started(me->m_serial, true, {});
        }
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // A source that does not exist fails here, as does one unplugged while recording.
        me->failed(pulse().pa_strerror(pulse().pa_context_errno(me->m_context)));
        break;
    default:
        break;
    }
}

void PulseCapture::streamRead(pa_stream* s, std::size_t, void* self) {
    // The server's real-time side: the pieces are copied into the ring and dropped, nothing more. A
    // piece that is no whole number of samples has its last bytes left out; a hole (data lost in the
    // server) is skipped.
    auto* me = static_cast<PulseCapture*>(self);
    if (s != me->m_stream)
        return;
    for (int piece = 0; piece < maxPiecesPerCall; ++piece) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pulse().pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
            break;
        const auto samples = std::int64_t(bytes / sizeof(float));
        me->m_streamSamples += samples;
        if (data)
            me->m_ringSamples += std::int64_t(me->m_ring.push(data, std::size_t(samples)));
        pulse().pa_stream_drop(s);
    }
    me->handOnTiming(s);
}

void PulseCapture::handOnTiming(pa_stream* s) {
    // The library's copy of the server's last answer: reading it asks nothing of the server.
    const pa_timing_info* t = pulse().pa_stream_get_timing_info(s);
    if (!t)
        return;
    const std::int64_t stampUs = std::int64_t(t->timestamp.tv_sec) * 1'000'000 + t->timestamp.tv_usec;
    if (stampUs == m_timingStampUs || t->write_index < 0)
        return;
    m_timingStampUs = stampUs;
    // The server had written write_index bytes into the stream when it answered; the newest of them was
    // heard source + transport - sink before the stamp (a monitor's sink plays a sample sink_usec after
    // its monitor records it, so that term makes the time when it is heard, later).
    const std::int64_t written = t->write_index / std::int64_t(sizeof(float));
    const std::int64_t lost = m_streamSamples - m_ringSamples;
    m_timing.write({.known = true,
                    .ringSample = written - 1 - lost,
                    .heardWallUs = stampUs - std::int64_t(t->source_usec) - std::int64_t(t->transport_usec) +
                                   std::int64_t(t->sink_usec)});
}

} // namespace pendrel::audio

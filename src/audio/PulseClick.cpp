// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/PulseClick.h"

#include "audio/PulseApi.h"
#include "tempo/MonotonicClock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <time.h>

namespace pendrel::audio {

namespace {
// pipewire-pulse hands the graph a quantum (up to 2048 frames) at a time, so what it has taken from
// the stream may lie that far past the read position it reports: writes go that much further ahead.
constexpr std::uint64_t pipewireLeadUs = 45'000;

// The beat's clock, in the microseconds the server's timing and timers use.
std::uint64_t monotonicUs() {
    return std::uint64_t(tempo::monotonicNs() / 1000);
}

// The wall clock, which the server's timing replies are stamped with.
std::int64_t wallUs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000 + std::int64_t(ts.tv_nsec) / 1000;
}

// Only reached once connect() has loaded the library.
const PulseApi& pulse() {
    return *PulseApi::load(nullptr);
}

} // namespace

PulseClick::PulseClick(Events events) : m_events(std::move(events)) {}

PulseClick::~PulseClick() {
    if (!m_loop.exists())
        return;
    Lock lock(m_loop);
    disconnect();
    for (pa_time_event*& event : m_timers)
        if (event) {
            m_loop.api()->time_free(event);
            event = nullptr;
        }
}

std::uint64_t PulseClick::connect() {
    std::string why;
    const bool ready = m_loop.ensureRunning(&why);
    Lock lock(m_loop);
    disconnect();
    ++m_serial;
    if (!ready) {
        m_connection = Connection::Connecting;
        connectionFailed(why);
        return m_serial;
    }
    pa_proplist* props = pulse().pa_proplist_new();
    pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Pendrel");
    pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "pendrel");
    m_context = pulse().pa_context_new_with_proplist(m_loop.api(), "Pendrel", props);
    pulse().pa_proplist_free(props);
    m_connection = Connection::Connecting;
    m_error.clear();
    if (!m_context) {
        connectionFailed("the sound library could not make a connection");
        return m_serial;
    }
    pulse().pa_context_set_state_callback(m_context, &PulseClick::contextState, this);
    // No autospawn: a missing server is reported, not started behind the user's back.
    if (pulse().pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        connectionFailed(pulse().pa_strerror(pulse().pa_context_errno(m_context)));
    return m_serial;
}

bool PulseClick::waitConnected(int timeoutMs, std::string* error) {
    if (!m_loop.isRunning()) {
        if (error)
            *error = m_error;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        {
            Lock lock(m_loop);
            if (m_connection != Connection::Connecting) {
                if (error)
                    *error = m_error;
                return m_connection == Connection::Up;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                connectionFailed("the sound server did not answer within " +
                                 std::to_string(timeoutMs / 1000) + " s");
                if (error)
                    *error = m_error;
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PulseClick::disconnect() {
    if (!m_loop.exists())
        return;
    Lock lock(m_loop);
    dropStream();
    dropContext();
    m_connection = Connection::Down;
}

void PulseClick::dropContext() {
    if (!m_context)
        return;
    pulse().pa_context_set_state_callback(m_context, nullptr, nullptr);
    pulse().pa_context_disconnect(m_context);
    pulse().pa_context_unref(m_context);
    m_context = nullptr;
}

bool PulseClick::isConnected() const {
    Lock lock(m_loop);
    return m_connection == Connection::Up;
}

ClickFormat PulseClick::format() const {
    Lock lock(m_loop);
    return m_format;
}

bool PulseClick::isStreaming() const {
    Lock lock(m_loop);
    return m_stream && m_run.isUncorked();
}

void PulseClick::contextState(pa_context* c, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (c != me->m_context)
        return;
    switch (pulse().pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        pulse().pa_operation_unref(pulse().pa_context_get_server_info(c, &PulseClick::serverInfo, me));
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        me->connectionFailed(pulse().pa_strerror(pulse().pa_context_errno(c)));
        break;
    default:
        break;
    }
}

void PulseClick::serverInfo(pa_context* c, const pa_server_info* info, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (c != me->m_context || me->m_connection != Connection::Connecting)
        return;
    if (!info) {
        me->connectionFailed("the sound server did not describe itself");
        return;
    }
    // The stream takes the default sink's own rate and channel count, so the server does not resample.
    me->m_format = {int(info->sample_spec.rate), int(info->sample_spec.channels)};
    me->m_serverLeadUs = info->server_name && std::strstr(info->server_name, "PipeWire") ? pipewireLeadUs : 0;
    if (info->default_sink_name)
        pulse().pa_operation_unref(
            pulse().pa_context_get_sink_info_by_name(c, info->default_sink_name, &PulseClick::sinkInfo, me));
    else
        me->connectionUp(me->m_format.sampleRate, me->m_format.channels);
}

void PulseClick::sinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (c != me->m_context || me->m_connection != Connection::Connecting)
        return;
    if (info && eol == 0)
        me->connectionUp(int(info->sample_spec.rate), int(info->sample_spec.channels));
    else // no such sink after all: the server's default format
        me->connectionUp(me->m_format.sampleRate, me->m_format.channels);
}

void PulseClick::connectionUp(int rate, int channels) {
    m_format = {std::clamp(rate, 1, 1'000'000), std::clamp(channels, 1, int(PA_CHANNELS_MAX))};
    m_connection = Connection::Up;
    m_error.clear();
    m_run.setFormat(m_format.sampleRate, m_format.channels, m_serverLeadUs);
    m_run.setCycleServer(m_serverLeadUs > 0);
    m_run.setGraphMaySlip(m_serverLeadUs > 0);
    if (m_events.connected)
        m_events.connected(m_serial, true, {});
    makeStream();
}

void PulseClick::connectionFailed(const std::string& why) {
    const Connection was = m_connection;
    dropStream();
    dropContext();
    m_connection = Connection::Down;
    m_error = why;
    if (was == Connection::Connecting && m_events.connected)
        m_events.connected(m_serial, false, why);
    else if (was == Connection::Up && m_events.lost)
        m_events.lost(why);
}

void PulseClick::setSounds(ClickSounds sounds) {
    // Converted outside the loop's lock, which the server's requests for more wait on.
    ClickFormat f;
    {
        Lock lock(m_loop);
        f = m_deviceClickFormat;
    }
    std::optional<ClickVoices> voices;
    if (f.sampleRate > 0)
        voices = ClickVoices::fromSounds(sounds, f.sampleRate, f.channels);
    Lock lock(m_loop);
    m_sounds = std::move(sounds);
    if (voices && m_deviceClickFormat.sampleRate == f.sampleRate &&
        m_deviceClickFormat.channels == f.channels)
        m_run.setVoices(std::move(*voices));
    else if (m_deviceClickFormat.sampleRate > 0)
        m_run.setVoices(
            ClickVoices::fromSounds(m_sounds, m_deviceClickFormat.sampleRate, m_deviceClickFormat.channels));
}

void PulseClick::setTimeline(const tempo::BeatTimeline& timeline) {
    Lock lock(m_loop);
    m_run.setTimeline(timeline);
}

tempo::BeatTimeline PulseClick::timeline() const {
    Lock lock(m_loop);
    return m_run.timeline();
}

void PulseClick::setBars(const tempo::Meter& meter, std::int64_t barNs, std::int64_t startNs) {
    Lock lock(m_loop);
    m_run.setBars(meter, barNs, startNs);
}

void PulseClick::setSounding(bool on) {
    Lock lock(m_loop);
    m_run.setSounding(on);
}

void PulseClick::play() {
    Lock lock(m_loop);
    m_run.play();
}

void PulseClick::makeStream() {
    if (m_stream || m_connection != Connection::Up || !m_context)
        return;
    const ClickFormat f = m_format;
    if (m_deviceClickFormat.sampleRate != f.sampleRate || m_deviceClickFormat.channels != f.channels) {
        m_run.setVoices(ClickVoices::fromSounds(m_sounds, f.sampleRate, f.channels));
        m_deviceClickFormat = f;
    }
    pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, std::uint32_t(f.sampleRate), std::uint8_t(f.channels)};
    pa_channel_map map;
    pulse().pa_channel_map_init_extend(&map, sampleFormat.channels, PA_CHANNEL_MAP_DEFAULT);
    // A desktop's mixer shows the click as Pendrel's (the context's name and icon) and as an event's
    // sound: its level is set there.
    pa_proplist* props = pulse().pa_proplist_new();
    pulse().pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
    pulse().pa_proplist_sets(props, PA_PROP_MEDIA_NAME, "Metronome click");
    m_stream = pulse().pa_stream_new_with_proplist(m_context, "Metronome click", &sampleFormat, &map, props);
    pulse().pa_proplist_free(props);
    if (!m_stream) {
        connectionFailed(pulse().pa_strerror(pulse().pa_context_errno(m_context)));
        return;
    }
    pulse().pa_stream_set_state_callback(m_stream, &PulseClick::streamState, this);
    pulse().pa_stream_set_write_callback(m_stream, &PulseClick::streamWrite, this);
    pulse().pa_stream_set_underflow_callback(m_stream, &PulseClick::streamUnderflow, this);
    // The stream buffer rides out a stall of the feeding thread of well over 100 ms: the server asks for
    // more in steps of minreq, so between 130 and 240 ms are always queued, and never more than that
    // beyond what the server reads. Stop and tempo changes rewrite what is queued, so the depth costs no
    // reaction time.
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(pulse().pa_usec_to_bytes(StreamTiming::queueUs, &sampleFormat));
    attr.minreq = std::uint32_t(pulse().pa_usec_to_bytes(StreamTiming::requestUs, &sampleFormat));
    // No pre-buffering: the stream never pauses on an underrun, so stream positions keep pace with
    // the listener's time through it.
    attr.prebuf = 0;
    attr.fragsize = std::uint32_t(-1);
    // Corked from the start, and no timing updates of libpulse's own: nothing wakes while silent.
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_START_UNMUTED);
    m_run.streamMade();
    if (pulse().pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
        connectionFailed(pulse().pa_strerror(pulse().pa_context_errno(m_context)));
}

void PulseClick::dropStream() {
    if (!m_stream)
        return;
    pulse().pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pulse().pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pulse().pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
    if (pulse().pa_stream_get_state(m_stream) == PA_STREAM_READY)
        pulse().pa_operation_unref(pulse().pa_stream_flush(m_stream, nullptr, nullptr));
    pulse().pa_stream_disconnect(m_stream);
    pulse().pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_run.streamDropped();
}

void PulseClick::streamState(pa_stream* s, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (s != me->m_stream)
        return;
    switch (pulse().pa_stream_get_state(s)) {
    case PA_STREAM_READY:
        me->m_run.streamReady();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // The sink went away under the stream, or the server: either way, start again from a new connection.
        me->connectionFailed(pulse().pa_strerror(pulse().pa_context_errno(me->m_context)));
        break;
    default:
        break;
    }
}

void PulseClick::streamWrite(pa_stream* s, std::size_t bytes, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (s == me->m_stream)
        me->m_run.writable(bytes);
}

void PulseClick::streamUnderflow(pa_stream* s, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (s == me->m_stream)
        me->m_run.underflow();
}

void PulseClick::timingReady(pa_stream* s, int success, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (s == me->m_stream)
        me->m_run.timingAnswered(success != 0);
}

void PulseClick::timerFired(pa_mainloop_api* api, pa_time_event* e, const timeval*, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    api->time_restart(e, nullptr);
    for (std::size_t i = 0; i < me->m_timers.size(); ++i)
        if (me->m_timers[i] == e)
            me->m_run.timerFired(Timer(i));
}

std::uint64_t PulseClick::nowUs() const {
    return monotonicUs();
}

bool PulseClick::streamReady() const {
    return m_stream && pulse().pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

std::optional<TimingReply> PulseClick::timing() const {
    const pa_timing_info* t = m_stream ? pulse().pa_stream_get_timing_info(m_stream) : nullptr;
    if (!t || t->read_index_corrupt)
        return std::nullopt;
    // The server stamps its answer with the wall clock; the engine counts on the monotonic one.
    const std::int64_t stamped = std::int64_t(t->timestamp.tv_sec) * 1'000'000 + t->timestamp.tv_usec;
    const std::int64_t age = std::max<std::int64_t>(0, wallUs() - stamped);
    return TimingReply{.readFrame = t->read_index / (2 * m_format.channels),
                       .sinkUs = t->sink_usec,
                       .transportUs = t->transport_usec,
                       .stampUs = std::uint64_t(std::max<std::int64_t>(0, std::int64_t(monotonicUs()) - age)),
                       .playing = t->playing != 0};
}

void PulseClick::askTiming() {
    if (m_stream)
        pulse().pa_operation_unref(
            pulse().pa_stream_update_timing_info(m_stream, &PulseClick::timingReady, this));
}

std::size_t PulseClick::writableBytes() const {
    if (!m_stream)
        return 0;
    const std::size_t n = pulse().pa_stream_writable_size(m_stream);
    return n == std::size_t(-1) ? 0 : n;
}

void PulseClick::write(std::int64_t frame, const std::int16_t* samples, std::int64_t frames) {
    if (!m_stream)
        return;
    const std::int64_t frameBytes = 2 * m_format.channels;
    pulse().pa_stream_write(m_stream, samples, std::size_t(frames * frameBytes), nullptr, frame * frameBytes,
                            PA_SEEK_ABSOLUTE);
}

void PulseClick::cork(bool on) {
    if (m_stream)
        pulse().pa_operation_unref(pulse().pa_stream_cork(m_stream, on ? 1 : 0, nullptr, nullptr));
}

void PulseClick::flush() {
    if (m_stream)
        pulse().pa_operation_unref(pulse().pa_stream_flush(m_stream, nullptr, nullptr));
}

void PulseClick::dropSinkLead() {
    const std::uint32_t sink = m_stream ? pulse().pa_stream_get_device_index(m_stream) : PA_INVALID_INDEX;
    if (!m_context || sink == PA_INVALID_INDEX) {
        m_run.sinkLeadDropped();
        return;
    }
    // A sink that resumes from suspend starts its clock afresh, without what it rendered before. It
    // only holds such a lead while no other stream plays on it, so no one else hears the pause.
    pulse().pa_operation_unref(
        pulse().pa_context_suspend_sink_by_index(m_context, sink, 1, nullptr, nullptr));
    pulse().pa_operation_unref(
        pulse().pa_context_suspend_sink_by_index(m_context, sink, 0, &PulseClick::sinkResumed, this));
}

void PulseClick::sinkResumed(pa_context* c, int, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (c == me->m_context)
        me->m_run.sinkLeadDropped();
}

void PulseClick::arm(Timer timer, std::uint64_t atUs) {
    if (!m_context)
        return;
    pa_time_event*& event = m_timers[std::size_t(timer)];
    if (event)
        pulse().pa_context_rttime_restart(m_context, event, atUs);
    else
        event = pulse().pa_context_rttime_new(m_context, atUs, &PulseClick::timerFired, this);
}

void PulseClick::disarm(Timer timer) {
    if (pa_time_event* event = m_timers[std::size_t(timer)])
        m_loop.api()->time_restart(event, nullptr);
}

void PulseClick::clickHeard(std::int64_t beat) {
    if (m_events.clickHeard)
        m_events.clickHeard(beat);
}

} // namespace pendrel::audio

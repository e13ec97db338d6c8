// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/PulseClick.h"

#include "audio/PulseApi.h"
#include "audio/Realtime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace pendrel::audio {

namespace {
// The stream buffer rides out a stall of the feeding thread of well over 100 ms: the server asks for
// more in steps of minreq, so between 130 and 240 ms are always queued. Stop and tempo changes drop
// what is queued, so the depth costs no reaction time. The server keeps tlength - 2 * minreq = 20 ms
// in the sink itself: that is all that can still sound after a Stop.
constexpr std::uint64_t queueUs = 240'000;
constexpr std::uint64_t requestUs = 110'000;
// Requests further apart than this mean a stall somewhere (they normally come every requestUs).
constexpr std::uint64_t stallUs = requestUs + 90'000;
// Written this far ahead of the frame the server reads next, so a write is never late on arrival.
constexpr std::uint64_t safetyUs = 8'000;

// The monotonic clock, in the microseconds the server's timing and timers use.
std::uint64_t nowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1'000'000 + std::uint64_t(ts.tv_nsec) / 1000;
}

// Only reached once connect() has loaded the library.
const PulseApi& pulse() {
    return *PulseApi::load(nullptr);
}

std::size_t writable(pa_stream* s) {
    const std::size_t n = pulse().pa_stream_writable_size(s);
    return n == std::size_t(-1) ? 0 : n;
}

// The loop thread asks for real-time scheduling; a desktop that grants it gets steadier clicks under
// load, one that does not changes nothing. Where the user may not take it directly (no real-time
// limit), the desktop's broker is asked on a thread of its own, so the loop never waits on the bus.
constexpr int realtimePriority = 5;
bool takeRealtime() {
    sched_param param{};
    param.sched_priority = realtimePriority;
    return pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}
} // namespace

class PulseClick::Lock {
public:
    // Before the first connect() there is no loop and no other thread: nothing to lock.
    explicit Lock(pa_threaded_mainloop* loop) : m_loop(loop) {
        if (m_loop)
            pulse().pa_threaded_mainloop_lock(m_loop);
    }
    ~Lock() {
        if (m_loop)
            pulse().pa_threaded_mainloop_unlock(m_loop);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

PulseClick::PulseClick(Events events)
    : m_events(std::move(events)), m_originUs(nowUs()),
      m_debug(std::getenv("PENDREL_CLICK_DEBUG") != nullptr) {}

PulseClick::~PulseClick() {
    if (!m_loop)
        return;
    {
        Lock lock(m_loop);
        disconnect();
        pa_mainloop_api* api = pulse().pa_threaded_mainloop_get_api(m_loop);
        for (pa_time_event** event : {&m_timer, &m_beginPoll})
            if (*event) {
                api->time_free(*event);
                *event = nullptr;
            }
    }
    if (m_loopRunning)
        pulse().pa_threaded_mainloop_stop(m_loop);
    pulse().pa_threaded_mainloop_free(m_loop);
    // The loop has stopped, so nothing starts a request any more; one in flight ends within its timeout.
    if (m_realtimeRequest.joinable())
        m_realtimeRequest.join();
}

bool PulseClick::ensureLoop(std::string* why) {
    if (m_loopRunning)
        return true;
    if (!m_loop) {
        if (!PulseApi::load(why))
            return false;
        m_loop = pulse().pa_threaded_mainloop_new();
        if (!m_loop) {
            *why = "the sound library could not make its main loop";
            return false;
        }
    }
    pulse().pa_threaded_mainloop_set_name(m_loop, "pendrel-click");
    m_loopRunning = pulse().pa_threaded_mainloop_start(m_loop) == 0;
    if (m_loopRunning) {
        Lock lock(m_loop);
        pulse().pa_threaded_mainloop_get_api(m_loop)->defer_new(
            pulse().pa_threaded_mainloop_get_api(m_loop),
            [](pa_mainloop_api* api, pa_defer_event* e, void* self) {
                auto* click = static_cast<PulseClick*>(self);
                if (!takeRealtime() && !click->m_realtimeRequest.joinable()) {
                    const pid_t tid = pid_t(syscall(SYS_gettid));
                    click->m_realtimeRequest =
                        std::thread([tid] { askRealtimeBroker(tid, realtimePriority); });
                }
                api->defer_free(e);
            },
            this);
    } else {
        *why = "the sound library could not start its thread";
    }
    return m_loopRunning;
}

std::uint64_t PulseClick::connect() {
    std::string why;
    const bool ready = ensureLoop(&why);
    Lock lock(m_loop);
    disconnect();
    ++m_serial;
    if (!ready) {
        m_link = Link::Connecting;
        linkFailed(why);
        return m_serial;
    }
    pa_proplist* props = pulse().pa_proplist_new();
    pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Pendrel");
    pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "pendrel");
    m_context =
        pulse().pa_context_new_with_proplist(pulse().pa_threaded_mainloop_get_api(m_loop), "Pendrel", props);
    pulse().pa_proplist_free(props);
    m_link = Link::Connecting;
    m_error.clear();
    if (!m_context) {
        linkFailed("the sound library could not make a connection");
        return m_serial;
    }
    pulse().pa_context_set_state_callback(m_context, &PulseClick::contextState, this);
    // No autospawn: a missing server is reported, not started behind the user's back.
    if (pulse().pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        linkFailed(pulse().pa_strerror(pulse().pa_context_errno(m_context)));
    return m_serial;
}

bool PulseClick::waitConnected(int timeoutMs, std::string* error) {
    if (!m_loopRunning) {
        if (error)
            *error = m_error;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        {
            Lock lock(m_loop);
            if (m_link != Link::Connecting) {
                if (error)
                    *error = m_error;
                return m_link == Link::Up;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                linkFailed("the sound server did not answer within " + std::to_string(timeoutMs / 1000) +
                           " s");
                if (error)
                    *error = m_error;
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PulseClick::disconnect() {
    if (!m_loop)
        return;
    Lock lock(m_loop);
    stopStream();
    dropContext();
    m_link = Link::Down;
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
    return m_link == Link::Up;
}

ClickFormat PulseClick::format() const {
    Lock lock(m_loop);
    return m_format;
}

bool PulseClick::isStreaming() const {
    Lock lock(m_loop);
    return m_stream != nullptr;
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
        me->linkFailed(pulse().pa_strerror(pulse().pa_context_errno(c)));
        break;
    default:
        break;
    }
}

void PulseClick::serverInfo(pa_context* c, const pa_server_info* info, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (c != me->m_context || me->m_link != Link::Connecting)
        return;
    if (!info) {
        me->linkFailed("the sound server did not describe itself");
        return;
    }
    // The stream takes the default sink's own rate and channel count, so the server does not resample.
    me->m_format = {int(info->sample_spec.rate), int(info->sample_spec.channels)};
    if (info->default_sink_name)
        pulse().pa_operation_unref(
            pulse().pa_context_get_sink_info_by_name(c, info->default_sink_name, &PulseClick::sinkInfo, me));
    else
        me->linkUp(me->m_format.sampleRate, me->m_format.channels);
}

void PulseClick::sinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (c != me->m_context || me->m_link != Link::Connecting)
        return;
    if (info && eol == 0)
        me->linkUp(int(info->sample_spec.rate), int(info->sample_spec.channels));
    else // no such sink after all: the server's default format
        me->linkUp(me->m_format.sampleRate, me->m_format.channels);
}

void PulseClick::linkUp(int rate, int channels) {
    m_format = {std::clamp(rate, 1, 1'000'000), std::clamp(channels, 1, int(PA_CHANNELS_MAX))};
    m_link = Link::Up;
    m_error.clear();
    if (m_events.connected)
        m_events.connected(m_serial, true, {});
    if (m_sounding)
        startStream();
}

void PulseClick::linkFailed(const std::string& why) {
    const Link was = m_link;
    stopStream();
    dropContext();
    m_link = Link::Down;
    m_error = why;
    if (was == Link::Connecting && m_events.connected)
        m_events.connected(m_serial, false, why);
    else if (was == Link::Up && m_events.lost)
        m_events.lost(why);
}

void PulseClick::setClick(WavData sound) {
    Lock lock(m_loop);
    m_sound = std::move(sound);
    m_deviceClick.clear();
    m_deviceClickFormat = {};
}

void PulseClick::setTempo(int bpm) {
    if (bpm <= 0)
        return;
    Lock lock(m_loop);
    m_bpm = bpm;
    restartBeat();
}

void PulseClick::restartBeat() {
    Lock lock(m_loop);
    // The command takes effect at the instant the listener is hearing, on the stream as on the clock.
    const std::uint64_t now = nowUs();
    if (m_stream && m_aligned) {
        if (const auto heard = heardFrame()) {
            m_scheduler->setTempo(m_bpm, 1, *heard);
            m_originUs = now;
            rewriteFromHeard();
            return;
        }
    }
    m_originUs = now;
}

void PulseClick::setSounding(bool on) {
    Lock lock(m_loop);
    if (on == m_sounding)
        return;
    m_sounding = on;
    if (on && m_link == Link::Up)
        startStream();
    else if (!on)
        stopStream();
}

void PulseClick::play() {
    Lock lock(m_loop);
    if (!m_stream || !m_aligned)
        return;
    m_scheduler->play();
    rewriteFromHeard();
}

void PulseClick::startStream() {
    if (m_stream || m_link != Link::Up || !m_context)
        return;
    const ClickFormat f = m_format;
    if (m_deviceClickFormat.sampleRate != f.sampleRate || m_deviceClickFormat.channels != f.channels) {
        m_deviceClick = convertFrames(m_sound, f.sampleRate, f.channels);
        m_deviceClickFormat = f;
    }
    pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, std::uint32_t(f.sampleRate), std::uint8_t(f.channels)};
    pa_channel_map map;
    pulse().pa_channel_map_init_extend(&map, sampleFormat.channels, PA_CHANNEL_MAP_DEFAULT);
    m_stream = pulse().pa_stream_new(m_context, "Metronome click", &sampleFormat, &map);
    if (!m_stream) {
        linkFailed(pulse().pa_strerror(pulse().pa_context_errno(m_context)));
        return;
    }
    pulse().pa_stream_set_state_callback(m_stream, &PulseClick::streamState, this);
    pulse().pa_stream_set_write_callback(m_stream, &PulseClick::streamWrite, this);
    pulse().pa_stream_set_underflow_callback(m_stream, &PulseClick::streamUnderflow, this);
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(pulse().pa_usec_to_bytes(queueUs, &sampleFormat));
    attr.minreq = std::uint32_t(pulse().pa_usec_to_bytes(requestUs, &sampleFormat));
    // No pre-buffering: the stream never pauses on an underrun, so stream positions keep pace with
    // the listener's time through it.
    attr.prebuf = 0;
    attr.fragsize = std::uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                         PA_STREAM_START_UNMUTED);
    m_aligned = false;
    m_resyncing = false;
    m_beginAttempts = 0;
    m_lastRequestUs = 0;
    m_scheduler.reset();
    if (pulse().pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
        linkFailed(pulse().pa_strerror(pulse().pa_context_errno(m_context)));
}

void PulseClick::stopStream() {
    if (!m_stream)
        return;
    emitDueClicks();
    pulse().pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pulse().pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pulse().pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
    // Whatever is queued and not yet heard is dropped: nothing sounds after Stop but the few
    // milliseconds the sink itself holds.
    if (pulse().pa_stream_get_state(m_stream) == PA_STREAM_READY)
        pulse().pa_operation_unref(pulse().pa_stream_flush(m_stream, nullptr, nullptr));
    pulse().pa_stream_disconnect(m_stream);
    pulse().pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_scheduler.reset();
    m_aligned = false;
    m_resyncing = false;
    m_pending.clear();
    armTimer();
    if (m_beginPoll)
        pulse().pa_threaded_mainloop_get_api(m_loop)->time_restart(m_beginPoll, nullptr);
}

void PulseClick::streamState(pa_stream* s, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (s != me->m_stream)
        return;
    switch (pulse().pa_stream_get_state(s)) {
    case PA_STREAM_READY: {
        // A little silence at the server's read position sets the stream's clock going.
        const std::size_t bytes = pulse().pa_usec_to_bytes(50'000, pulse().pa_stream_get_sample_spec(s));
        me->m_buffer.assign(bytes / 2, 0);
        pulse().pa_stream_write(s, me->m_buffer.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE_ON_READ);
        pulse().pa_operation_unref(pulse().pa_stream_update_timing_info(s, &PulseClick::timingReady, me));
        break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // The sink went away under the stream, or the server: either way, start again from a new connection.
        me->linkFailed(pulse().pa_strerror(pulse().pa_context_errno(me->m_context)));
        break;
    default:
        break;
    }
}

void PulseClick::timingReady(pa_stream* s, int success, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (s != me->m_stream)
        return;
    if (!success) {
        pulse().pa_operation_unref(pulse().pa_stream_update_timing_info(s, &PulseClick::timingReady, me));
        return;
    }
    if (!me->m_aligned)
        me->beginOnTimeline();
    else if (me->m_resyncing)
        me->resync();
}

std::optional<std::int64_t> PulseClick::heardFrame() const {
    pa_usec_t usec = 0;
    if (!m_stream || pulse().pa_stream_get_time(m_stream, &usec) < 0)
        return std::nullopt;
    return std::int64_t(usec) * m_format.sampleRate / 1'000'000;
}

std::int64_t PulseClick::leadFrames() const {
    std::uint64_t us = safetyUs;
    if (const pa_timing_info* t = m_stream ? pulse().pa_stream_get_timing_info(m_stream) : nullptr)
        us += t->sink_usec + t->transport_usec;
    return std::int64_t(us) * m_format.sampleRate / 1'000'000;
}

std::uint64_t PulseClick::dueOf(std::int64_t frame) const {
    const std::uint64_t now = nowUs();
    const auto heard = heardFrame();
    if (!heard || frame <= *heard)
        return now;
    return now + std::uint64_t((frame - *heard) * 1'000'000 / m_format.sampleRate);
}

void PulseClick::beginOnTimeline() {
    // Until the server reports the stream playing, its clock stands still: the grid is laid on only
    // once it runs.
    const pa_timing_info* timing = pulse().pa_stream_get_timing_info(m_stream);
    if (timing && !timing->playing && ++m_beginAttempts < 600) {
        // Asked again shortly: a sink that was idle may hold a long stretch rendered before it plays us.
        if (m_beginPoll)
            pulse().pa_context_rttime_restart(m_context, m_beginPoll, nowUs() + 5'000);
        else
            m_beginPoll = pulse().pa_context_rttime_new(
                m_context, nowUs() + 5'000,
                [](pa_mainloop_api* a, pa_time_event* e, const timeval*, void* self) {
                    auto* me = static_cast<PulseClick*>(self);
                    a->time_restart(e, nullptr);
                    if (me->m_stream)
                        pulse().pa_operation_unref(
                            pulse().pa_stream_update_timing_info(me->m_stream, &PulseClick::timingReady, me));
                },
                this);
        return;
    }
    const auto heard = heardFrame();
    if (!heard) {
        pulse().pa_operation_unref(
            pulse().pa_stream_update_timing_info(m_stream, &PulseClick::timingReady, this));
        return;
    }
    // The stream frame heard now is `heard`; the grid's origin lies (now - origin) before it.
    const double sinceOriginUs = double(std::int64_t(nowUs() - m_originUs));
    const auto originFrame = *heard - std::llround(sinceOriginUs * m_format.sampleRate / 1e6);
    if (m_debug) {
        const pa_timing_info* t = pulse().pa_stream_get_timing_info(m_stream);
        std::fprintf(stderr,
                     "begin heard=%lld lead=%lld playing=%d read=%lld write=%lld sink=%llu transport=%llu "
                     "origin=%lld\n",
                     (long long)*heard, (long long)leadFrames(), t ? t->playing : -1,
                     t ? (long long)t->read_index : -1, t ? (long long)t->write_index : -1,
                     t ? (unsigned long long)t->sink_usec : 0ULL,
                     t ? (unsigned long long)t->transport_usec : 0ULL, (long long)originFrame);
    }
    m_scheduler.emplace(m_format.sampleRate, m_format.channels, m_deviceClick);
    m_scheduler->seek(*heard + leadFrames());
    m_scheduler->setTempo(m_bpm, 1, originFrame);
    m_scheduler->setSounding(true);
    m_aligned = true;
    fill(std::max(writable(m_stream),
                  pulse().pa_usec_to_bytes(queueUs, pulse().pa_stream_get_sample_spec(m_stream))));
}

void PulseClick::streamWrite(pa_stream* s, std::size_t bytes, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (s != me->m_stream)
        return;
    // The server asks for more every requestUs or so. A much longer silence means the server or this
    // thread stood still: a stall, counted even where the queue rode it out or the server caught up
    // before it could report an underrun.
    const std::uint64_t now = nowUs();
    if (me->m_aligned && me->m_lastRequestUs && now - me->m_lastRequestUs > stallUs)
        me->countGlitch(now);
    me->m_lastRequestUs = now;
    me->fill(bytes);
}

void PulseClick::countGlitch(std::uint64_t now) {
    // A stall and the underrun it causes arrive as two reports; they are one event for the listener.
    if (now - m_lastGlitchUs > 500'000 || !m_lastGlitchUs)
        ++m_underruns;
    m_lastGlitchUs = now;
}

void PulseClick::streamUnderflow(pa_stream* s, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    // Before the grid is laid on, only the start-up silence ran out: nothing the listener misses.
    if (s != me->m_stream || !me->m_aligned)
        return;
    me->countGlitch(nowUs());
    if (!me->m_resyncing) {
        // Hold the writes until fresh timing says where the server is now.
        me->m_resyncing = true;
        pulse().pa_operation_unref(pulse().pa_stream_update_timing_info(s, &PulseClick::timingReady, me));
    }
}

void PulseClick::resync() {
    const auto heard = heardFrame();
    if (!heard) {
        pulse().pa_operation_unref(
            pulse().pa_stream_update_timing_info(m_stream, &PulseClick::timingReady, this));
        return;
    }
    const std::int64_t target = *heard + leadFrames();
    if (m_scheduler->position() < target)
        m_droppedBeats += m_scheduler->seek(target);
    m_resyncing = false;
    fill(writable(m_stream));
}

void PulseClick::rewriteFromHeard() {
    const auto heard = heardFrame();
    if (!heard)
        return;
    std::uint64_t sinkUs = 0;
    if (const pa_timing_info* t = pulse().pa_stream_get_timing_info(m_stream))
        sinkUs = t->sink_usec;
    const std::int64_t reading = *heard + std::int64_t(sinkUs) * m_format.sampleRate / 1'000'000;
    const std::int64_t target = *heard + leadFrames();
    // Drop what is queued and render it afresh on the new grid.
    pulse().pa_operation_unref(pulse().pa_stream_flush(m_stream, nullptr, nullptr));
    m_scheduler->seek(target);
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [reading](const PendingClick& c) { return c.frame >= reading; }),
                    m_pending.end());
    fill(pulse().pa_usec_to_bytes(queueUs, pulse().pa_stream_get_sample_spec(m_stream)));
    armTimer();
}

void PulseClick::fill(std::size_t bytes) {
    if (!m_stream || !m_aligned || m_resyncing)
        return;
    const std::size_t frameBytes = std::size_t(2 * m_format.channels);
    const std::size_t limit =
        pulse().pa_usec_to_bytes(2 * queueUs, pulse().pa_stream_get_sample_spec(m_stream));
    const auto frames = std::int64_t(std::min(bytes, limit) / frameBytes);
    if (frames <= 0)
        return;
    // A request can come before the server's word of an underrun: if the server has already read past
    // the render position, what would be written there is lost; move on to where it is instead.
    if (const auto heard = heardFrame()) {
        std::uint64_t sinkUs = 0;
        if (const pa_timing_info* t = pulse().pa_stream_get_timing_info(m_stream))
            sinkUs = t->sink_usec;
        if (m_scheduler->position() < *heard + std::int64_t(sinkUs) * m_format.sampleRate / 1'000'000)
            m_droppedBeats += m_scheduler->seek(*heard + leadFrames());
    }
    if (m_debug) {
        const auto heard = heardFrame();
        std::fprintf(stderr, "fill at=%lld frames=%lld heard=%lld\n", (long long)m_scheduler->position(),
                     (long long)frames, heard ? (long long)*heard : -1LL);
    }
    m_buffer.resize(std::size_t(frames * m_format.channels));
    const std::int64_t at = m_scheduler->position();
    m_scheduler->render(m_buffer.data(), frames);
    pulse().pa_stream_write(m_stream, m_buffer.data(), std::size_t(frames) * frameBytes, nullptr,
                            at * std::int64_t(frameBytes), PA_SEEK_ABSOLUTE);
    scheduleClicks();
}

void PulseClick::scheduleClicks() {
    m_scheduler->takeClicks(m_taken);
    for (const auto& click : m_taken)
        m_pending.push_back({click.frame, click.beat, dueOf(click.frame)});
    m_taken.clear();
    armTimer();
}

void PulseClick::armTimer() {
    pa_mainloop_api* api = pulse().pa_threaded_mainloop_get_api(m_loop);
    if (m_pending.empty()) {
        if (m_timer)
            api->time_restart(m_timer, nullptr);
        return;
    }
    if (!m_context)
        return;
    if (m_timer)
        pulse().pa_context_rttime_restart(m_context, m_timer, m_pending.front().dueUs);
    else
        m_timer =
            pulse().pa_context_rttime_new(m_context, m_pending.front().dueUs, &PulseClick::timerFired, this);
}

void PulseClick::timerFired(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    me->emitDueClicks();
    me->armTimer();
}

void PulseClick::emitDueClicks() {
    const std::uint64_t now = nowUs() + 500;
    while (!m_pending.empty() && m_pending.front().dueUs <= now) {
        if (m_events.clickHeard)
            m_events.clickHeard(m_pending.front().beat);
        m_pending.pop_front();
    }
}

} // namespace pendrel::audio

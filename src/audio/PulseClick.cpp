// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/PulseClick.h"

#include "audio/PulseApi.h"
#include "audio/Realtime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace pendrel::audio {

namespace {
// The stream buffer rides out a stall of the feeding thread of well over 100 ms: the server asks for
// more in steps of minreq, so between 130 and 240 ms are always queued, and never more than that beyond
// what the server reads. Stop and tempo changes rewrite what is queued, so the depth costs no reaction
// time.
constexpr std::uint64_t queueUs = 240'000;
constexpr std::uint64_t requestUs = 110'000;
// No request for longer than the whole queue, counted from the server's last request or the engine's
// own last refill, means the queue ran dry: a stall somewhere.
constexpr std::uint64_t stallUs = queueUs + 10'000;
// Written this far ahead of the frame the server reads next, so a write is never late on arrival.
constexpr std::uint64_t safetyUs = 8'000;
// The time a write takes to reach the server, as the lead counts it: a reply that sat in a frozen
// server says seconds, and the lead must not grow by that.
constexpr std::uint64_t transportCapUs = 20'000;
// A timing reply that took longer than this to come spanned a stall: it is asked for again.
constexpr std::uint64_t freshUs = 50'000;
// A Stop lets a sounding click die away over this long instead of cutting it.
constexpr std::uint64_t fadeUs = 3'000;
// At Start the grid is laid from an estimate; the first fresh timing that puts it this far off lays
// it again.
constexpr std::uint64_t startRegridUs = 500;
// After a stall only a larger move lays it again: a server that kept reading through the stall has
// the grid where it was (its timing jitters by less), one whose read position stood still moved it by
// the stall's length.
constexpr std::uint64_t stallRegridUs = 15'000;
// pipewire-pulse hands the graph a quantum (up to 2048 frames) at a time, so what it has taken from
// the stream may lie that far past the read position it reports: writes go that much further ahead.
constexpr std::uint64_t pipewireLeadUs = 45'000;
// After Start, how often and how long to ask whether the uncorked stream plays yet.
// A sink that had rendered far ahead before the stream was made (an idle null sink holds up to 2 s)
// takes that long to play it the first time.
constexpr std::uint64_t pollUs = 5'000;
// The grid is laid from this many timing answers this far apart.
constexpr int alignSamples = 3;
constexpr std::uint64_t sampleGapUs = 6'000;
constexpr int pollAttempts = 1000;
// What the next Start expects between uncork and the first frame heard, at most: a first Start that
// waited for a sink's old lead says nothing about the next one.
constexpr std::uint64_t startLatencyCapUs = 60'000;

// The monotonic clock, in the microseconds the server's timing and timers use.
std::uint64_t nowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1'000'000 + std::uint64_t(ts.tv_nsec) / 1000;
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
        for (pa_time_event** event : {&m_timer, &m_corkTimer, &m_pollTimer})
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
    dropStream();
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
    return m_stream && !m_corked;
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
    me->m_serverLeadUs = info->server_name && std::strstr(info->server_name, "PipeWire") ? pipewireLeadUs : 0;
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
    makeStream();
}

void PulseClick::linkFailed(const std::string& why) {
    const Link was = m_link;
    dropStream();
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

void PulseClick::setTempoAt(int bpm, std::uint64_t originUs) {
    if (bpm <= 0)
        return;
    Lock lock(m_loop);
    m_bpm = bpm;
    regridFrom(std::min(originUs, nowUs()));
}

void PulseClick::restartBeat() {
    Lock lock(m_loop);
    // The command takes effect at the instant the listener is hearing, on the stream as on the clock.
    regridFrom(nowUs());
}

void PulseClick::regridFrom(std::uint64_t originUs) {
    m_originUs = originUs;
    if (m_run != Run::Playing)
        return; // Start lays the grid from the origin and tempo as they are then
    if (!m_checked || m_resyncing) {
        m_gridStale = true; // the fresh timing on its way lays it
        return;
    }
    if (const auto heard = heardFrame()) {
        // The listener hears `heard` now; an origin in the past lies that much earlier on the stream.
        const std::int64_t sinceUs = std::int64_t(nowUs() - originUs);
        m_scheduler->setTempo(m_bpm, 1, *heard - usToFrames(sinceUs));
        rewriteFrom(*heard + leadFrames());
    }
}

void PulseClick::setSounding(bool on) {
    Lock lock(m_loop);
    if (on == m_sounding)
        return;
    m_sounding = on;
    if (on) {
        if (m_run == Run::Fading) {
            // Started again before the fade was over: the stream still plays; go on from what is heard.
            disarm(m_corkTimer);
            m_run = Run::Playing;
            m_scheduler->setSounding(true);
            if (const auto heard = heardFrame())
                rewriteFrom(*heard + leadFrames());
        } else if (m_run == Run::Corked) {
            prime();
        }
        return;
    }
    if (m_run == Run::Priming)
        m_run = Run::Corked; // nothing was written or uncorked yet
    else if (m_run == Run::Playing)
        fadeAndCork();
}

void PulseClick::play() {
    Lock lock(m_loop);
    if (m_run != Run::Playing || !m_checked || m_resyncing)
        return;
    if (const auto heard = heardFrame()) {
        m_scheduler->play();
        rewriteFrom(*heard + leadFrames());
    }
}

void PulseClick::makeStream() {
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
    // Corked from the start, and no timing updates of libpulse's own: nothing wakes while silent.
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_START_UNMUTED);
    m_run = Run::Corked;
    m_corked = true;
    m_checked = false;
    m_resyncing = false;
    m_scheduler.reset();
    if (pulse().pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
        linkFailed(pulse().pa_strerror(pulse().pa_context_errno(m_context)));
}

void PulseClick::dropStream() {
    if (!m_stream)
        return;
    emitDueClicks();
    pulse().pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pulse().pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pulse().pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
    if (pulse().pa_stream_get_state(m_stream) == PA_STREAM_READY)
        pulse().pa_operation_unref(pulse().pa_stream_flush(m_stream, nullptr, nullptr));
    pulse().pa_stream_disconnect(m_stream);
    pulse().pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_scheduler.reset();
    m_run = Run::Corked;
    m_corked = true;
    m_checked = false;
    m_resyncing = false;
    m_pending.clear();
    armTimer();
    disarm(m_corkTimer);
    disarm(m_pollTimer);
}

void PulseClick::streamState(pa_stream* s, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (s != me->m_stream)
        return;
    switch (pulse().pa_stream_get_state(s)) {
    case PA_STREAM_READY:
        if (me->m_sounding)
            me->prime();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // The sink went away under the stream, or the server: either way, start again from a new connection.
        me->linkFailed(pulse().pa_strerror(pulse().pa_context_errno(me->m_context)));
        break;
    default:
        break;
    }
}

void PulseClick::askTiming() {
    m_askedUs = nowUs();
    pulse().pa_operation_unref(
        pulse().pa_stream_update_timing_info(m_stream, &PulseClick::timingReady, this));
}

void PulseClick::cork(bool on) {
    m_corked = on;
    pulse().pa_operation_unref(pulse().pa_stream_cork(m_stream, on ? 1 : 0, nullptr, nullptr));
}

void PulseClick::prime() {
    if (!m_stream || pulse().pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return; // the stream's READY comes back here
    // Whatever an earlier run left is dropped; the stream stays corked until the grid is written.
    if (!m_corked)
        cork(true);
    pulse().pa_operation_unref(pulse().pa_stream_flush(m_stream, nullptr, nullptr));
    m_run = Run::Priming;
    askTiming();
}

void PulseClick::timingReady(pa_stream* s, int success, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (s != me->m_stream)
        return;
    const bool waiting =
        me->m_run == Run::Priming || (me->m_run == Run::Playing && (!me->m_checked || me->m_resyncing));
    if (!waiting)
        return;
    // A reply that sat in a stalled server or loop describes a moment long gone: only a fresh one is
    // used.
    if (!success || nowUs() - me->m_askedUs > freshUs) {
        me->askTiming();
        return;
    }
    if (me->m_run == Run::Priming)
        me->primed();
    else
        me->realign();
}

std::int64_t PulseClick::usToFrames(std::int64_t us) const {
    return us * m_format.sampleRate / 1'000'000;
}

std::int64_t PulseClick::sinkFrames() const {
    const pa_timing_info* t = m_stream ? pulse().pa_stream_get_timing_info(m_stream) : nullptr;
    return t ? usToFrames(std::int64_t(t->sink_usec)) : 0;
}

std::optional<std::int64_t> PulseClick::heardFrame() const {
    // The server's last word: it had read up to read_index at the wall-clock instant it answered, and
    // the sink held sink_usec of that not yet heard. Since then the listener has moved on in real time,
    // while the stream plays.
    const pa_timing_info* t = m_stream ? pulse().pa_stream_get_timing_info(m_stream) : nullptr;
    if (!t || t->read_index_corrupt)
        return std::nullopt;
    const std::int64_t frameBytes = 2 * m_format.channels;
    std::int64_t heard = t->read_index / frameBytes - usToFrames(std::int64_t(t->sink_usec));
    if (t->playing && !m_corked) {
        const std::int64_t stamped = std::int64_t(t->timestamp.tv_sec) * 1'000'000 + t->timestamp.tv_usec;
        heard += usToFrames(std::max<std::int64_t>(0, wallUs() - stamped));
    }
    return heard;
}

std::int64_t PulseClick::leadFrames() const {
    std::uint64_t us = safetyUs + m_serverLeadUs;
    if (const pa_timing_info* t = m_stream ? pulse().pa_stream_get_timing_info(m_stream) : nullptr)
        us += t->sink_usec + std::min<std::uint64_t>(t->transport_usec, transportCapUs);
    return usToFrames(std::int64_t(us));
}

std::int64_t PulseClick::queueFrames() const {
    return usToFrames(std::int64_t(queueUs));
}

std::uint64_t PulseClick::dueOf(std::int64_t frame) const {
    const std::uint64_t now = nowUs();
    if (m_run == Run::Playing && !m_checked) {
        // Before fresh timing, the Start's own estimate: the first frame written is heard once the last
        // measured start latency has passed.
        const std::int64_t at = std::int64_t(m_uncorkUs + m_startLatencyUs) +
                                (frame - m_primedFrame) * 1'000'000 / m_format.sampleRate;
        return std::uint64_t(std::max<std::int64_t>(at, std::int64_t(now)));
    }
    const auto heard = heardFrame();
    if (!heard || frame <= *heard)
        return now;
    return now + std::uint64_t((frame - *heard) * 1'000'000 / m_format.sampleRate);
}

void PulseClick::primed() {
    // Corked, the stream's read position stands still: the first frame written there is heard once the
    // uncork has reached the sink, which the last Start measured.
    const pa_timing_info* t = pulse().pa_stream_get_timing_info(m_stream);
    if (!t || t->read_index_corrupt) {
        askTiming();
        return;
    }
    const std::uint64_t now = nowUs();
    const std::int64_t read = t->read_index / (2 * m_format.channels);
    const double sinceOriginUs = double(std::int64_t(now + m_startLatencyUs - m_originUs));
    const std::int64_t originFrame = read - std::llround(sinceOriginUs * m_format.sampleRate / 1e6);
    m_scheduler.emplace(m_format.sampleRate, m_format.channels, m_deviceClick);
    m_scheduler->seek(read);
    m_scheduler->setTempo(m_bpm, 1, originFrame);
    m_scheduler->setSounding(true);
    m_primedFrame = read;
    m_uncorkUs = now;
    m_run = Run::Playing;
    m_checked = false;
    m_gridStale = false;
    m_resyncing = false;
    m_pollAttempts = 0;
    m_samples = 0;
    m_pending.clear();
    renderAndWrite(queueFrames());
    cork(false);
    m_lastRefillUs = now;
    if (m_debug)
        std::fprintf(stderr, "primed read=%lld origin=%lld estimate=%llu\n", (long long)read,
                     (long long)originFrame, (unsigned long long)m_startLatencyUs);
    askTiming();
}

void PulseClick::pollTimerFired(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (me->m_stream && me->m_run == Run::Playing && (!me->m_checked || me->m_resyncing))
        me->askTiming();
}

void PulseClick::realign() {
    const pa_timing_info* t = pulse().pa_stream_get_timing_info(m_stream);
    if (t && !t->playing && ++m_pollAttempts < pollAttempts) {
        // Uncorked, but the sink has not taken the stream up yet (it may be waking from suspend).
        armOnce(m_pollTimer, nowUs() + pollUs, &PulseClick::pollTimerFired);
        return;
    }
    const auto heard = heardFrame();
    if (!heard) {
        askTiming();
        return;
    }
    // Where the grid's origin lies on the stream by this fresh timing. On a server that kept reading
    // through a stall it is where the grid was laid; one whose read position stood still moved it.
    const std::uint64_t now = nowUs();
    const double sinceOriginUs = double(std::int64_t(now - m_originUs));
    const std::int64_t measured = *heard - std::llround(sinceOriginUs * m_format.sampleRate / 1e6);
    // A server that updates its read position once per processing cycle (pipewire-pulse) reports the
    // listener ahead by up to a cycle, less the later in the cycle it answers: of a few answers spread
    // over a cycle, the earliest origin is the truest. PulseAudio's answers agree to the microsecond.
    m_sampledOrigin = m_samples == 0 ? measured : std::min(m_sampledOrigin, measured);
    if (++m_samples < alignSamples) {
        armOnce(m_pollTimer, now + sampleGapUs, &PulseClick::pollTimerFired);
        return;
    }
    const std::int64_t originFrame = m_sampledOrigin;
    const std::int64_t off = originFrame - m_scheduler->gridOrigin();
    if (m_debug)
        std::fprintf(stderr,
                     "realign heard=%lld origin=%lld off=%lld sink=%llu transport=%llu resync=%d "
                     "since_uncork_us=%lld polls=%d\n",
                     (long long)*heard, (long long)originFrame, (long long)off,
                     t ? (unsigned long long)t->sink_usec : 0ULL,
                     t ? (unsigned long long)t->transport_usec : 0ULL, int(m_resyncing),
                     (long long)(now - m_uncorkUs), m_pollAttempts);
    if (!m_checked) {
        // The start latency as it really was, for the next Start's estimate.
        const std::int64_t primedHeardUs =
            std::int64_t(now) + (m_primedFrame - *heard) * 1'000'000 / m_format.sampleRate;
        m_startLatencyUs = std::uint64_t(std::clamp<std::int64_t>(primedHeardUs - std::int64_t(m_uncorkUs), 0,
                                                                  std::int64_t(startLatencyCapUs)));
    }
    const bool regrid =
        m_gridStale || std::abs(off) > usToFrames(std::int64_t(m_checked ? stallRegridUs : startRegridUs));
    const bool rewrite = regrid || m_resyncing;
    if (regrid)
        m_scheduler->setTempo(m_bpm, 1, originFrame);
    m_checked = true;
    m_gridStale = false;
    m_resyncing = false;
    if (rewrite) {
        rewriteFrom(*heard + leadFrames());
    } else {
        // The estimate was right: the clicks already written keep their place; only their times of
        // being heard are put right.
        for (PendingClick& click : m_pending)
            click.dueUs = dueOf(click.frame);
        armTimer();
        fill(writable(m_stream));
    }
}

void PulseClick::startResync() {
    if (m_resyncing)
        return;
    // Hold the writes until fresh timing says where the server is now.
    m_resyncing = true;
    m_samples = 0;
    askTiming();
}

void PulseClick::countGlitch(std::uint64_t now) {
    // A stall and the underrun it causes arrive as two reports; they are one event for the listener.
    if (now - m_lastGlitchUs > 500'000 || !m_lastGlitchUs)
        ++m_underruns;
    m_lastGlitchUs = now;
}

void PulseClick::streamWrite(pa_stream* s, std::size_t bytes, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (s != me->m_stream)
        return;
    me->fill(bytes);
}

void PulseClick::streamUnderflow(pa_stream* s, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    // Only while the clicks sound and their grid is laid: a fade-out's end running dry is no loss.
    if (s != me->m_stream || me->m_run != Run::Playing || !me->m_checked)
        return;
    me->countGlitch(nowUs());
    me->startResync();
}

void PulseClick::fill(std::size_t bytes) {
    if (!m_stream || m_run != Run::Playing || !m_checked || m_resyncing)
        return;
    // The server asks for more every requestUs or so, and the engine's own refills reset that count.
    // No request for longer than the queue lasts means the server or this thread stood still.
    const std::uint64_t now = nowUs();
    if (now - m_lastRefillUs > stallUs) {
        countGlitch(now);
        startResync();
        return;
    }
    m_lastRefillUs = now;
    const auto heard = heardFrame();
    if (!heard)
        return;
    const std::int64_t reading = *heard + sinkFrames();
    // The server has read past the render position: what would be written there is lost.
    if (m_scheduler->position() < reading) {
        countGlitch(now);
        startResync();
        return;
    }
    // Never more than the stream's target length beyond what the server reads.
    const std::int64_t room = reading + queueFrames() - m_scheduler->position();
    const auto frames = std::min<std::int64_t>(std::int64_t(bytes) / (2 * m_format.channels), room);
    if (frames > 0)
        renderAndWrite(frames);
    askTiming();
}

void PulseClick::rewriteFrom(std::int64_t frame) {
    // Everything from `frame` on is rendered afresh and written over what was queued there; what lies
    // before it is left alone, so a click already sounding goes on without a seam.
    const std::int64_t queuedTo = m_scheduler->position();
    m_droppedBeats += m_scheduler->seek(frame);
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [frame](const PendingClick& c) { return c.frame >= frame; }),
                    m_pending.end());
    for (PendingClick& click : m_pending)
        click.dueUs = dueOf(click.frame);
    const auto heard = heardFrame();
    const std::int64_t reading = heard ? *heard + sinkFrames() : frame;
    renderAndWrite(std::max(reading + queueFrames(), queuedTo) - frame);
    m_lastRefillUs = nowUs();
}

void PulseClick::renderAndWrite(std::int64_t frames) {
    if (frames <= 0)
        return;
    const std::size_t frameBytes = std::size_t(2 * m_format.channels);
    if (m_debug) {
        const auto heard = heardFrame();
        std::fprintf(stderr, "write at=%lld frames=%lld heard=%lld\n", (long long)m_scheduler->position(),
                     (long long)frames, heard ? (long long)*heard : -1LL);
    }
    m_buffer.resize(std::size_t(frames * m_format.channels));
    const std::int64_t at = m_scheduler->position();
    m_scheduler->render(m_buffer.data(), frames);
    pulse().pa_stream_write(m_stream, m_buffer.data(), std::size_t(frames) * frameBytes, nullptr,
                            at * std::int64_t(frameBytes), PA_SEEK_ABSOLUTE);
    scheduleClicks();
}

void PulseClick::fadeAndCork() {
    const auto heard = heardFrame();
    if (!heard || !m_checked || m_resyncing) {
        corkNow();
        return;
    }
    // What the listener hears in the next few milliseconds is in the sink already; from there on the
    // sounding click dies away and silence follows, and the stream is corked once that is heard.
    const std::int64_t from = *heard + leadFrames();
    const std::int64_t fade = usToFrames(std::int64_t(fadeUs));
    const std::int64_t queuedTo = m_scheduler->position();
    m_scheduler->seek(from);
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [from](const PendingClick& c) { return c.frame >= from; }),
                    m_pending.end());
    m_scheduler->fadeOut(fade);
    const std::int64_t quietTail = usToFrames(20'000);
    renderAndWrite(std::max(queuedTo - from, fade + quietTail));
    m_run = Run::Fading;
    armOnce(m_corkTimer, dueOf(from + fade) + 5'000, &PulseClick::corkTimerFired);
}

void PulseClick::corkTimerFired(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    if (me->m_stream && me->m_run == Run::Fading)
        me->corkNow();
}

void PulseClick::corkNow() {
    disarm(m_corkTimer);
    disarm(m_pollTimer);
    cork(true);
    pulse().pa_operation_unref(pulse().pa_stream_flush(m_stream, nullptr, nullptr));
    emitDueClicks();
    m_pending.clear();
    armTimer();
    m_scheduler.reset();
    m_run = Run::Corked;
    m_checked = false;
    m_resyncing = false;
}

void PulseClick::scheduleClicks() {
    m_scheduler->takeClicks(m_taken);
    for (const auto& click : m_taken)
        m_pending.push_back({click.frame, click.beat, dueOf(click.frame)});
    m_taken.clear();
    std::sort(m_pending.begin(), m_pending.end(),
              [](const PendingClick& a, const PendingClick& b) { return a.frame < b.frame; });
    armTimer();
}

void PulseClick::armOnce(pa_time_event*& event, std::uint64_t atUs,
                         void (*callback)(pa_mainloop_api*, pa_time_event*, const timeval*, void*)) {
    if (!m_context)
        return;
    if (event)
        pulse().pa_context_rttime_restart(m_context, event, atUs);
    else
        event = pulse().pa_context_rttime_new(m_context, atUs, callback, this);
}

void PulseClick::disarm(pa_time_event* event) {
    if (event)
        pulse().pa_threaded_mainloop_get_api(m_loop)->time_restart(event, nullptr);
}

void PulseClick::armTimer() {
    if (m_pending.empty())
        disarm(m_timer);
    else
        armOnce(m_timer, m_pending.front().dueUs, &PulseClick::timerFired);
}

void PulseClick::timerFired(pa_mainloop_api* api, pa_time_event* e, const timeval*, void* self) {
    auto* me = static_cast<PulseClick*>(self);
    api->time_restart(e, nullptr);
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

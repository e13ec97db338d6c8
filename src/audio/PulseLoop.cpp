// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/PulseLoop.h"

#include "audio/PulseApi.h"
#include "audio/Realtime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pendrel::audio {

namespace {
// Only reached once the loop exists, which loaded the library.
const PulseApi& pulse() {
    return *PulseApi::load(nullptr);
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

PulseLoop::Lock::Lock(const PulseLoop& loop) : m_loop(loop.m_loop) {
    if (m_loop)
        pulse().pa_threaded_mainloop_lock(m_loop);
}

PulseLoop::Lock::~Lock() {
    if (m_loop)
        pulse().pa_threaded_mainloop_unlock(m_loop);
}

PulseLoop::~PulseLoop() {
    if (!m_loop)
        return;
    if (m_running)
        pulse().pa_threaded_mainloop_stop(m_loop);
    pulse().pa_threaded_mainloop_free(m_loop);
    // The loop has stopped, so nothing starts a request any more; one in flight ends within its timeout.
    if (m_realtimeRequest.joinable())
        m_realtimeRequest.join();
}

pa_mainloop_api* PulseLoop::api() const {
    return pulse().pa_threaded_mainloop_get_api(m_loop);
}

bool PulseLoop::ensureRunning(std::string* why) {
    if (m_running)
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
    pulse().pa_threaded_mainloop_set_name(m_loop, m_name);
    m_running = pulse().pa_threaded_mainloop_start(m_loop) == 0;
    if (!m_running) {
        *why = "the sound library could not start its thread";
        return false;
    }
    Lock lock(*this);
    api()->defer_new(
        api(),
        [](pa_mainloop_api* a, pa_defer_event* e, void* self) {
            auto* loop = static_cast<PulseLoop*>(self);
            if (!takeRealtime() && !loop->m_realtimeRequest.joinable()) {
                const pid_t tid = pid_t(syscall(SYS_gettid));
                loop->m_realtimeRequest = std::thread([tid] { askRealtimeBroker(tid, realtimePriority); });
            }
            a->defer_free(e);
        },
        this);
    return true;
}

} // namespace pendrel::audio

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <thread>

struct pa_mainloop_api;
struct pa_threaded_mainloop;

namespace pendrel::audio {

// libpulse's threaded main loop, the thread the click engine (or listening) runs on. Started on first
// use (which loads libpulse, see PulseApi); its thread, named `name`, asks for real-time scheduling.
// Stopped and freed last.
class PulseLoop {
public:
    explicit PulseLoop(const char* name = "pendrel-click") : m_name(name) {}
    ~PulseLoop();
    PulseLoop(const PulseLoop&) = delete;
    PulseLoop& operator=(const PulseLoop&) = delete;

    // Makes and starts the loop if it is not running; false, with the reason in *why, when it cannot.
    bool ensureRunning(std::string* why);
    bool isRunning() const { return m_running; }
    bool exists() const { return m_loop != nullptr; }
    pa_threaded_mainloop* get() const { return m_loop; }
    pa_mainloop_api* api() const;

    // Holds the loop's lock; before the first start there is no loop and no other thread, and nothing
    // to lock.
    class Lock {
    public:
        explicit Lock(const PulseLoop& loop);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

private:
    const char* m_name;
    pa_threaded_mainloop* m_loop = nullptr;
    bool m_running = false;
    std::thread m_realtimeRequest; // asks the desktop's broker for real-time scheduling, where needed
};

} // namespace pendrel::audio

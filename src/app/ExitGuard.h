// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pendrel {

// Ends the process if what follows its making has not finished within `limit`. Armed once the window
// has closed: closing the JACK client or the sound server's stream waits on another program, and one
// that never answers must not keep a closed window's process in the studio. Disarmed when destroyed.
class ExitGuard {
public:
    explicit ExitGuard(std::chrono::milliseconds limit);
    ~ExitGuard();
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_watch;
};

} // namespace pendrel

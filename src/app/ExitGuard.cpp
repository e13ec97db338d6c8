// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ExitGuard.h"

#include <cstdlib>

namespace pendrel {

ExitGuard::ExitGuard(std::chrono::milliseconds limit) {
    m_watch = std::thread([this, limit] {
        std::unique_lock lock(m_mutex);
        if (!m_finished.wait_for(lock, limit, [this] { return m_done; }))
            std::_Exit(0); // the user asked to quit; nothing is left to write
    });
}

ExitGuard::~ExitGuard() {
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_finished.notify_one();
    m_watch.join();
}

} // namespace pendrel

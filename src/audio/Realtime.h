// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

namespace pendrel::audio {

// Asks the desktop's real-time broker (rtkit, on the system bus) to run thread `tid` of this process
// at real-time `priority`. Returns whether it was granted. A desktop without the broker, or one that
// refuses, costs at most `timeoutMs` and changes nothing. Call it on a thread of its own: it blocks
// for the broker's answer.
bool askRealtimeBroker(pid_t tid, int priority, int timeoutMs = 500);

} // namespace pendrel::audio

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tempo/BeatTimeline.h"

#include <cstdint>

namespace pendrel::tempo {

// Whole milliseconds on the beat timeline's clock, for the window's own timing: the tap's series and
// the JACK follower's hold. Whole, as the input events' times are, which the tap lines its taps up with.
inline std::int64_t steadyMs() {
    return BeatTimeline::nowNs() / 1'000'000;
}

} // namespace pendrel::tempo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tempo/BeatTimeline.h"

#include "tempo/ExactDivision.h"

#include <algorithm>

namespace pendrel::tempo {

namespace {
using tempo::Wide;
constexpr Wide nsPerMinute = Wide{60} * 1'000'000'000;
} // namespace

std::int64_t BeatTimeline::stepNs(std::int64_t k, int perBeat) const {
    return originNs + floorDiv(Wide{k} * nsPerMinute * bpmDen, Wide{bpmNum} * perBeat);
}

std::int64_t BeatTimeline::firstStepAtOrAfter(std::int64_t ns, int perBeat) const {
    // Smallest k >= 1 with floor(k * 60e9 * den / (num * perBeat)) >= ns - origin.
    const std::int64_t d = ns - originNs;
    if (d <= 0)
        return 1;
    return std::max<std::int64_t>(1, -floorDiv(-Wide{d} * bpmNum * perBeat, nsPerMinute * bpmDen));
}

bool BeatTimeline::sameTempo(const BeatTimeline& other) const {
    return Wide{bpmNum} * other.bpmDen == Wide{other.bpmNum} * bpmDen;
}

void TimelineSlot::publish(const BeatTimeline& timeline) {
    const std::uint32_t s = m_sequence.load(std::memory_order_relaxed);
    m_sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_bpmNum.store(timeline.bpmNum, std::memory_order_relaxed);
    m_bpmDen.store(timeline.bpmDen, std::memory_order_relaxed);
    m_originNs.store(timeline.originNs, std::memory_order_relaxed);
    m_shared.store(timeline.shared, std::memory_order_relaxed);
    m_sequence.store(s + 2, std::memory_order_release);
}

bool TimelineSlot::read(BeatTimeline* out) const {
    // The writer holds the fields for a few stores at most: four tries are plenty, and the bound keeps
    // a real-time reader from spinning.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::uint32_t before = m_sequence.load(std::memory_order_acquire);
        if (before % 2 != 0)
            continue;
        const BeatTimeline seen{.bpmNum = m_bpmNum.load(std::memory_order_relaxed),
                                .bpmDen = m_bpmDen.load(std::memory_order_relaxed),
                                .originNs = m_originNs.load(std::memory_order_relaxed),
                                .shared = m_shared.load(std::memory_order_relaxed)};
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_sequence.load(std::memory_order_relaxed) == before) {
            if (!seen.valid())
                return false;
            *out = seen;
            return true;
        }
    }
    return false;
}

} // namespace pendrel::tempo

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

std::int64_t BeatTimeline::firstStepAfter(std::int64_t ns, int perBeat) const {
    // Smallest k with floor(k * 60e9 * den / (num * perBeat)) >= ns - origin + 1.
    const Wide d = Wide{ns} - originNs + 1;
    return -floorDiv(-d * bpmNum * perBeat, nsPerMinute * bpmDen);
}

std::int64_t BeatTimeline::nearestStep(std::int64_t ns, int perBeat) const {
    // floor((ns - origin) * num * perBeat / (60e9 * den) + 1/2).
    const Wide unit = nsPerMinute * bpmDen;
    return floorDiv(2 * (Wide{ns} - originNs) * bpmNum * perBeat + unit, 2 * unit);
}

bool BeatTimeline::sameTempo(const BeatTimeline& other) const {
    return Wide{bpmNum} * other.bpmDen == Wide{other.bpmNum} * bpmDen;
}

} // namespace pendrel::tempo

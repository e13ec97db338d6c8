// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

// First frame of each click in mono 16-bit samples at `rate`: the first sample above an eighth of the
// loudest one after at least 20 ms of quiet. Every click of one waveform is found at the same offset into
// it each time. Nothing is found in a recording whose loudest sample is below 1000.
inline std::vector<std::int64_t> findOnsets(const std::vector<std::int16_t>& samples, int rate) {
    int peak = 0;
    for (std::int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    std::vector<std::int64_t> onsets;
    if (peak < 1000)
        return onsets;
    const int threshold = peak / 8;
    const std::int64_t quiet = rate / 50;
    std::int64_t lastLoud = -quiet - 1;
    for (std::int64_t i = 0; i < std::int64_t(samples.size()); ++i) {
        if (std::abs(int(samples[std::size_t(i)])) <= threshold)
            continue;
        if (i - lastLoud > quiet)
            onsets.push_back(i);
        lastLoud = i;
    }
    return onsets;
}

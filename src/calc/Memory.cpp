// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/Memory.h"

namespace pendrel::calc {
namespace {

template <typename Table> std::optional<long> lookUp(const Table& table, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return std::nullopt;
    return table[static_cast<std::size_t>(index)];
}

} // namespace

std::optional<MemoryResult> memorySize(int seconds, int rateIndex, int bitsIndex, int channelsIndex,
                                       const Separators& separators) {
    const auto rate = lookUp(memoryRateTable, rateIndex);
    const auto bits = lookUp(memoryBitsTable, bitsIndex);
    const auto channels = lookUp(memoryChannelTable, channelsIndex);
    if (!rate || !bits || !channels)
        return std::nullopt;
    // Exact, so a size exactly halfway at the last decimal (7.8125 kb) always
    // rounds up, whatever the rate. Up to eleven digits (22,118,400,000 bytes at
    // an hour of 192 kHz, 32 bit, eight channels), hence fifteen significant
    // digits rather than ten: no figure is ever cut short.
    const Rational bytes = ratio(*rate * *bits * *channels, 8) * seconds;
    constexpr int significantDigits = 15;
    return MemoryResult{
        formatNumber(bytes, 0, separators, significantDigits),
        formatNumber(bytes / 1024, 3, separators, significantDigits),
        formatNumber(bytes / 1048576, 3, separators, significantDigits),
    };
}

} // namespace pendrel::calc

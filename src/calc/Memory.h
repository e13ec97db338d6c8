// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"

#include <array>
#include <optional>
#include <string>

namespace pendrel::calc {

// The Memory page's lists by position: sampling rate in hertz ("8 KHz" to
// "192 KHz"), bits per sample ("8 bit" to "32 bit"), channels ("x 1" to "x 8").
inline constexpr std::array<long, 12> memoryRateTable = {8000,  11025, 16000, 22050, 32000,  44056,
                                                         44100, 48000, 88200, 96000, 176400, 192000};
inline constexpr std::array<long, 5> memoryBitsTable = {8, 16, 20, 24, 32};
inline constexpr std::array<long, 8> memoryChannelTable = {1, 2, 3, 4, 5, 6, 7, 8};

struct MemoryResult {
    std::string bytes;     // memAns, no decimals
    std::string kilobytes; // memAns1, units of 1024 bytes, 3 decimals
    std::string megabytes; // memAns2, units of 1048576 bytes, 3 decimals
};

// Storage for `seconds` (1..3600) of uncompressed audio, grouped in thousands:
// at start-up (1 s, 44.1 kHz, 16 bit, one channel) "88,200", "86.133", "0.084".
// A 20-bit sample counts as 2.5 bytes, never rounded up to whole bytes.
//
// Text typed into a list can leave it with no selection (index -1); any index
// outside its table gives nullopt, and the page then keeps the results it shows.
std::optional<MemoryResult> memorySize(int seconds, int rateIndex, int bitsIndex, int channelsIndex,
                                       const Separators& separators);

} // namespace pendrel::calc

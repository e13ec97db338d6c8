// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pendrel::tempo {

// Products of a beat number and a beat length can pass 2^63 for long runs at odd tempos with large
// denominators, and nanoseconds since boot times a tempo do too; 128 bits keep the floor exact in every
// case we can meet.
__extension__ typedef __int128 Wide;

inline std::int64_t floorDiv(Wide a, Wide b) {
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return static_cast<std::int64_t>(q);
}

} // namespace pendrel::tempo

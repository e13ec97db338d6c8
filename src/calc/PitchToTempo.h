// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"

#include <optional>
#include <string>

namespace pendrel::calc {

// The PTempo page's new tempo, with 4 decimals: `tempo` (the shared tempo,
// 1..240) times the Pitch page's frequency ratio for the same three selections
// (positions in intervalTable and halfToneTable; direction 1 is "Down").
// Nullopt when a list position lies outside its table; the page then keeps
// what it shows.
std::optional<std::string> pitchToTempo(int tempo, int intervalIndex, int halfToneIndex, int directionIndex,
                                        const Separators& separators);

} // namespace pendrel::calc

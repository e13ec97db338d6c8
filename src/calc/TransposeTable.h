// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Catalogue.h"

#include <array>
#include <string>

namespace pendrel::calc {

// The chromatic transposition chart: a row for each shift from 11 semitones up
// (top row) to 11 down (bottom row), the unshifted "U" row in the middle. The
// first and last columns hold the row's label; the thirteen between hold the
// notes C up to the C above, moved by the row's shift.
inline constexpr int transposeRows = 23;
inline constexpr int transposeColumns = 15;
// Where the page starts: the "U" row, on its first note (C).
inline constexpr int transposeHomeRow = 11;
inline constexpr int transposeHomeColumn = 1;
// A row for each shift pendrel-calc's --shift takes, the top row the highest.
static_assert(transposeRows == transposeShiftInput.high - transposeShiftInput.low + 1 &&
              transposeHomeRow == transposeShiftInput.high);

using TransposeGrid = std::array<std::array<std::string, transposeColumns>, transposeRows>;

// Label of the row that shifts by `semitones` (-11..11): "U", or the shift plus
// one with its sign, so the rows next to "U" are "+2" and "-2".
std::string transposeRowLabel(int semitones);

// All 23 x 15 cell texts, indexed [row][column]. Black keys read "#b".
TransposeGrid transposeTable();

} // namespace pendrel::calc

// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/TransposeTable.h"

#include <string_view>

namespace pendrel::calc {
namespace {

// The twelve steps from C; "#b" stands for any black key, sharp or flat alike.
constexpr std::array<std::string_view, 12> stepNames = {"C",  "#b", "D",  "#b", "E",  "F",
                                                        "#b", "G",  "#b", "A",  "#b", "B"};

} // namespace

std::string transposeRowLabel(int semitones) {
    if (semitones == 0)
        return "U";
    // Counted the way musicians count intervals: one step up is a second, "+2".
    return (semitones > 0 ? "+" : "-") + std::to_string((semitones > 0 ? semitones : -semitones) + 1);
}

TransposeGrid transposeTable() {
    TransposeGrid grid;
    for (int row = 0; row < transposeRows; ++row) {
        const int shift = transposeHomeRow - row;
        auto& cells = grid[static_cast<std::size_t>(row)];
        cells.front() = transposeRowLabel(shift);
        cells.back() = cells.front();
        for (int column = 1; column < transposeColumns - 1; ++column) {
            // Shifts go down to -11, so add a whole octave before taking the remainder.
            const int step = (column - 1 + shift + 12) % 12;
            cells[static_cast<std::size_t>(column)] = std::string(stepNames[static_cast<std::size_t>(step)]);
        }
    }
    return grid;
}

} // namespace pendrel::calc

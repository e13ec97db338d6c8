// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/TransposeTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace pendrel::calc;

namespace {

// The chart top to bottom: label, then the notes of columns 1 to 13.
const std::array<std::pair<const char*, const char*>, 23> expectedChart = {{
    {"+12", "B C #b D #b E F #b G #b A #b B"},  {"+11", "#b B C #b D #b E F #b G #b A #b"},
    {"+10", "A #b B C #b D #b E F #b G #b A"},  {"+9", "#b A #b B C #b D #b E F #b G #b"},
    {"+8", "G #b A #b B C #b D #b E F #b G"},   {"+7", "#b G #b A #b B C #b D #b E F #b"},
    {"+6", "F #b G #b A #b B C #b D #b E F"},   {"+5", "E F #b G #b A #b B C #b D #b E"},
    {"+4", "#b E F #b G #b A #b B C #b D #b"},  {"+3", "D #b E F #b G #b A #b B C #b D"},
    {"+2", "#b D #b E F #b G #b A #b B C #b"},  {"U", "C #b D #b E F #b G #b A #b B C"},
    {"-2", "B C #b D #b E F #b G #b A #b B"},   {"-3", "#b B C #b D #b E F #b G #b A #b"},
    {"-4", "A #b B C #b D #b E F #b G #b A"},   {"-5", "#b A #b B C #b D #b E F #b G #b"},
    {"-6", "G #b A #b B C #b D #b E F #b G"},   {"-7", "#b G #b A #b B C #b D #b E F #b"},
    {"-8", "F #b G #b A #b B C #b D #b E F"},   {"-9", "E F #b G #b A #b B C #b D #b E"},
    {"-10", "#b E F #b G #b A #b B C #b D #b"}, {"-11", "D #b E F #b G #b A #b B C #b D"},
    {"-12", "#b D #b E F #b G #b A #b B C #b"},
}};

// Row r of the grid is shifted by 11 - r semitones, from 11 up in the first row to 11 down in the
// last. The label stands at both ends, in columns 0 and 14, with the 13 notes between.
TEST(TransposeTable, every_cell_matches_the_chart) {
    const auto grid = transposeTable();
    for (std::size_t row = 0; row < expectedChart.size(); ++row) {
        const auto& cells = grid[row];
        EXPECT_EQ(cells[0], expectedChart[row].first) << "row " << row;
        EXPECT_EQ(cells[14], expectedChart[row].first) << "row " << row;
        std::istringstream notes(expectedChart[row].second);
        std::string note;
        for (std::size_t column = 1; column <= 13; ++column) {
            // Stops if a chart row has too few notes, since the comparison below would then use a
            // text that was not read.
            ASSERT_TRUE(notes >> note);
            EXPECT_EQ(cells[column], note) << "row " << row << " column " << column;
        }
    }
}

// The label U occurs once in the chart, at index 11, so the first check ties the home row to the
// row without a shift.
TEST(TransposeTable, start_cell_is_c_of_the_unshifted_row) {
    const auto grid = transposeTable();
    EXPECT_EQ(grid[transposeHomeRow][0], "U");
    EXPECT_EQ(grid[transposeHomeRow][transposeHomeColumn], "C");
}

// Labels count the starting note as one, so a shift of one semitone reads +2 or -2 and no row is
// called +1 or -1. The limits of 11 semitones therefore read +12 and -12, and zero has the letter
// U in place of a number.
TEST(TransposeTable, labels_count_the_shift_plus_one_and_skip_one) {
    const std::vector<std::pair<int, const char*>> labels = {{0, "U"},    {1, "+2"},   {-1, "-2"},
                                                             {10, "+11"}, {11, "+12"}, {-11, "-12"}};
    for (const auto& [shift, label] : labels)
        EXPECT_EQ(transposeRowLabel(shift), label) << shift;
}

} // namespace

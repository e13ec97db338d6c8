// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace pendrel::cli {

// One result text of a page with what it is and its unit: "Half note", "1237.11", "ms".
// The unit is empty where the text carries its own ("0s 15f 0b").
struct ResultLine {
    std::string label;
    std::string value;
    std::string unit;
};

struct PageOutput {
    std::string page; // the page's tab caption, "dl-MS"
    std::vector<ResultLine> lines;
};

// "Label: value unit", one line each.
std::string toText(const PageOutput& output);

// {"page": ..., "results": [{"label": ..., "value": ..., "unit": ...}, ...]}. The values
// stay texts, with the chosen locale's separators, exactly as the page shows them.
std::string toJson(const PageOutput& output);

// A text as a JSON string, quotes and escapes included.
std::string jsonString(const std::string& text);

} // namespace pendrel::cli

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Output.h"

#include <cstdio>

namespace pendrel::cli {
namespace {

// A JSON string; bytes from 0x80 up pass through, so UTF-8 separators stay as they are.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Where char is signed, byte 0xC2 is -62; without the cast it would pass as below 0x20
            // and be escaped, breaking UTF-8 text.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

} // namespace

// The result already includes its surrounding quotes, so callers must not add their own.
std::string jsonString(const std::string& text) {
    return quoted(text);
}

std::string toText(const PageOutput& output) {
    std::string out;
    for (const ResultLine& line : output.lines) {
        out += line.label + ": " + line.value;
        // A line without a unit ends right after its value, with no trailing space.
        if (!line.unit.empty())
            out += " " + line.unit;
        out += "\n";
    }
    return out;
}

std::string toJson(const PageOutput& output) {
    std::string out = "{\n  \"page\": " + quoted(output.page) + ",\n  \"results\": [";
    for (std::size_t i = 0; i < output.lines.size(); ++i) {
        const ResultLine& line = output.lines[i];
        // The comma goes before every entry but the first, since JSON allows none after the last.
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"label\": " + quoted(line.label) + ", \"value\": " + quoted(line.value) +
               ", \"unit\": " + quoted(line.unit) + "}";
    }
    // With no lines the array closes at once, as "results": [].
    out += output.lines.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

} // namespace pendrel::cli

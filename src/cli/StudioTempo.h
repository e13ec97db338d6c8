// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pendrel::cli {

// A tempo read from the studio rather than typed: JACK's transport or a Link session, once, rounded
// to whole bpm as the window shows it. On failure the line to say and the exit status are given.
struct StudioTempo {
    std::optional<int> bpm;
    int status = 0;    // 0 with a tempo; 1 with no usable tempo; 2 with nothing to read it from
    std::string error; // one line, without the program's name
    std::string note;  // said on stderr beside a tempo (a clamped one)
};

StudioTempo readJackTempo();
// Joins the local network's Link session for at most `waitMs`, reads the tempo once other peers are
// there, and leaves. Nothing is proposed: the session's tempo is not touched.
StudioTempo readLinkTempo(int waitMs = 2000);

// `pendrel-calc --tempo jack` and `--tempo link`: prints the tempo on stdout and returns 0, or says why
// not in one line on stderr and returns the status (2 with no JACK server or no other Link peer, 1 with a
// server but no timebase master publishing a usable tempo).
int printStudioTempo(const StudioTempo& tempo);

// Every page's `--tempo link` (or `jack`) from `args[from]` on: the value is replaced by the tempo read,
// before the page's options are parsed. Returns the exit status when reading failed.
std::optional<int> resolveStudioTempos(std::vector<std::string>& args, std::size_t from);

} // namespace pendrel::cli

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace pendrel {

// What `pendrel`'s command line asks for. The window takes none of its work from it: the line only
// says whether to answer and end (--help, --version, a mistake) or to start, and whether to start a
// window of its own beside a running one (--new-window).
struct CommandLine {
    enum class Action { Start, Help, Version, Refuse };
    Action action = Action::Start;
    bool newWindow = false;
    // The help or the version for standard output, or the one line that says what is wrong.
    std::string text;
};

// Reads argv[1] to argv[argc - 1] before Qt is started, so that --help needs no
// display. Qt's own options (-platform xcb, -style=Fusion, --reverse) are let by, to be read by Qt.
CommandLine readCommandLine(int argc, const char* const* argv);

// The exit status for a command line that is not started: 0 for help and version, 2 for a mistake.
int exitStatus(const CommandLine& line);

} // namespace pendrel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>

namespace CLI {
class App;
}

namespace pendrel::cli {

// Adds the `tap` subcommand to `root`, with the help that describes it.
CLI::App* addTapCommand(CLI::App& root);

// `pendrel-calc tap`. On a terminal, each Enter is a tap, and after every tap from the second on the
// tempo is printed as the window's tool tip gives it ("Tapped: 97.31 bpm from 8 taps"); q, Ctrl-D or
// ten seconds without a tap end it. With no terminal, each line of the input is one tap time in
// seconds, so that scripts can feed recorded times. A line that is no time gets one line on stderr and
// status 2.
int runTap();

// The piped form on any stream, for the tests.
int runTapLines(std::istream& in, std::ostream& out, std::ostream& err);

} // namespace pendrel::cli

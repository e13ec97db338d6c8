// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pendrel::cli {

struct StudioTempo;

// `pendrel-calc --tempo jack` and `--tempo link`: the tempo once, rounded to whole bpm as the window
// shows it. Prints it on stdout and returns 0; with no JACK server or no other Link peer, one line on
// stderr and 2; with a server but no timebase master publishing a usable tempo, one line on stderr and 1.
int printStudioTempo(const StudioTempo& tempo);

} // namespace pendrel::cli

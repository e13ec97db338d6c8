// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
} // namespace CLI

namespace pendrel::cli {

// Adds the `tempo` subcommand to `root`; the files named are stored in `files`, which must outlive
// the parse.
CLI::App* addTempoCommand(CLI::App& root, std::vector<std::string>& files);

// `pendrel-calc tempo FILE...`: one line for each file, "song.flac: 97.31 bpm (97)" (the whole figure
// rounded half up, as the pages show a tempo) or "speech.wav: no steady beat"; with `json`, one JSON
// object a line instead. A file that cannot be read gets one line on `err` and the others are still
// heard. Returns 0 when every file has a tempo, 3 when some file has no steady beat and every file
// could be read, 2 when some file could not be read.
int runTempo(const std::vector<std::string>& files, bool json, std::ostream& out, std::ostream& err);

} // namespace pendrel::cli

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace CLI {
class App;
} // namespace CLI

namespace pendrel::cli {

// What `pendrel-calc click` is asked for, as read from the command line.
struct ClickOptions {
    std::string tempo;
    int bars = 0;
    int beatsPerBar = 0;
    int subdivision = 1;
    int countIn = 0;
    int rate = 48000;
    std::string output;
};

// Adds the `click` subcommand to `root`; its options are stored in `options`, which must outlive the
// parse.
CLI::App* addClickCommand(CLI::App& root, ClickOptions& options);

// `pendrel-calc click`: renders the click track and writes it as a WAV file, then prints one line
// saying what was written. The click sound is the program's click.wav, looked up where the metronome
// looks for it. Returns 0, or 2 with one line on stderr when the sound cannot be read or the file
// cannot be written (and then no file is left behind). argc and argv are the program's, for the folder
// of the executable.
int runClick(const ClickOptions& options, int argc, char** argv);

} // namespace pendrel::cli

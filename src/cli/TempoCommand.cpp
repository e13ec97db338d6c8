// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TempoCommand.h"

#include "cli/Output.h"
#include "hear/TempoEstimate.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <ostream>

namespace pendrel::cli {
namespace {

// Hears each named file in turn and writes one line for it, as text or as a JSON object, then sums
// the whole run up in one exit status. addTempoCommand only declares the command and where the
// parser puts the file names; runTempo does the work afterwards. A file that cannot be read is
// reported and passed over, so one failure never stops the rest.
constexpr int noSteadyBeatStatus = 3;
constexpr int unreadableStatus = 2;

// A figure with `decimals` places and a point, whatever the locale: the JSON and the golden lines
// both need it so.
std::string fixed(double value, int decimals) {
    // snprintf always ends the text within the buffer, so a figure too long for it is cut at 31
    // characters rather than overrunning.
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Half up, as the pages show a tempo: 97.50 is 98.
long long rounded(double bpm) {
    // 97.31 becomes 97.81 and floors to 97.
    return static_cast<long long>(std::floor(bpm + 0.5));
}

} // namespace

CLI::App* addTempoCommand(CLI::App& root, std::vector<std::string>& files) {
    CLI::App* tempo = root.add_subcommand(
        "tempo", "Hear the tempo of sound files (WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3): one line each, "
                 "\"song.flac: 97.31 bpm (97)\", the tempo to the hundredth and, in brackets, the whole bpm "
                 "the pages use, rounded half up; or \"speech.wav: no steady beat\"");
    // Required, so the parser refuses a command line that names no file, and runTempo is not
    // reached with an empty list from there.
    tempo->add_option("FILE", files, "The sound files")->required()->type_name("FILE");
    tempo->footer("The tempo is counted in quarter notes a minute, as a sequencer writes it, from 40 to 250 "
                  "bpm. With --json, one object a line: file, bpm, rounded, confidence (0 to 1), steady and "
                  "seconds; or file and error. Exit status 0 when every file has a tempo, 3 when some file "
                  "has no steady beat, 2 when some file cannot be read (one line on stderr for each; the "
                  "other files are still heard).");
    return tempo;
}

int runTempo(const std::vector<std::string>& files, bool json, std::ostream& out, std::ostream& err) {
    bool unreadable = false;
    bool unsteady = false;
    for (const std::string& file : files) {
        const hear::FileTempo heard = hear::tempoOfFile(file);
        // Tested against the two statuses that carry an estimate, so any other status, including
        // one added later, counts as unreadable.
        if (heard.status != hear::FileTempo::Status::Tempo &&
            heard.status != hear::FileTempo::Status::NoSteadyBeat) {
            unreadable = true;
            const std::string why = heard.error.empty() ? "cannot be read" : heard.error;
            err << "pendrel-calc: " << file << ": " << why << '\n';
            if (json)
                out << "{\"file\": " << jsonString(file) << ", \"error\": " << jsonString(why) << "}\n";
            continue;
        }
        const hear::TempoEstimate& e = heard.estimate;
        const bool steady = heard.status == hear::FileTempo::Status::Tempo;
        // Once set, it stays set: a later steady file does not clear it.
        unsteady = unsteady || !steady;
        if (json) {
            // The keys are the same for every file that was heard. Without a steady beat bpm and
            // rounded are null, while confidence and seconds are still given.
            out << "{\"file\": " << jsonString(file) << ", \"bpm\": " << (steady ? fixed(e.bpm, 2) : "null")
                << ", \"rounded\": " << (steady ? std::to_string(rounded(e.bpm)) : "null")
                << ", \"confidence\": " << fixed(e.confidence, 2)
                << ", \"steady\": " << (steady ? "true" : "false")
                << ", \"seconds\": " << fixed(heard.seconds, 2) << "}\n";
        } else if (steady) {
            out << file << ": " << fixed(e.bpm, 2) << " bpm (" << rounded(e.bpm) << ")\n";
        } else {
            out << file << ": no steady beat\n";
        }
        // Each result goes out before the next file is heard, so a script need not wait for the
        // whole list.
        out.flush();
    }
    // Unreadable outranks unsteady: one file of each kind gives 2, not 3.
    return unreadable ? unreadableStatus : unsteady ? noSteadyBeatStatus : 0;
}

} // namespace pendrel::cli

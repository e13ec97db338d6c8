// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ClickCommand.h"

#include "audio/ClickTrackFile.h"
#include "calc/Catalogue.h"
#include "cli/Commands.h"
#include "tempo/Meter.h"

#include <CLI/CLI.hpp>
#include <QCoreApplication>

#include <iostream>
#include <sstream>

namespace pendrel::cli {

namespace {

// Defines the click subcommand and carries it out, in two phases that share one options struct.
// Parsing fills the struct and checks each option against its own range. The run then turns the
// tempo text into an exact fraction, has the settings checked together and saves the track. A
// failure found in the run prints one line on stderr and returns the status below; the summary on
// stdout comes only after a successful save.
constexpr int failedStatus = 2;
// The bars of the song, count-in not counted.
constexpr int maxBars = 9999;

int failed(const std::string& message) {
    std::cerr << "pendrel-calc: click: " << message << '\n';
    return failedStatus;
}

// A fraction whose denominator divides a power of ten, written out in full: 973/10 as "97.3".
std::string decimalText(const calc::Rational& value) {
    // Flooring leaves a rest from 0 up to but not including 1, so each digit below is 0 to 9. The
    // value must not be negative: -3/2 would come out as "-2.5".
    calc::Integer whole = calc::floorOf(value);
    calc::Rational rest = value - whole;
    std::string text = whole.get_str();
    if (rest != 0)
        text += '.';
    // For 973/10 the rest is 7/10; times ten it gives the digit 7 and a rest of 0, which ends the
    // loop. A denominator of 3 would never get there.
    while (rest != 0) {
        rest *= 10;
        const calc::Integer digit = calc::floorOf(rest);
        text += digit.get_str();
        rest -= digit;
    }
    return text;
}

// Seconds cut, not rounded, to the millisecond: 3801600 frames at 48000 Hz are "79.200".
std::string secondsText(std::int64_t frames, int rate) {
    // Multiplying first keeps the milliseconds that dividing by the rate first would lose; the
    // integer division does the cutting.
    const std::int64_t ms = frames * 1000 / rate;
    std::ostringstream text;
    // The remainder is padded to three digits by hand: 5 is written "005" and 42 is written "042".
    text << ms / 1000 << '.' << (ms % 1000 < 100 ? "0" : "") << (ms % 1000 < 10 ? "0" : "") << ms % 1000;
    return text.str();
}

std::string rateList() {
    std::string text;
    for (std::size_t i = 0; i < audio::clickTrackRates.size(); ++i)
        text += (i == 0                                   ? ""
                 : i + 1 == audio::clickTrackRates.size() ? " or "
                                                          : ", ") +
                std::to_string(audio::clickTrackRates[i]);
    return text;
}

} // namespace

// The struct must hold its defaults before this call, since capture_default_str copies them into
// the help text here.
CLI::App* addClickCommand(CLI::App& root, ClickOptions& options) {
    CLI::App* click = root.add_subcommand(
        "click",
        "Write a click track as a 16-bit WAV file: the bars at the tempo, the first beat of each bar "
        "accented, the steps between beats softer, after an optional count-in");
    click
        ->add_option("-t,--tempo", options.tempo,
                     "Tempo in beats per minute, " + std::to_string(calc::tempoInput.low) + " to " +
                         std::to_string(calc::tempoInput.high) +
                         ", decimals allowed, or jack or link for the studio's (as whole bpm)")
        ->check(decimalIn(calc::tempoInput.low, calc::tempoInput.high))
        ->type_name("BPM")
        ->required();
    click->add_option("--bars", options.bars, "Bars of the song, count-in not counted")
        ->check(CLI::Range(1, maxBars))
        ->required();
    click->add_option("--beats-per-bar", options.beatsPerBar, "Beats in a bar")
        ->check(CLI::Range(2, tempo::Meter::maxBeatsPerBar))
        ->required();
    click->add_option("--subdivision", options.subdivision, "Equal steps a beat (1: the beats alone)")
        ->check(CLI::Range(1, tempo::Meter::maxSubdivision))
        ->capture_default_str();
    click->add_option("--count-in", options.countIn, "Bars of count-in before the song's first beat")
        ->check(CLI::Range(0, tempo::Meter::maxCountInBars))
        ->capture_default_str();
    // The help text and the check read the same table, so a rate added there is offered and
    // accepted together.
    click->add_option("--rate", options.rate, "Sample rate in Hz: " + rateList())
        ->check(CLI::IsMember(std::vector<int>(audio::clickTrackRates.begin(), audio::clickTrackRates.end())))
        ->capture_default_str();
    click->add_option("-o,--output", options.output, "The WAV file to write (replaced if it exists)")
        ->type_name("FILE")
        ->required();
    click->footer("Step k of the track (the count-in's first bar line is step 0) starts at frame "
                  "floor(k * rate * 60 / (bpm * subdivision)), cut, not rounded; the file ends one bar after "
                  "the last bar's start. Exit status 2 for bad input or a file that cannot be written; then "
                  "no file is left behind.");
    // Its own help only: --json and --locale are the pages'.
    click->fallthrough(false);
    return click;
}

int runClick(const ClickOptions& options, int argc, char** argv) {
    const std::optional<calc::Rational> bpm = commandLineDecimal(options.tempo);
    // The settings carry the tempo as two longs, 973 and 10 for "97.3", so both halves of the
    // reduced fraction must fit. With a 32-bit long, "120.0000000001" fails on its denominator of
    // ten to the tenth.
    if (!bpm || !bpm->get_num().fits_slong_p() || !bpm->get_den().fits_slong_p())
        return failed("--tempo: '" + options.tempo + "' has too many decimals");
    const audio::ClickTrackSettings settings{
        .bpmNum = bpm->get_num().get_si(),
        .bpmDen = bpm->get_den().get_si(),
        .bars = options.bars,
        .meter = tempo::Meter::bar(options.beatsPerBar, options.subdivision, options.countIn),
        .rate = options.rate};
    // The option checks see one value each; this one sees them together, before any output is
    // started. An empty text means no problem.
    if (const std::string problem = audio::clickTrackProblem(settings); !problem.empty())
        return failed(problem);
    // The folder of the executable is one of the places the click is looked for.
    QCoreApplication app(argc, argv);
    std::string why;
    const std::optional<audio::ClickTrack> track = audio::saveClickTrack(settings, options.output, &why);
    if (!track)
        return failed(why);
    std::cout << "Wrote " << options.output << ": " << options.bars << (options.bars == 1 ? " bar" : " bars")
              << " of " << options.beatsPerBar << " beats";
    if (options.countIn > 0)
        std::cout << " after " << options.countIn << (options.countIn == 1 ? " bar" : " bars")
                  << " of count-in";
    // Length and rate come from the track that was saved, not from the options.
    std::cout << " at " << decimalText(*bpm) << " bpm, " << secondsText(track->frames(), track->rate)
              << " s (" << track->frames() << " frames at " << track->rate << " Hz)\n";
    return 0;
}

} // namespace pendrel::cli

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TapCommand.h"

#include "tempo/TapTempo.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace pendrel::cli {
namespace {

// Turns taps into printed tempos by two routes that meet in tapAt. On a terminal, Enter keys are
// stamped with the steady clock; from a pipe, each line is parsed as a time in seconds. Both
// routes feed one series per run and print its estimate as soon as it has one. The terminal route
// first saves the terminal's settings in a variable shared with the signal handler, so that a
// normal end and Ctrl-C both put them back.
constexpr int endAfterMs = 10'000;

// At namespace scope because a signal handler is given nothing but the signal's number. It must be
// filled before the handlers are installed.
termios savedTerminal{};

// Ctrl-C leaves the terminal as it was found.
extern "C" void restoreAndExit(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    // _exit rather than exit: a handler may not run destructors or flush streams. The status
    // follows the shells' custom, so SIGINT (2) gives 130.
    _exit(128 + signal);
}

void tapAt(tempo::TapSeries& series, double seconds, std::ostream& out) {
    if (!series.tap(seconds))
        return;
    // The line is flushed at once, so a reader at the other end of a pipe sees each tempo as its
    // tap arrives.
    if (const auto tapped = series.estimate())
        out << tempo::describeTappedTempo(*tapped) << std::endl;
}

int tapOnTerminal() {
    if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return runTapLines(std::cin, std::cout, std::cerr);
    // Every key as it is pressed, unechoed: Enter must tap when it is hit, not when a line is done.
    termios raw = savedTerminal;
    // ISIG stays set, so Ctrl-C still raises SIGINT. Without ICANON, Ctrl-D no longer means end of
    // input but arrives as the byte 4, which the loop looks for.
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Installed after the settings are saved and before they are changed: a signal at any point
    // from here on finds something valid to restore.
    std::signal(SIGINT, restoreAndExit);
    std::signal(SIGTERM, restoreAndExit);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::cerr << "Tap Enter in time; q, Ctrl-D or " << endAfterMs / 1000 << " s without a tap ends.\n";

    tempo::TapSeries series;
    pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
    // Zero means the wait ran out and a negative result an error; both end the loop.
    while (poll(&input, 1, endAfterMs) > 0) {
        char key = 0;
        if (read(STDIN_FILENO, &key, 1) != 1 || key == 'q' || key == 'Q' || key == '\x04')
            break;
        // The terminal gives no time of its own: the moment the key is read is the tap's.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        if (key == '\n' || key == '\r')
            tapAt(series, std::chrono::duration<double>(now).count(), std::cout);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    return 0;
}

} // namespace

int runTapLines(std::istream& in, std::ostream& out, std::ostream& err) {
    tempo::TapSeries series;
    std::string line;
    // The number rises for blank lines too, so a complaint names the line as an editor counts it.
    for (int number = 1; std::getline(in, line); ++number) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        const auto last = line.find_last_not_of(" \t\r");
        double seconds = 0.0;
        const char* begin = line.data() + first;
        const char* end = line.data() + last + 1;
        // from_chars skips no blanks, hence the trimming: " 12.5\r" leaves "12.5". Comparing stop
        // with end refuses a figure with something after it, such as "12.5x".
        const auto [stop, error] = std::from_chars(begin, end, seconds);
        if (error != std::errc() || stop != end) {
            err << "pendrel-calc: tap: line " << number << " is no time in seconds: '"
                << line.substr(first, last + 1 - first) << "'\n";
            return 2;
        }
        tapAt(series, seconds, out);
    }
    return 0;
}

CLI::App* addTapCommand(CLI::App& root) {
    const std::string endAfter = std::to_string(endAfterMs / 1000) + " s";
    const std::string pause = std::to_string(static_cast<int>(tempo::tapPauseSeconds)) + " s";
    const std::string about =
        "Find a tempo from taps. On a terminal each Enter is a tap, and after every tap "
        "from the second on the tempo is printed as the window gives it (\"Tapped: 97.31 "
        "bpm from 8 taps\"); q, Ctrl-D or " +
        endAfter + " without a tap ends it. From a pipe, each line is one tap time in seconds";
    CLI::App* tap = root.add_subcommand("tap", about);
    tap->footer("The tempo is the slope of the least-squares line through the last " +
                std::to_string(tempo::maxTapsInFit) + " taps at most; a gap of more than " + pause +
                ", or of more than two beats, starts a new series. Exit status 2 for a piped line that is no "
                "time.");
    // Its own help only: --json and --locale are the pages'.
    tap->fallthrough(false);
    return tap;
}

int runTap() {
    if (isatty(STDIN_FILENO))
        return tapOnTerminal();
    return runTapLines(std::cin, std::cout, std::cerr);
}

} // namespace pendrel::cli

// SPDX-License-Identifier: GPL-3.0-or-later
// pendrel-calc: the figures of Pendrel's pages for scripts, without a window.
#include "calc/Version.h"
#include "cli/ClickCommand.h"
#include "cli/Commands.h"
#include "cli/LocaleSeparators.h"
#include "cli/Output.h"
#include "cli/StudioTempo.h"
#include "cli/TapCommand.h"
#include "cli/TempoCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <string_view>

namespace {

// Builds the command line, parses it and hands control to one command. Tempos named as jack or
// link after a page's name are replaced by figures before parsing, so the pages' options see only
// numbers. After parsing, the program's own --tempo is served first, then tap, click and tempo,
// and last the calculator pages, which alone need the locale's separators. Results go to stdout
// and complaints to stderr, with status 2 for bad input and 1 for a page that has no result.
constexpr int badInputStatus = 2;
constexpr int noResultStatus = 1;

// Lists the calculator pages alone: tap, click and tempo are not among the commands passed in.
std::string pageNames(const std::vector<pendrel::cli::Command>& commands) {
    std::string names;
    for (const auto& command : commands)
        names += (names.empty() ? "" : ", ") + command.app->get_name();
    return names;
}

// Every complaint is one line on stderr, so a script can show it as it is.
int badInput(std::string message) {
    // Messages from CLI11 or with a user's text in them may hold line breaks.
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::cerr << "pendrel-calc: " << message << '\n';
    return badInputStatus;
}

} // namespace

int main(int argc, char** argv) {
    using namespace pendrel;

    CLI::App app{"The calculators of Pendrel, the studio calculator, from the command line. Name a page, "
                 "then its inputs; every input left out takes the value the page starts with.",
                 "pendrel-calc"};
    app.set_version_flag("--version", std::string("pendrel-calc ") + calc::version);
    // The parser keeps references to this and the other option variables and writes to them in
    // parse(), so they must live at least until then.
    bool json = false;
    std::string localeName;
    app.add_flag("--json", json, "Print the results as JSON instead of labelled lines");
    CLI::Option* localeOption =
        app.add_option("--locale", localeName,
                       "Locale whose decimal and thousands separators the results use, such as "
                       "de_DE.UTF-8, de_CH or C, installed or not (default: the system's, from LC_ALL, "
                       "LC_NUMERIC or LANG)")
            ->type_name("NAME");
    std::string studioSource;
    CLI::Option* studioTempoOption =
        app.add_option("--tempo", studioSource,
                       "Print the tempo of the song playing in the studio once, as whole bpm, and exit: jack "
                       "(the JACK transport's timebase master) or link (the local network's Link session). "
                       "Stands alone; a page's own --tempo also takes jack or link")
            ->type_name("jack|link")
            ->check(CLI::IsMember({"jack", "link"}).description(""));
    // None is allowed so that --tempo can stand alone; a missing page is caught further down. At
    // most one means the search for the chosen page has a single answer.
    app.require_subcommand(0, 1);
    // --json and --locale may also come after the page's name.
    app.fallthrough();

    // Added after fallthrough() is set, because a CLI11 subcommand takes that setting from its
    // parent when it is created. This is what lets "tempo song.flac --json" work.
    const std::vector<cli::Command> commands = cli::addCommands(app);
    CLI::App* tap = cli::addTapCommand(app);
    cli::ClickOptions clickOptions;
    CLI::App* click = cli::addClickCommand(app, clickOptions);
    std::vector<std::string> tempoFiles;
    CLI::App* tempo = cli::addTempoCommand(app, tempoFiles);

    // A page's --tempo may name the studio's tempo instead of a figure: it is read before parsing. Only
    // what follows the page's name is a page's; the program's own --tempo is read once parsed.
    std::vector<std::string> args(argv, argv + argc);
    // With a filter, get_subcommands gives those defined; without one it gives those parsed, and
    // nothing is parsed yet.
    const std::vector<CLI::App*> subcommands = app.get_subcommands([](CLI::App*) { return true; });
    const auto pageName = std::find_if(args.begin() + 1, args.end(), [&](const std::string& arg) {
        return std::any_of(subcommands.begin(), subcommands.end(),
                           [&](CLI::App* subcommand) { return subcommand->check_name(arg); });
    });
    // In "pendrel-calc delay --tempo jack" the page is at index 1, so the value at index 3 is
    // replaced. In "pendrel-calc --tempo jack" no page is found, the index equals the size and
    // nothing is touched.
    if (const auto failed = cli::resolveStudioTempos(args, static_cast<std::size_t>(pageName - args.begin())))
        return *failed;
    // The program's name is left out of the reversal, so it is still at the front for the next
    // line to remove.
    std::reverse(args.begin() + 1, args.end()); // CLI11 takes the arguments as a reversed vector
    args.erase(args.begin());

    try {
        app.parse(args);
    } catch (const CLI::CallForHelp& e) {
        // Help and version requests derive from ParseError too, so they must be caught before it;
        // otherwise asking for help would count as bad input.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ExtrasError& e) {
        // With no subcommand recognised, the first leftover word is taken for a mistyped page
        // name. After a known page, a leftover is that page's problem and the parser's own message
        // fits better.
        if (app.get_subcommands().empty() && !app.remaining().empty())
            return badInput("unknown page '" + app.remaining().front() + "' (pages: " + pageNames(commands) +
                            ")");
        return badInput(e.what());
    } catch (const CLI::ParseError& e) {
        return badInput(e.what());
    }

    // Asked by count, since the option is only known to have been given once parsing is done.
    if (studioTempoOption->count() > 0) {
        if (!app.get_subcommands().empty())
            return badInput("--tempo " + studioSource +
                            " stands alone; a page's tempo goes after its name (delay --tempo " +
                            studioSource + ")");
        return cli::printStudioTempo(studioSource == "jack" ? cli::readJackTempo() : cli::readLinkTempo());
    }
    // These three commands return before the locale is looked up, so an unknown --locale name is
    // not reported for them.
    if (tap->parsed())
        return cli::runTap();
    // argc and argv are still as typed: only the copy in args had its tempos replaced.
    if (click->parsed())
        return cli::runClick(clickOptions, argc, argv);
    if (tempo->parsed())
        return cli::runTempo(tempoFiles, json, std::cout, std::cerr);

    calc::Separators separators = cli::systemSeparators();
    // The system's separators stand unless the option was given; a name that cannot be resolved is
    // an error, not a silent return to them.
    if (localeOption->count() > 0) {
        const auto named = cli::separatorsOfLocale(localeName);
        if (!named)
            return badInput("--locale: no locale '" + localeName +
                            "' (a language and country such as de_DE or de_DE.UTF-8, or C)");
        separators = *named;
    }

    const auto chosen = std::find_if(commands.begin(), commands.end(),
                                     [&](const cli::Command& c) { return c.app->parsed(); });
    if (chosen == commands.end())
        return badInput("name a page: " + pageNames(commands) + " (see --help)");

    cli::Outcome outcome;
    try {
        // Computing can still find fault with an input that parsed, and reports it with the
        // parser's own exception type, so it ends as bad input with status 2.
        outcome = chosen->compute(separators);
    } catch (const CLI::ParseError& e) {
        return badInput(e.what());
    }
    // A message means there is no result: nothing is printed on stdout, even with --json, so a
    // script must look at the status first.
    if (!outcome.message.empty()) {
        std::cerr << "pendrel-calc: " << outcome.message << '\n';
        return noResultStatus;
    }
    std::cout << (json ? cli::toJson(outcome.output) : cli::toText(outcome.output));
    return 0;
}

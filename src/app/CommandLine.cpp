// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "calc/Version.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace pendrel {
namespace {

// Sorts the arguments into Pendrel's own options, Qt's options and mistakes, and leaves argv as it
// was. readCommandLine walks them once from left to right; help, version or a mistake ends the
// walk at once, so whichever comes first decides the answer. Qt's options are looked up in a fixed
// table that tells how each may be written and whether a value follows, so that the value can be
// stepped over and left to Qt. The result carries its text ready to print, and exitStatus turns
// its action into a number.
struct QtOption {
    std::string_view name; // without its dashes: Qt takes "-platform" and "--platform" alike
    bool takesValue;
    bool takesEquals = false; // also written "-style=Fusion"
};

// The options QGuiApplication, QApplication and the X11 platform read and take out of the command
// line themselves.
constexpr std::array qtOptions{
    QtOption{"platform", true},
    QtOption{"platformpluginpath", true},
    QtOption{"platformtheme", true},
    QtOption{"plugin", true},
    QtOption{"qwindowgeometry", true},
    QtOption{"geometry", true},
    QtOption{"qwindowtitle", true},
    QtOption{"title", true},
    QtOption{"qwindowicon", true},
    QtOption{"icon", true},
    QtOption{"session", true, true},
    QtOption{"display", true},
    QtOption{"name", true},
    QtOption{"style", true, true},
    QtOption{"stylesheet", true, true},
    QtOption{"qmljsdebugger", false, true},
    QtOption{"reverse", false},
    QtOption{"widgetcount", false},
    QtOption{"testability", false},
    QtOption{"nograb", false},
    QtOption{"dograb", false},
    QtOption{"sync", false},
};

constexpr std::string_view newWindowOption = "--new-window";

std::string helpText() {
    return "Usage: pendrel [--new-window] [Qt options]\n"
           "\n"
           "Pendrel, the calculator for recording and mixing engineers: one window of fifteen pages\n"
           "that turn tempo, timecode, pitch and sampling rates into one another.\n"
           "\n"
           "Options:\n"
           "  --new-window  open a window of its own even while Pendrel runs; without it, a second\n"
           "                start raises the running Pendrel's window and ends\n"
           "  -h, --help    print this help and end\n"
           "  --version     print the version and end\n"
           "\n"
           "Qt's own options (-platform, -display, -style, -reverse and the others) are passed on\n"
           "to Qt. pendrel-calc gives every page's figures without a window. See pendrel(1).\n";
}

// Callers pass the bare reason; the program's name and the line end are added here.
CommandLine refuse(std::string text) {
    return {.action = CommandLine::Action::Refuse,
            .newWindow = false,
            .text = "pendrel: " + std::move(text) + "\n"};
}

} // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return {.action = CommandLine::Action::Help, .newWindow = false, .text = helpText()};
        if (arg == "--version")
            return {.action = CommandLine::Action::Version,
                    .newWindow = false,
                    .text = std::string("pendrel ") + calc::version + "\n"};
        if (arg == newWindowOption) {
            line.newWindow = true;
            continue;
        }
        // An empty argument and a lone "-" are refused here too. The size is tested first, so
        // arg[0] is never read from an empty view.
        if (arg.size() < 2 || arg[0] != '-')
            return refuse("takes no arguments, only options: '" + std::string(arg) +
                          "' (see pendrel --help)");

        const std::string_view bare = arg.substr(arg.starts_with("--") ? 2 : 1);
        // Without "=", find gives npos and the name is all of bare. "-style=Fusion" gives "style",
        // 5 characters against bare's 12, and that difference marks the "=" form below.
        const std::string_view name = bare.substr(0, bare.find('='));
        const auto qt = std::find_if(qtOptions.begin(), qtOptions.end(),
                                     [&](const QtOption& option) { return option.name == name; });
        if (qt == qtOptions.end())
            return refuse("unknown option '" + std::string(arg) + "' (see pendrel --help)");
        if (name.size() < bare.size()) { // written with "="
            if (!qt->takesEquals)
                return refuse("write " + std::string(arg.substr(0, arg.find('='))) +
                              " and its value as two arguments: '" + std::string(arg) + "'");
            continue;
        }
        // Stepping over the value keeps it from being read as an option: "-title --help" prints no
        // help. With "-display" last and argc 2, i goes from 1 to 2 and the option is refused.
        if (qt->takesValue && ++i == argc)
            return refuse(std::string(arg) + " needs a value (see pendrel --help)");
    }
    return line;
}

// Start gives 0 as well.
int exitStatus(const CommandLine& line) {
    return line.action == CommandLine::Action::Refuse ? 2 : 0;
}

} // namespace pendrel

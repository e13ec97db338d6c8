// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"
#include "calc/Rational.h"
#include "cli/Output.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Validator;
} // namespace CLI

namespace pendrel::cli {

// What a page's command gives once its options are read: the page's texts, or the
// page's own message where it has no result ("Playing Time is No Value!").
struct Outcome {
    PageOutput output;
    std::string message;
};

// One subcommand per page. `compute` reads the options the subcommand stored and
// hands them to the page's calculation unit; it throws CLI::ValidationError for a
// value that only the other options make out of range (a target frame of 29 at 25
// frames per second).
struct Command {
    CLI::App* app = nullptr;
    std::function<Outcome(const calc::Separators&)> compute;
};

// A decimal number as the command line writes it in every locale ("97.3"), as its exact value.
std::optional<calc::Rational> commandLineDecimal(const std::string& text);
// The check of an option that takes such a number between `low` and `high`, as the CM-Time page's.
CLI::Validator decimalIn(int low, int high);

// Adds every page's subcommand, with its options and their start-up values, to `root`.
std::vector<Command> addCommands(CLI::App& root);

} // namespace pendrel::cli

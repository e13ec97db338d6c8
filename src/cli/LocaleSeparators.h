// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"

#include <optional>
#include <string>

namespace pendrel::cli {

// The decimal and thousands separators of a named locale ("de_DE.UTF-8", or just "de_DE", gives ","
// and "."), from the locale data Qt carries (the Unicode CLDR's), not from the C library's compiled
// locales: a fresh system has none but C and POSIX, and the window reads the same data, so the two
// agree on every machine. Nullopt for a name whose language Qt does not know. "C" and "POSIX" give
// "." and ",".
std::optional<calc::Separators> separatorsOfLocale(const std::string& name);

// The user's own separators, from LC_ALL, LC_NUMERIC or LANG, read the way the window reads them;
// those of the C locale where they name none or an unknown one.
calc::Separators systemSeparators();

} // namespace pendrel::cli

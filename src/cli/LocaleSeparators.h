// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"

#include <optional>
#include <string>

namespace pendrel::cli {

// The decimal and thousands separators of a named locale ("de_DE.UTF-8" gives ","
// and "."), read from the C library's locale data. Nullopt when the system has no
// such locale. "C" and "POSIX" give "." and ",": the C locale names no thousands
// separator, and the figures still need one.
std::optional<calc::Separators> separatorsOfLocale(const std::string& name);

// The user's own separators, from LC_ALL, LC_NUMERIC or LANG as the C library reads
// them; those of the C locale where they name none or one the system lacks.
calc::Separators systemSeparators();

} // namespace pendrel::cli

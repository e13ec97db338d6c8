// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LocaleSeparators.h"

#include <langinfo.h>
#include <locale.h>

namespace pendrel::cli {

std::optional<calc::Separators> separatorsOfLocale(const std::string& name) {
    // A private locale object: the process's own locale stays "C", so nothing
    // else (CLI11's number parsing among it) reads numbers the user's way.
    locale_t locale = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return std::nullopt;
    calc::Separators separators{nl_langinfo_l(RADIXCHAR, locale), nl_langinfo_l(THOUSEP, locale)};
    freelocale(locale);

    const calc::Separators plain;
    if (separators.decimal.empty())
        separators.decimal = plain.decimal;
    if (separators.thousands.empty())
        separators.thousands = separators.decimal == plain.thousands ? plain.decimal : plain.thousands;
    return separators;
}

calc::Separators systemSeparators() {
    // The empty name makes the C library look at LC_ALL, LC_NUMERIC and LANG in turn.
    return separatorsOfLocale("").value_or(calc::Separators{});
}

} // namespace pendrel::cli

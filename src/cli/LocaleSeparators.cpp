// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LocaleSeparators.h"

#include <QLocale>

namespace pendrel::cli {
namespace {

calc::Separators separatorsOf(const QLocale& locale) {
    return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

// "C", "POSIX", "C.UTF-8": Qt gives the C locale for these and for every name it does not know, so
// only these may come back as the C locale.
bool namesTheCLocale(const std::string& name) {
    const std::string base = name.substr(0, name.find_first_of(".@"));
    return base == "C" || base == "POSIX";
}

} // namespace

std::optional<calc::Separators> separatorsOfLocale(const std::string& name) {
    const QLocale locale(QString::fromStdString(name));
    if (locale.language() == QLocale::C && !namesTheCLocale(name))
        return std::nullopt;
    return separatorsOf(locale);
}

calc::Separators systemSeparators() {
    return separatorsOf(QLocale::system());
}

} // namespace pendrel::cli

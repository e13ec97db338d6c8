// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SystemSeparators.h"

#include <QLocale>

namespace pendrel {

// Hands a locale's number separators on as UTF-8 strings, in which one separator may take several
// bytes.
calc::Separators separatorsOf(const QLocale& locale) {
    return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

calc::Separators systemSeparators() {
    // Read anew at each call; nothing is kept here.
    return separatorsOf(QLocale::system());
}

} // namespace pendrel

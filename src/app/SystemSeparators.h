// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"

class QLocale;

namespace pendrel {

// The decimal and thousands separators of a locale, for the calculation core.
calc::Separators separatorsOf(const QLocale& locale);

// The user's own separators, read from the desktop's regional settings.
calc::Separators systemSeparators();

} // namespace pendrel

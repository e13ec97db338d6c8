// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/Version.h"

namespace pendrel::calc {

// PENDREL_VERSION is given to this file alone (src/calc/CMakeLists.txt), so a new version rebuilds one
// file.
const char* const version = PENDREL_VERSION;

std::string programTitle() {
    return std::string("Pendrel for Windows v") + version;
}

} // namespace pendrel::calc

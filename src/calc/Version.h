// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace pendrel::calc {

// Pendrel's version as the project in CMakeLists.txt sets it ("1.7.5"): the window's title, the
// version box, the front page and pendrel-calc --version all read it here.
extern const char* const version;

// "Pendrel for Windows v1.7.5": the window's title and the version box's first line.
std::string programTitle();

} // namespace pendrel::calc

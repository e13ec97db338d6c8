// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JackTempo.h"

#include "cli/LinkTempo.h"

#include <iostream>

namespace pendrel::cli {

// Turns a tempo result into output and an exit status: notes and errors go to stderr, so stdout
// holds the bare number for scripts.
int printStudioTempo(const StudioTempo& tempo) {
    if (!tempo.bpm) {
        std::cerr << "pendrel-calc: " << tempo.error << '\n';
        return tempo.status;
    }
    if (!tempo.note.empty())
        std::cerr << "pendrel-calc: " << tempo.note << '\n';
    std::cout << *tempo.bpm << '\n';
    return 0;
}

} // namespace pendrel::cli

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/JackTempo.h"

#include "sync/JackLink.h"
#include "sync/MasterFigures.h"
#include "sync/TempoFollower.h"

#include <iostream>
#include <string>

namespace pendrel::cli {

int printJackTempo() {
    std::string error;
    const std::optional<sync::TransportReading> reading = sync::JackLink::readOnce(&error);
    if (!reading) {
        std::cerr << "pendrel-calc: " << error << '\n';
        return 2;
    }
    if (!reading->bbt) {
        std::cerr << "pendrel-calc: no JACK timebase master is publishing a tempo\n";
        return 1;
    }
    // In the window's words: a figure that is no tempo is said so, and gives no tempo here either.
    const std::string described = sync::TempoFollower::describe(reading->bpm);
    if (!sync::usableTempo(reading->bpm)) {
        std::cerr << "pendrel-calc: JACK's timebase master publishes " << described << '\n';
        return 1;
    }
    const sync::TempoFollower::Shown shown = sync::TempoFollower::round(reading->bpm);
    if (shown.clamped)
        std::cerr << "pendrel-calc: JACK's tempo is " << described << '\n';
    std::cout << shown.bpm << '\n';
    return 0;
}

} // namespace pendrel::cli

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StudioTempo.h"

#include "link/LinkSession.h"
#include "sync/JackClient.h"
#include "sync/MasterFigures.h"
#include "sync/TempoFollower.h"

#include <chrono>
#include <iostream>
#include <string_view>
#include <thread>

namespace pendrel::cli {

namespace {

StudioTempo failed(int status, std::string error) {
    StudioTempo tempo;
    tempo.status = status;
    tempo.error = std::move(error);
    return tempo;
}

StudioTempo shown(double exact, const std::string& whose) {
    const sync::TempoFollower::Shown rounded = sync::TempoFollower::round(exact);
    StudioTempo tempo;
    tempo.bpm = rounded.bpm;
    if (rounded.clamped)
        tempo.note = whose + " tempo is " + sync::TempoFollower::describe(exact);
    return tempo;
}

// What a reading has to say, in one line on stderr: why it gave no tempo, or the note beside one.
void sayOnStderr(const StudioTempo& tempo) {
    if (!tempo.bpm)
        std::cerr << "pendrel-calc: " << tempo.error << '\n';
    else if (!tempo.note.empty())
        std::cerr << "pendrel-calc: " << tempo.note << '\n';
}

} // namespace

StudioTempo readJackTempo() {
    std::string error;
    const std::optional<sync::TransportReading> reading = sync::JackClient::readOnce(&error);
    if (!reading)
        return failed(2, error);
    if (!reading->bbt)
        return failed(1, "no JACK timebase master is publishing a tempo");
    // In the window's words: a figure that is no tempo is said so, and gives no tempo here either.
    if (!sync::usableTempo(reading->bpm))
        return failed(1, "JACK's timebase master publishes " + sync::TempoFollower::describe(reading->bpm));
    return shown(reading->bpm, "JACK's");
}

StudioTempo readLinkTempo(int waitMs) {
    link::LinkSession session(120.0);
    session.enable(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (session.read().peers == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (session.read().peers == 0)
        return failed(2, "no other Link peer answered within " + std::to_string(waitMs / 1000) + " s");
    // A newcomer takes the session it finds: once a peer is counted, the session's tempo is the peers'.
    const double bpm = session.read().bpm;
    session.enable(false);
    return shown(bpm, "the Link session's");
}

int printStudioTempo(const StudioTempo& tempo) {
    sayOnStderr(tempo);
    if (!tempo.bpm)
        return tempo.status;
    std::cout << *tempo.bpm << '\n';
    return 0;
}

std::optional<int> resolveStudioTempos(std::vector<std::string>& args, std::size_t from) {
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::string* value = nullptr;
        std::string prefix;
        if ((arg == "--tempo" || arg == "-t") && i + 1 < args.size()) {
            value = &args[++i];
        } else if (arg.starts_with("--tempo=")) {
            prefix = "--tempo=";
            value = &args[i];
        }
        if (!value)
            continue;
        const std::string source = value->substr(prefix.size());
        if (source != "jack" && source != "link")
            continue;
        const StudioTempo tempo = source == "jack" ? readJackTempo() : readLinkTempo();
        sayOnStderr(tempo);
        if (!tempo.bpm)
            return tempo.status;
        *value = prefix + std::to_string(*tempo.bpm);
    }
    return std::nullopt;
}

} // namespace pendrel::cli

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests' metronome drivers open, as the window does: the click player on the sound server and a
// JACK client for the MIDI clock, both playing one beat's owner's decisions.
#include "../audio/OwnedBeat.h"
#include "audio/ClickPlayer.h"
#include "sync/JackClient.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

namespace pendrel::testing {

// Opens the click from `file` and the JACK client, which reads `beat`'s snapshots; says "error ..." on
// stdout and gives nothing when either cannot be had.
inline std::unique_ptr<sync::JackClient> openPlayerAndClock(audio::ClickPlayer& player, OwnedBeat& beat,
                                                            const QString& file) {
    if (!player.open(file)) {
        std::printf("error %s\n", qPrintable(player.errorString()));
        return nullptr;
    }
    std::string why;
    std::unique_ptr<sync::JackClient> jack =
        sync::JackClient::open({.clientName = "Pendrel", .click = {}, .beats = &beat.jackBeats}, &why);
    if (!jack)
        std::printf("error %s\n", why.c_str());
    return jack;
}

// After `idleMs`, starts the metronome from idle (the click and the clock together), stops it `seconds`
// later and ends the program 300 ms after that.
inline void runMetronome(QCoreApplication& app, OwnedBeat& beat, int idleMs, double seconds) {
    QTimer::singleShot(idleMs, &app, [&app, &beat, seconds] {
        beat.start();
        QTimer::singleShot(int(seconds * 1000), &app, [&app, &beat] {
            beat.stop();
            QTimer::singleShot(300, &app, &QCoreApplication::quit);
        });
    });
}

} // namespace pendrel::testing

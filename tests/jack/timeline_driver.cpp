// SPDX-License-Identifier: GPL-3.0-or-later
// Plays the metronome as the window does when not following JACK: the sound server's click and JACK's
// MIDI clock, both from the beat owner's one timeline. The tempo is set at the open, and the metronome
// starts --idle-ms later from idle: the first click falls on the running timeline's next beat. Prints
// "open" once JACK's ports are there, and ends --seconds after Start.
//   timeline_driver --tempo <bpm> --idle-ms <ms> --seconds <s> --file <click.wav>
#include "MetronomeDriver.h"

#include "audio/ClickPlayer.h"
#include "sync/JackClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption tempo("tempo", "Tempo.", "bpm", "120");
    const QCommandLineOption seconds("seconds", "How long to play.", "s", "6");
    const QCommandLineOption file("file", "Click sound to open.", "path", "click.wav");
    const QCommandLineOption idle("idle-ms", "How long the timeline runs silently before Start.", "ms",
                                  "1300");
    parser.addOptions({tempo, seconds, file, idle});
    parser.process(app);

    pendrel::audio::ClickPlayer player;
    pendrel::testing::OwnedBeat beat(player);
    const std::unique_ptr<pendrel::sync::JackClient> jack =
        pendrel::testing::openPlayerAndClock(player, beat, parser.value(file));
    if (!jack)
        return 2;
    beat.tempo(parser.value(tempo).toInt());
    std::printf("open clock=%s\n", jack->clockPortName().c_str());
    std::fflush(stdout);
    pendrel::testing::runMetronome(app, beat, parser.value(idle).toInt(), parser.value(seconds).toDouble());
    return app.exec();
}

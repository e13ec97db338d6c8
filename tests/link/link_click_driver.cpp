// SPDX-License-Identifier: GPL-3.0-or-later
// Plays the metronome as the window does with Link on: the window's Link side hands the session's beats
// to the click player, whose timeline the sound server's click and JACK's MIDI clock both play. Joins
// the session, waits for another peer, starts the metronome --idle-ms later, and ends --seconds after
// Start. Prints "open" once JACK's ports are there, then "joined BPM" once a peer is found. Started by
// link_click_phase_test inside its private network; anywhere else it refuses to run.
//   link_click_driver --idle-ms <ms> --seconds <s> --file <click.wav>
#include "PrivateNetwork.h"

#include "MetronomeDriver.h"
#include "app/LinkSync.h"

#include "audio/ClickPlayer.h"
#include "link/LinkSession.h"
#include "sync/JackClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!pendrel::testing::onlyLoopback()) {
        std::printf("error %s\n", pendrel::testing::refusal());
        return 2;
    }
    QCommandLineParser parser;
    const QCommandLineOption seconds("seconds", "How long to play.", "s", "5");
    const QCommandLineOption file("file", "Click sound to open.", "path", "click.wav");
    const QCommandLineOption idle("idle-ms", "How long after joining the metronome starts.", "ms", "1000");
    parser.addOptions({seconds, file, idle});
    parser.process(app);

    pendrel::audio::ClickPlayer player;
    pendrel::testing::OwnedBeat beat(player);
    const std::unique_ptr<pendrel::sync::JackClient> jack =
        pendrel::testing::openPlayerAndClock(player, beat, parser.value(file));
    if (!jack)
        return 2;
    // The window's wiring: the session's beats to the beat's owner, which both players play.
    pendrel::LinkSync link;
    QObject::connect(&link, &pendrel::LinkSync::sessionBeats, &app,
                     [&](const pendrel::tempo::BeatTimeline& t) {
                         using pendrel::tempo::BeatProposal;
                         using pendrel::tempo::BeatSource;
                         beat.owner.propose(BeatProposal::source(BeatSource::LinkSession));
                         beat.owner.propose(BeatProposal::followed(BeatSource::LinkSession, t));
                     });
    std::printf("open clock=%s\n", jack->clockPortName().c_str());
    std::fflush(stdout);
    link.start(120);
    QTimer wait;
    wait.setInterval(20);
    QObject::connect(&wait, &QTimer::timeout, &app, [&] {
        const auto reading = link.session()->read();
        if (reading.peers == 0)
            return;
        wait.stop();
        std::printf("joined %.3f\n", reading.bpm);
        std::fflush(stdout);
        pendrel::testing::runMetronome(app, beat, parser.value(idle).toInt(),
                                       parser.value(seconds).toDouble());
    });
    wait.start();
    return app.exec();
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Plays the click player on the default output device in a scripted way, for the end-to-end test to
// record. It prints one line per event on stdout:
//   opened rate=<Hz> channels=<n>
//   segment bpm=<T> clicks=<heard clicks> underruns=<device underruns so far>
//   failed <error>            (deviceFailed, as emitted)
//   error <errorString()>     (open() failed; exit code 2, unless --retry-open)
//   stopped after=<beat> streaming=<0|1>   (--stop-start: Stop came 300 ms after that beat was heard;
//                             whether a stream to the server is left after it)
//   end clicks=<n> underruns=<n> dropped=<n> first=<beat> origin_us=<beat 0 of the timeline played>
//       beats=<every beat heard, in order, comma-separated>   (the modes other than --tempos, at the end)
//   started origin_us=<monotonic microseconds of the grid's origin>   (--until-failure, --changes)
//   pressed beat=<k> before_ms=<ms>   (--start-after-idle: Start came that long before beat k)
//   first beat=<index of the first click heard after Start>
//   tapped origin_us=<the 120 grid's origin> taps=<us>,<us>,... stop_us=<when Stop came>   (--taps;
//                             monotonic microseconds)
#include "OwnedBeat.h"
#include "audio/ClickPlayer.h"
#include "audio/ClickSound.h"
#include "tempo/TapTempo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

using pendrel::audio::ClickPlayer;

namespace {

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::int64_t monotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

void say(const QString& line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption tempos("tempos", "Comma-separated tempos to play in turn.", "bpm",
                                    "60,97,233,240");
    const QCommandLineOption seconds("seconds", "How long each tempo plays at least.", "s", "3");
    const QCommandLineOption minBeats("min-beats", "How many beats each tempo plays at least.", "n", "5.5");
    const QCommandLineOption gap("gap-ms", "Silence between tempos.", "ms", "1600");
    const QCommandLineOption busy("busy", "Keep this (GUI) thread busy for 200 ms at a time while playing.");
    const QCommandLineOption untilFailure("until-failure",
                                          "Play at 120 bpm for this long, reporting device failures.", "s");
    const QCommandLineOption file("file", "Click sound to open.", "path", "click.wav");
    const QCommandLineOption tempo("tempo", "Tempo of --until-failure and --retry-open.", "bpm", "120");
    const QCommandLineOption stopStart(
        "stop-start", "At 120 bpm: Stop 300 ms after beat 4 is heard, wait, then Start from idle for 2 s.");
    const QCommandLineOption retryOpen("retry-open",
                                       "Until open() succeeds (at most this long), call it again every "
                                       "250 ms, as a user pressing Start would; then play for 5 s.",
                                       "s");
    const QCommandLineOption startAfterIdle(
        "start-after-idle",
        "Open, restart the grid, stay idle this long, then Start 110 ms before the next beat; play six "
        "beats and Stop a quarter beat after the last.",
        "s");
    const QCommandLineOption changes(
        "changes", "At 120 bpm from stopped: a tempo change to 97, a restart and a change to 240 while "
                   "sounding, 1.3 s apart; Stop a quarter beat after a click.");
    const QCommandLineOption fadeStop(
        "fade-stop", "Start from stopped; Stop this many milliseconds after the third click is heard.", "ms");
    const QCommandLineOption taps(
        "taps",
        "At 120 bpm from stopped, with the grid's origin given: six taps at exactly the tapped "
        "tempo, each handed on 3 ms after it was made, as an input event is; play on 3 s, then Stop.");
    const QCommandLineOption tapTempo("tap-bpm", "The tempo --taps taps, not necessarily whole.", "bpm",
                                      "97");
    const QCommandLineOption startAfterOpen(
        "start-after-open", "Start from stopped this many milliseconds after the open; play four beats.",
        "ms");
    const QCommandLineOption meter("meter",
                                   "With --tempos: beats a bar (0: none) and clicks a beat, as \"3,2\"; each "
                                   "tempo's first beat is a bar's first.",
                                   "bar,steps", "0,1");
    const QCommandLineOption accentSound(
        "accent-sound", "A WAV file of the user's own for the accent, set once the click is open.", "file");
    parser.addOptions({tempos, seconds, minBeats, gap, busy, untilFailure, file, tempo, stopStart, retryOpen,
                       startAfterIdle, changes, fadeStop, taps, tapTempo, startAfterOpen, meter,
                       accentSound});
    parser.process(app);

    ClickPlayer player;
    pendrel::testing::OwnedBeat beat(player);
    qint64 heard = 0;
    QObject::connect(&player, &ClickPlayer::clickAudible, &app, [&heard](qint64) { ++heard; });
    QObject::connect(&player, &ClickPlayer::deviceFailed, &app,
                     [](const QString& error) { say(QStringLiteral("failed ") + error); });

    if (!player.open(parser.value(file))) {
        say(QStringLiteral("error ") + player.errorString());
        if (!parser.isSet(retryOpen))
            return 2;
        QElapsedTimer waited;
        waited.start();
        while (!player.open(parser.value(file))) {
            if (waited.elapsed() > parser.value(retryOpen).toDouble() * 1000)
                return 2;
            runFor(250);
        }
    }
    if (parser.isSet(accentSound)) {
        QString why;
        std::optional<pendrel::audio::ClickSound> own =
            pendrel::audio::ClickSound::load(parser.value(accentSound), &why);
        if (!own) {
            say(QStringLiteral("error ") + why);
            return 2;
        }
        player.setOwnSounds({.normal = {}, .accent = std::move(*own), .sub = {}});
    }
    say(QStringLiteral("opened rate=%1 channels=%2")
            .arg(player.format().sampleRate)
            .arg(player.format().channels));
    // A sink that idled before the stream was made has rendered up to 2 s ahead, and the stream made
    // at the open is first heard after that: the window opens the click at start-up, long before a
    // Start. Modes that count every beat from the first wait that out.
    const bool countsFromFirstBeat = !parser.isSet(untilFailure) && !parser.isSet(retryOpen) &&
                                     !parser.isSet(startAfterIdle) && !parser.isSet(startAfterOpen);
    if (countsFromFirstBeat)
        runFor(2200);

    // A stand-in for a window that blocks its event loop now and then: nothing the player needs may
    // depend on this thread being free.
    QTimer hog;
    QObject::connect(&hog, &QTimer::timeout, &app, [] {
        QElapsedTimer spin;
        spin.start();
        while (spin.elapsed() < 200) {
        }
    });
    if (parser.isSet(busy))
        hog.start(260);

    qint64 firstBeat = 0; // the first beat heard after Start
    QStringList beats;    // every beat heard, in order
    QObject::connect(&player, &ClickPlayer::clickAudible, &app, [&firstBeat, &beats](qint64 beat) {
        if (firstBeat == 0)
            firstBeat = beat;
        beats << QString::number(beat);
    });
    auto sayEnd = [&] {
        say(QStringLiteral("end clicks=%1 underruns=%2 dropped=%3 first=%4 origin_us=%5 beats=%6")
                .arg(heard)
                .arg(player.underrunCount())
                .arg(player.droppedBeats())
                .arg(firstBeat)
                .arg(player.timeline().originNs / 1000)
                .arg(beats.join(QLatin1Char(','))));
    };
    // The clicks heard from now on, by beat index.
    auto waitForBeat = [&](qint64 wanted, int timeoutMs) {
        QEventLoop loop;
        QObject::connect(&player, &ClickPlayer::clickAudible, &loop, [&](qint64 beat) {
            if (beat >= wanted)
                loop.quit();
        });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    };

    if (parser.isSet(startAfterIdle)) {
        const int bpm = parser.value(tempo).toInt();
        beat.tempo(bpm);
        beat.restart();
        const std::int64_t origin = monotonicUs();
        runFor(int(parser.value(startAfterIdle).toDouble() * 1000));
        // The grid has run on silently; Start 110 ms before its next beat that is at least that far off.
        const double beatUs = 60e6 / bpm;
        auto k = qint64(std::ceil((monotonicUs() - origin + 130'000) / beatUs));
        const auto pressAt = origin + std::int64_t(k * beatUs) - 110'000;
        runFor(int(std::max<std::int64_t>(0, (pressAt - monotonicUs() - 3000) / 1000)));
        while (monotonicUs() < pressAt) {
        }
        const std::int64_t before = origin + std::int64_t(k * beatUs) - monotonicUs();
        beat.start();
        say(QStringLiteral("pressed beat=%1 before_ms=%2").arg(k).arg(before / 1000));
        waitForBeat(k + 5, 10000);
        runFor(int(beatUs / 4000));
        beat.stop();
        runFor(300);
        say(QStringLiteral("first beat=%1").arg(firstBeat));
        sayEnd();
        return 0;
    }

    if (parser.isSet(startAfterOpen)) {
        runFor(parser.value(startAfterOpen).toInt());
        beat.startFresh(parser.value(tempo).toInt());
        say(QStringLiteral("started origin_us=%1").arg(monotonicUs()));
        waitForBeat(4, 10000);
        runFor(int(15'000 / parser.value(tempo).toInt())); // a quarter beat
        beat.stop();
        runFor(300);
        sayEnd();
        return 0;
    }

    if (parser.isSet(changes)) {
        beat.startFresh(120);
        say(QStringLiteral("started origin_us=%1").arg(monotonicUs()));
        runFor(1300);
        beat.tempo(97);
        runFor(1300);
        beat.restart();
        runFor(1300);
        beat.tempo(240);
        runFor(1300);
        waitForBeat(0, 2000);
        runFor(60);
        beat.stop();
        runFor(300);
        sayEnd();
        return 0;
    }

    if (parser.isSet(taps)) {
        using namespace std::chrono;
        const auto usOf = [](steady_clock::time_point t) {
            return duration_cast<microseconds>(t.time_since_epoch()).count();
        };
        const auto origin = steady_clock::now();
        beat.tempo(120);
        beat.restart(pendrel::tempo::toMonotonicNs(origin));
        beat.start();
        runFor(2100);
        pendrel::tempo::TapSeries series;
        const auto first = steady_clock::now() + milliseconds(100);
        QStringList times;
        for (int k = 0; k < 6; ++k) {
            const auto at = first + duration_cast<steady_clock::duration>(
                                        duration<double>(k * 60.0 / parser.value(tapTempo).toDouble()));
            const auto handled = at + milliseconds(3);
            runFor(int(std::max<std::int64_t>(
                0, duration_cast<milliseconds>(handled - steady_clock::now()).count() - 5)));
            while (steady_clock::now() < handled) {
            }
            series.tap(duration<double>(at.time_since_epoch()).count());
            if (const auto tapped = series.estimate())
                beat.owner.propose(
                    pendrel::tempo::BeatProposal::tap(tapped->bpm, pendrel::tempo::toMonotonicNs(at)));
            times << QString::number(usOf(at));
        }
        runFor(3000);
        const auto stop = steady_clock::now();
        beat.stop();
        runFor(300);
        say(QStringLiteral("tapped origin_us=%1 taps=%2 stop_us=%3")
                .arg(usOf(origin))
                .arg(times.join(u','))
                .arg(usOf(stop)));
        sayEnd();
        return 0;
    }

    if (parser.isSet(fadeStop)) {
        beat.startFresh(parser.value(tempo).toInt());
        // The third click heard (a stream just made may start a beat or two late).
        {
            QEventLoop loop;
            QObject::connect(&player, &ClickPlayer::clickAudible, &loop, [&] {
                if (heard >= 3)
                    loop.quit();
            });
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        runFor(parser.value(fadeStop).toInt());
        beat.stop();
        runFor(1000);
        sayEnd();
        return 0;
    }

    if (parser.isSet(untilFailure) || parser.isSet(retryOpen)) {
        // Start from stopped; a lost server is picked up again by the player itself.
        beat.startFresh(parser.value(tempo).toInt());
        say(QStringLiteral("started origin_us=%1").arg(monotonicUs()));
        runFor(parser.isSet(retryOpen) ? 5000 : int(parser.value(untilFailure).toDouble() * 1000));
        sayEnd();
        return 0;
    }

    if (parser.isSet(stopStart)) {
        runFor(300);
        beat.startFresh(120);
        // Stop while beat 5 is already rendered and queued: it must not be heard.
        QEventLoop untilFourth;
        QObject::connect(&player, &ClickPlayer::clickAudible, &untilFourth, [&](qint64 beat) {
            if (beat == 4)
                untilFourth.quit();
        });
        QTimer::singleShot(10000, &untilFourth, &QEventLoop::quit);
        untilFourth.exec();
        runFor(300);
        beat.stop();
        const qint64 heardAtStop = heard;
        runFor(100); // the fade-out of a sounding click, then the stream is corked
        say(QStringLiteral("stopped after=%1 streaming=%2")
                .arg(heardAtStop)
                .arg(player.isStreaming() ? 1 : 0));
        runFor(1200);
        // Start from idle: the grid has run on silently, the next click is on it.
        beat.start();
        runFor(2000);
        beat.stop();
        runFor(300);
        sayEnd();
        return 0;
    }

    runFor(300); // let the stream settle before the first tempo
    const QStringList bars = parser.value(meter).split(QLatin1Char(','));
    const int steps = std::max(1, bars.value(1).toInt());
    beat.owner.propose(
        pendrel::tempo::BeatProposal::bars(pendrel::tempo::Meter::bar(bars.value(0).toInt(), steps)));
    for (const QString& text : parser.value(tempos).split(QLatin1Char(','))) {
        const int bpm = text.toInt();
        heard = 0;
        // Start from stopped: a fresh grid, first click one beat from now.
        beat.startFresh(bpm);
        QElapsedTimer sinceStart;
        sinceStart.start();
        // Stop half a step after a click: a Stop at the very instant a click begins may or may not let
        // it be heard (within the server's latency), and the count below must not depend on a race.
        // The busy spells end well before that moment, so a late timer cannot move the Stop onto the
        // next click.
        const double beatSeconds = 60.0 / bpm;
        const double wanted =
            std::max(parser.value(seconds).toDouble(), parser.value(minBeats).toDouble() * beatSeconds);
        const qint64 stopAt = qint64((std::floor(wanted / beatSeconds) + 0.5 / steps) * beatSeconds * 1000);
        if (hog.isActive()) {
            runFor(int(std::max<qint64>(0, stopAt - 400 - sinceStart.elapsed())));
            hog.stop();
        }
        runFor(int(std::max<qint64>(0, stopAt - sinceStart.elapsed())));
        beat.stop();
        if (parser.isSet(busy))
            hog.start(260);
        runFor(parser.value(gap).toInt());
        say(QStringLiteral("segment bpm=%1 clicks=%2 underruns=%3")
                .arg(bpm)
                .arg(heard)
                .arg(player.underrunCount()));
    }
    hog.stop();
    player.close();
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Sync > Follow JACK Tempo against a real jackd and the tests' timebase master: every page, every
// mirror and the dl-MS texts follow the master's tempo, whole and held against flicker; the user's
// own change ends following; a missing or vanishing server is said once.
#include "JackCapture.h"
#include "JackProcesses.h"
#include "UiFixture.h"

#include "app/JackSync.h"
#include "app/SyncController.h"

#include "audio/ClickPlayer.h"
#include "audio/ClickSound.h"
#include "audio/WavReader.h"
#include "calc/DelayMs.h"
#include "sync/TempoFollower.h"
#include "tempo/MonotonicClock.h"
#include "ui/MetronomePage.h"
#include "ui/TrackBar.h"

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

using namespace pendrel::testing;

namespace {} // namespace

class FollowJackTest : public pendrel::test::UiFixture {
    Q_OBJECT

    // One server name for every test here: they run one after another.
    Child m_server;
    Child m_master;

    QStringList delayTexts() {
        QStringList texts;
        for (int i = 1; i <= 12; ++i)
            texts << textOf(qPrintable(QStringLiteral("D%1").arg(i)));
        return texts;
    }
    static QStringList delayTextsOf(int bpm) {
        QStringList texts;
        for (const std::string& t : pendrel::calc::delayMs(bpm, {.decimal = ".", .thousands = ","}).texts)
            texts << QString::fromStdString(t);
        return texts;
    }
    QAction* follow() { return control<QAction>("FollowJack1"); }

    // The window following a test master at `bpm` with `beatsPerBar`, the pages at `shown`, the page's
    // bar at `bar` ("Off": none), and the metronome started with Pendrel's two ports there.
    void startFollowedClick(const char* bpm, const char* beatsPerBar, int shown, const char* bar) {
        m_server = startJackServer("window");
        m_master = startMaster(TIMEBASE_MASTER, bpm, beatsPerBar);
        openWindow({.decimal = ".", .thousands = ","});
        control<QComboBox>("BeatsPerBar")->setCurrentText(QString::fromLatin1(bar));
        follow()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(shown), 2000);
        QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(portsOf("Pendrel").size(), std::size_t(2), 5000);
    }

    // CPU seconds this process (the window and Pendrel's JACK client in it) takes over `ms` of waiting.
    static double cpuSecondsOver(int ms) {
        timespec before{}, after{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
        QTest::qWait(ms);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
        return double(after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
    }

private slots:
    void init() { fixtureInit(); }
    void cleanup() {
        fixtureCleanup();
        m_master.stop();
        m_server.stop();
    }

    void every_page_follows_the_masters_whole_tempo() {
        m_server = startJackServer("window");
        m_master = startMaster(TIMEBASE_MASTER, "97.3");
        openWindow({.decimal = ".", .thousands = ","});
        QVERIFY(follow()->isCheckable());
        QVERIFY(!follow()->isChecked());
        follow()->trigger();
        QVERIFY(follow()->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 2000);
        QCOMPARE(delayTexts(), delayTextsOf(97));
        QCOMPARE(control<QLineEdit>("Tempo1")->toolTip(), QStringLiteral("Following JACK: 97.30 bpm"));
        QCOMPARE(control<pendrel::ui::TrackBar>("TrackBarpTempo")->toolTip(),
                 QStringLiteral("Following JACK: 97.30 bpm"));
        // CM-Time keeps a tempo of its own, and its tips say nothing of JACK.
        QCOMPARE(control<QLineEdit>("cmTempo")->toolTip(), QStringLiteral("Input Tempo"));

        m_master.send("tempo 133.5");
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(134), 2000);
        QCOMPARE(delayTexts(), delayTextsOf(134));

        // A master wavering around 120.5 shows 120 and stays there.
        m_master.send("tempo 120.4");
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(120), 2000);
        for (const char* tempo : {"120.6", "120.4", "120.6", "120.5", "120.6"}) {
            m_master.send(std::string("tempo ") + tempo);
            QTest::qWait(150);
            QVERIFY2(everyPageShows(120), tempo);
        }
        QTRY_COMPARE(control<QLineEdit>("Tempo1")->toolTip(), QStringLiteral("Following JACK: 120.60 bpm"));

        // Stopped: the last tempo stands.
        m_master.send("stop");
        QTest::qWait(200);
        m_master.send("tempo 150");
        QTest::qWait(300);
        QVERIFY(everyPageShows(120));

        // Unchecked: the tempo shown stays, the master no longer moves it, the tips are the page's own.
        m_master.send("start");
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(150), 2000);
        follow()->trigger();
        QVERIFY(!follow()->isChecked());
        m_master.send("tempo 90");
        QTest::qWait(300);
        QVERIFY(everyPageShows(150));
        QCOMPARE(control<QLineEdit>("Tempo1")->toolTip(), QStringLiteral("Input Tempo"));
        QCOMPARE(delayTexts(), delayTextsOf(150));
    }

    void the_users_own_tempo_ends_following_and_stands() {
        m_server = startJackServer("window");
        m_master = startMaster(TIMEBASE_MASTER, "97.3");
        openWindow({.decimal = ".", .thousands = ","});
        follow()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 2000);
        // The user drags the Samples page's track bar.
        control<pendrel::ui::TrackBar>("TrackBarSample")->setValue(150);
        QVERIFY(!follow()->isChecked());
        QVERIFY(everyPageShows(150));
        m_master.send("tempo 133.5");
        QTest::qWait(300);
        QVERIFY(everyPageShows(150));
        QCOMPARE(delayTexts(), delayTextsOf(150));
    }

    // While following, the click is JACK's: the sound server's player falls silent and the pendulum
    // swings with JACK's clicks; unchecked, the sound server's click comes back.
    void the_metronome_clicks_through_jack_while_following() {
        m_server = startJackServer("window");
        m_master = startMaster(TIMEBASE_MASTER, "97.3");
        openWindow({.decimal = ".", .thousands = ","});
        auto* player = window().findChild<pendrel::audio::ClickPlayer*>(QStringLiteral("MediaPlayer1"));
        auto* page = control<pendrel::ui::MetronomePage>("TabMetro");
        QTRY_VERIFY_WITH_TIMEOUT(player->isOpen(), 5000);
        follow()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 2000);
        QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
        QVERIFY(page->metroRunning());
        QVERIFY(!player->isSounding());
        // Start swings right on the first click, left on the next: two clicks of 0.62 s.
        QTRY_COMPARE_WITH_TIMEOUT(page->metroPhase(), 0, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(page->metroPhase(), 1, 3000);
        follow()->trigger();
        QVERIFY(player->isSounding());
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        QVERIFY(!player->isSounding());
    }

    // While following, the song's beats are the one timeline every player plays: the beats the sound
    // server's click is handed are where JACK's click sounds, and move with the transport's relocate.
    void the_songs_beats_are_the_timeline_every_player_plays() {
        startFollowedClick("97.3", "4", 97, "Off");
        auto* player = window().findChild<pendrel::audio::ClickPlayer*>(QStringLiteral("MediaPlayer1"));
        Capture capture;
        QVERIFY(capture.connect("Pendrel:click", "Pendrel:clock out"));
        // The song's beats are in JACK's frames, and the dummy server's frames run a little slow or fast
        // of the monotonic clock, the more so on a busy machine: the beats handed on move with them, so
        // each click is held against the beats in force when it sounded.
        QTest::qWait(1000);
        std::int64_t originBefore = 0;
        for (const char* take : {"rolling", "after a relocate"}) {
            if (originBefore != 0)
                m_master.send("locate 100000");
            QTest::qWait(500);
            capture.clear();
            std::vector<std::pair<std::int64_t, pendrel::tempo::BeatTimeline>> inForce;
            for (const std::int64_t end = pendrel::tempo::monotonicNs() + 2'500'000'000;
                 pendrel::tempo::monotonicNs() < end;) {
                inForce.emplace_back(pendrel::tempo::monotonicNs(), player->timeline());
                QTest::qWait(10);
            }
            std::vector<double> offMs;
            for (const Event& e : capture.recorded()) {
                const auto at = std::find_if(inForce.rbegin(), inForce.rend(),
                                             [&e](const auto& seen) { return seen.first <= e.hostNs; });
                if (e.byte != 0 || at == inForce.rend())
                    continue;
                const pendrel::tempo::BeatTimeline& beats = at->second;
                QVERIFY2(beats.shared, take);
                QCOMPARE(beats.bpmNum, std::int64_t(60'000'000));
                QCOMPARE(beats.bpmDen, std::int64_t(std::llround(60e6 / 97.3)));
                const double beatNs = 60e9 * double(beats.bpmDen) / double(beats.bpmNum);
                const auto k = std::llround(double(e.hostNs - beats.originNs) / beatNs);
                offMs.push_back(std::abs(double(e.hostNs - beats.stepNs(k))) / 1e6);
            }
            QVERIFY2(offMs.size() >= 3, take);
            // The beats are handed on within the window's 50 ms poll. Both sides' host times are the dummy
            // server's estimates, taken in different cycles; on a loaded machine they stray by a few
            // milliseconds for a while (up to 3 ms seen, most after a relocate), where a quiet one keeps
            // within 0.2 ms. A timeline left behind by the relocate would be 234 ms off.
            std::sort(offMs.begin(), offMs.end());
            const double median = offMs[offMs.size() / 2];
            QVERIFY2(median < 5.0 && offMs.back() < 10.0,
                     qPrintable(QStringLiteral("%1: median %2 ms, worst %3 ms")
                                    .arg(QLatin1String(take))
                                    .arg(median)
                                    .arg(offMs.back())));
            const std::int64_t origin = inForce.back().second.originNs;
            if (originBefore != 0)
                QVERIFY2(std::abs(double(origin - originBefore)) > 1e6, "the relocate moved no beat");
            originBefore = origin;
        }
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
    }

    // With a bar set, the JACK click's accents fall on the master's bar lines, with its beats a bar (3,
    // where the page says 4): every clock's beat is counted from the song's bar 1, so an accent is a
    // clock whose beat is a multiple of three from there.
    void the_accents_fall_on_the_masters_first_beats() {
        startFollowedClick("120", "3", 120, "4");
        Capture capture;
        QVERIFY(capture.connect("Pendrel:click", "Pendrel:clock out"));
        QTest::qWait(4000);
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        // The click's own loudest sample in its first 10 ms, as JACK plays it (at 48 kHz, mono).
        QString error;
        const auto click = pendrel::test::programClick(&error);
        QVERIFY2(click, qPrintable(error));
        const std::vector<std::int16_t> frames = pendrel::audio::convertFrames(*click, 48000, 1);
        float normal = 0;
        for (std::size_t i = 0; i < std::min<std::size_t>(frames.size(), 480); ++i)
            normal = std::max(normal, std::abs(frames[i] / 32768.0f));
        // The master's beat n lies at frame n * 60 * rate / 120 from the song's start.
        const double framesPerBeat = 60.0 * 48000 / 120;
        int accents = 0, others = 0;
        for (const Event& e : capture.recorded()) {
            if (e.byte != 0)
                continue;
            const auto songBeat = std::llround(double(e.transportFrame) / framesPerBeat);
            QVERIFY2(std::abs(double(e.transportFrame) - double(songBeat) * framesPerBeat) <= 1.0,
                     qPrintable(QStringLiteral("a click off the beat at %1").arg(e.transportFrame)));
            // The accent is half as loud again as the click.
            const bool accent = e.peak > 1.25f * normal;
            (songBeat % 3 == 0 ? accents : others) += 1;
            QVERIFY2(accent == (songBeat % 3 == 0),
                     qPrintable(QStringLiteral("song beat %1, peak %2").arg(songBeat).arg(e.peak)));
        }
        QVERIFY(accents >= 2);
        QVERIFY(others >= 4);
    }

    // A click of the user's own, chosen while JACK's click plays: the running client takes it between
    // two beats, and every click after is the new one.
    void own_sounds_reach_the_running_jack_click() {
        startFollowedClick("120", "4", 120, "Off");
        Capture capture;
        QVERIFY(capture.connect("Pendrel:click", "Pendrel:clock out"));
        QTest::qWait(2000);
        // A square burst at 0.9 of full scale, louder than the built-in click.
        pendrel::audio::WavData own{.sampleRate = 48000, .channels = 1, .samples = {}};
        for (int i = 0; i < 480; ++i)
            own.samples.push_back(i / 24 % 2 == 0 ? 0.9f : -0.9f);
        auto* sync = window().findChild<pendrel::SyncController*>();
        QVERIFY(sync);
        sync->setOwnSounds({.normal = own, .accent = {}, .sub = {}});
        QTest::qWait(2000);
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        std::vector<float> peaks;
        for (const Event& e : capture.recorded())
            if (e.byte == 0)
                peaks.push_back(e.peak);
        const auto isOwn = [](float peak) { return std::abs(peak - 0.9f) < 0.01f; };
        const auto firstOwn = std::find_if(peaks.begin(), peaks.end(), isOwn);
        QVERIFY2(firstOwn - peaks.begin() >= 2, "the built-in click before the change");
        QVERIFY2(peaks.end() - firstOwn >= 2, "the user's click after it");
        QVERIFY(std::all_of(peaks.begin(), firstOwn, [](float p) { return p > 0.05f && p < 0.85f; }));
        QVERIFY(std::all_of(firstOwn, peaks.end(), isOwn));
    }

    // A master's figures are outside input. Each bad one is taken at a fresh starting point, with the
    // metronome running so that the click and the MIDI clock are placed on the transport: the server
    // (synchronous, so a stalled cycle would stop it) still runs, Pendrel's ports are still there, no
    // thread spins, the pages keep the last good tempo, and a good figure afterwards is followed again.
    void bad_figures_never_stall_the_server_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("fresh"); // how the figure is taken: a relocate, a transport restart,
                                            // following again or a metronome Start
        QTest::addColumn<bool>("noTempo");  // the tool tips say it is no tempo
        QTest::newRow("tempo_infinite") << "bpm"
                                        << "inf"
                                        << "locate" << true;
        QTest::newRow("tempo_minus_infinite") << "bpm"
                                              << "-inf"
                                              << "restart" << true;
        QTest::newRow("tempo_1e12") << "bpm"
                                    << "1e12"
                                    << "follow" << true;
        QTest::newRow("tempo_1e6") << "bpm"
                                   << "1e6"
                                   << "start" << true;
        QTest::newRow("tempo_nan") << "bpm"
                                   << "nan"
                                   << "locate" << true;
        QTest::newRow("tempo_negative") << "bpm"
                                        << "-120"
                                        << "restart" << true;
        QTest::newRow("tempo_zero") << "bpm"
                                    << "0"
                                    << "locate" << true;
        QTest::newRow("beats_per_bar_1e30") << "beats_per_bar"
                                            << "1e30"
                                            << "locate" << false;
        QTest::newRow("beats_per_bar_nan") << "beats_per_bar"
                                           << "nan"
                                           << "start" << false;
        QTest::newRow("tick_nan") << "tick_double"
                                  << "nan"
                                  << "restart" << false;
        QTest::newRow("tick_infinite") << "tick_double"
                                       << "inf"
                                       << "locate" << false;
        QTest::newRow("ticks_per_beat_zero") << "ticks_per_beat"
                                             << "0"
                                             << "follow" << false;
        QTest::newRow("bar_at_the_top_of_its_range") << "bar"
                                                     << "2147483647"
                                                     << "locate" << false;
    }
    void bad_figures_never_stall_the_server() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, fresh);
        QFETCH(bool, noTempo);
        m_server = startJackServer("window");
        m_master = startMaster(TIMEBASE_MASTER, "97.3");
        openWindow({.decimal = ".", .thousands = ","});
        follow()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 2000);
        auto* start = control<QPushButton>("Button1");
        auto* stop = control<QPushButton>("Button2");
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(portsOf("Pendrel").size(), std::size_t(2), 5000);

        if (fresh == QLatin1String("start"))
            QTest::mouseClick(stop, Qt::LeftButton);
        if (fresh == QLatin1String("follow"))
            follow()->trigger();
        m_master.send(qPrintable(QStringLiteral("set %1 %2").arg(field, value)));
        if (fresh == QLatin1String("locate")) {
            m_master.send("locate 480000"); // ten seconds in: bar 5, so a bar's length counts
        } else if (fresh == QLatin1String("restart")) {
            m_master.send("stop");
            QTest::qWait(100);
            m_master.send("start");
        } else if (fresh == QLatin1String("follow")) {
            follow()->trigger();
        } else {
            QTest::mouseClick(start, Qt::LeftButton);
        }

        // A cycle spinning on the figure would take a whole core: a second of waiting stays far below.
        const double cpu = cpuSecondsOver(1000);
        QVERIFY2(cpu < 0.5, qPrintable(QStringLiteral("%1 s of CPU in 1 s").arg(cpu)));
        QVERIFY2(serverAnswers(), "the JACK server stopped");
        QCOMPARE(portsOf("Pendrel").size(), std::size_t(2));
        QVERIFY(follow()->isChecked());
        QVERIFY(everyPageShows(97));
        if (noTempo)
            QTRY_COMPARE(control<QLineEdit>("Tempo1")->toolTip(),
                         QStringLiteral("Following JACK: ") +
                             QString::fromStdString(pendrel::sync::TempoFollower::describe(
                                 std::strtod(qPrintable(value), nullptr))) +
                             QStringLiteral("; the tempo shown stands"));

        m_master.send("clear");
        m_master.send("tempo 133.5");
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(134), 2000);
        QCOMPARE(control<QLineEdit>("Tempo1")->toolTip(), QStringLiteral("Following JACK: 133.50 bpm"));
    }

    void no_server_is_said_once_and_unchecks() {
        setEnvironment("JACK_DEFAULT_SERVER", "pendrel-test-no-such-server");
        openWindow({.decimal = ".", .thousands = ","});
        expectDialogs();
        follow()->trigger();
        QTRY_COMPARE(dialogTexts().size(), 1);
        QVERIFY2(dialogTexts().first().contains(QStringLiteral("no JACK server")),
                 qPrintable(dialogTexts().first()));
        QVERIFY(!follow()->isChecked());
        QVERIFY(everyPageShows(120));
    }

    void a_server_that_goes_away_is_said_once_and_followed_again_when_back() {
        m_server = startJackServer("window");
        m_master = startMaster(TIMEBASE_MASTER, "97.3");
        openWindow({.decimal = ".", .thousands = ","});
        expectDialogs();
        follow()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 2000);
        m_master.stop();
        m_server.terminate();
        auto* jack = window().findChild<pendrel::JackSync*>();
        QTRY_VERIFY_WITH_TIMEOUT(m_server.ended() && !jack->closingLostClient(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(dialogTexts().size(), 1, 5000);
        QVERIFY(dialogTexts().first().contains(QStringLiteral("went away")));
        QVERIFY(follow()->isChecked());
        QVERIFY(everyPageShows(97));
        QTest::qWait(1500); // retries find nothing, and say nothing more
        QCOMPARE(dialogTexts().size(), 1);

        m_server = startJackServer("window");
        m_master = startMaster(TIMEBASE_MASTER, "133.5");
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(134), 5000);
        QCOMPARE(dialogTexts().size(), 1);
    }

    // The box that says the server went away waits for its OK in an event loop of its own, as a modal
    // box does: the retry goes on under it, and the master's tempo is followed again before anyone
    // answers the box.
    void a_lost_server_is_retried_while_its_box_waits() {
        m_server = startJackServer("window");
        m_master = startMaster(TIMEBASE_MASTER, "97.3");
        pendrel::tempo::BeatOwner owner;
        pendrel::JackSync sync(owner);
        int shown = 0;
        bool followedWhileBoxWaits = false;
        connect(&sync, &pendrel::JackSync::tempoFollowed, this, [&](int bpm) { shown = bpm; });
        connect(&sync, &pendrel::JackSync::serverLost, this, [&](const QString&) {
            // The server comes back while the box stands unanswered (once Pendrel has let go of the
            // old one: this process's own probes share libjack with it).
            QVERIFY(waitFor([&] { return m_server.ended() && !sync.closingLostClient(); }, 20000));
            m_server = startJackServer("window");
            m_master = startMaster(TIMEBASE_MASTER, "133.5");
            QEventLoop box;
            QTimer::singleShot(10000, &box, &QEventLoop::quit);
            connect(&sync, &pendrel::JackSync::tempoFollowed, &box, &QEventLoop::quit);
            box.exec();
            followedWhileBoxWaits = shown == 134;
        });
        QString error;
        QVERIFY2(sync.startFollowing(&error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(shown, 97, 2000);
        m_master.stop();
        m_server.terminate();
        QTRY_VERIFY_WITH_TIMEOUT(followedWhileBoxWaits, 40000);
    }

    // With the metronome running the MIDI clock goes out wherever a server is, and the JACK click too
    // while following: both come back by themselves after the server restarts, following or not.
    void the_clock_and_the_jack_click_come_back_after_a_server_restart_data() {
        QTest::addColumn<bool>("following");
        QTest::newRow("not_following") << false;
        QTest::newRow("following") << true;
    }
    void the_clock_and_the_jack_click_come_back_after_a_server_restart() {
        QFETCH(bool, following);
        m_server = startJackServer("window");
        using pendrel::tempo::BeatProposal;
        pendrel::tempo::BeatOwner owner;
        pendrel::JackSync sync(owner);
        QString error;
        if (following) {
            QVERIFY2(sync.startFollowing(&error), qPrintable(error));
            owner.propose(BeatProposal::source(pendrel::tempo::BeatSource::JackTransport));
            owner.propose(BeatProposal::route(true));
        }
        sync.setMetronome(true);
        owner.propose(BeatProposal::start(true));
        // At 120 bpm: clocks every 20.8 ms, a click every half second.
        auto heard = [following] {
            Capture capture;
            if (!capture.connect("Pendrel:click", "Pendrel:clock out"))
                return false;
            return waitFor(
                [&] {
                    const std::vector<Event> events = capture.recorded();
                    const auto clocks = std::count_if(events.begin(), events.end(),
                                                      [](const Event& e) { return e.byte == 0xF8; });
                    const auto clicks = std::count_if(events.begin(), events.end(),
                                                      [](const Event& e) { return e.byte == 0; });
                    return clocks >= 48 && (!following || clicks >= 2);
                },
                5000);
        };
        QVERIFY(heard());
        for (int restart = 1; restart <= 2; ++restart) {
            m_server.terminate();
            QTRY_VERIFY_WITH_TIMEOUT(m_server.ended() && !sync.closingLostClient(), 20000);
            m_server = startJackServer("window");
            QTRY_COMPARE_WITH_TIMEOUT(portsOf("Pendrel").size(), std::size_t(2), 5000);
            QVERIFY2(heard(), qPrintable(QStringLiteral("after restart %1").arg(restart)));
        }
    }
};

QTEST_MAIN(FollowJackTest)
#include "follow_jack_test.moc"

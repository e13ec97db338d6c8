// SPDX-License-Identifier: GPL-3.0-or-later
// Sync > Link in the window, inside a private network with only loopback: peers of this process (the
// tests' own), Ableton's LinkHut driven through a terminal, and a JACK capture of the click and the
// MIDI clock against the session's beats.
#include "DrumSong.h"
#include "JackCapture.h"
#include "JackProcesses.h"
#include "PrivateNetwork.h"
#include "UiFixture.h"

#include "app/FileTempoInput.h"
#include "app/LinkSync.h"
#include "app/SyncController.h"
#include "app/TapTempoInput.h"
#include "audio/ClickPlayer.h"
#include "link/LinkSession.h"
#include "tempo/MonotonicClock.h"
#include "ui/MetronomePage.h"
#include "ui/TrackBar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <jack/jack.h>
#include <pty.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pendrel::testing;
using pendrel::link::LinkSession;

namespace {

// A peer of the tests' own that has been in its session long enough that a newcomer joins its
// session rather than the other way round.
std::unique_ptr<LinkSession> settledPeer(double bpm) {
    auto peer = std::make_unique<LinkSession>(bpm);
    peer->enable(true);
    QTest::qWait(700);
    return peer;
}

// Ableton's example peer in a terminal of its own: keys in, its status line out.
class LinkHut {
public:
    LinkHut() {
        int master = -1;
        m_pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            execlp("LinkHut", "LinkHut", static_cast<char*>(nullptr));
            _exit(127);
        }
        m_fd = master;
        fcntl(m_fd, F_SETFL, O_NONBLOCK);
    }
    ~LinkHut() {
        if (m_pid > 0) {
            // Its own quit key first: killed, it would leave its JACK client for the server to time out.
            press('q');
            for (int i = 0; i < 30 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
                QTest::qWait(100);
            if (waitpid(m_pid, nullptr, WNOHANG) == 0) {
                kill(m_pid, SIGTERM);
                waitpid(m_pid, nullptr, 0);
            }
        }
        if (m_fd >= 0)
            close(m_fd);
    }
    void press(char key) { (void)!write(m_fd, &key, 1); }
    // The columns of the last status line: enabled, peers, quantum, start/stop, tempo, beats, metronome.
    QStringList status() {
        char buffer[4096];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;)
            m_output += QString::fromLatin1(buffer, int(n));
        // Only a line it has not ended yet is kept for the next read: an ended one kept would run into
        // the next and be lost, and a slow run of single lines would never give a status.
        const qsizetype end =
            std::max(m_output.lastIndexOf(QLatin1Char('\r')), m_output.lastIndexOf(QLatin1Char('\n')));
        const QStringList lines =
            m_output.left(end + 1).split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
        m_output = m_output.mid(end + 1);
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            QStringList columns = line->split(QLatin1Char('|'));
            if (columns.size() == 7) {
                for (QString& c : columns)
                    c = c.trimmed();
                m_last = columns;
                break;
            }
        }
        return m_last;
    }
    double tempo() {
        const QStringList columns = status();
        return columns.isEmpty() ? 0.0 : columns[4].toDouble();
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    QString m_output;
    QStringList m_last;
};

} // namespace

class LinkWindowTest : public pendrel::test::UiFixture {
    Q_OBJECT

    Child m_server;

    QAction* link() { return control<QAction>("Link1"); }
    QAction* startStop() { return control<QAction>("LinkStartStop1"); }
    const pendrel::tempo::BeatSnapshot& beat() {
        return window().findChild<pendrel::SyncController*>()->beat();
    }
    QString note() { return control<QLineEdit>("Tempo1")->toolTip(); }
    pendrel::LinkSync* sync() { return window().findChild<pendrel::LinkSync*>(); }
    void setTempo(int bpm) { control<pendrel::ui::TrackBar>("TrackBarSample")->setValue(bpm); }

private slots:
    void initTestCase() {
        std::string others;
        QVERIFY2(onlyLoopback(&others),
                 qPrintable(QString::fromLatin1(refusal()) + QStringLiteral("; here: ") +
                            QString::fromStdString(others)));
    }
    void init() { fixtureInit(); }
    void cleanup() {
        fixtureCleanup();
        m_server.stop();
    }

    void link_is_off_at_start_and_made_only_when_first_checked() {
        openWindow();
        QVERIFY(link()->isCheckable());
        QVERIFY(!link()->isChecked());
        QVERIFY(!sync()->hasSession());
        link()->trigger();
        QVERIFY(link()->isChecked());
        QVERIFY(sync()->hasSession());
        QVERIFY(sync()->session()->isEnabled());
        // Alone, Pendrel keeps its tempo, and the session takes it.
        QTRY_COMPARE(note(), QStringLiteral("Link: no other peers"));
        QVERIFY(everyPageShows(120));
        setTempo(97);
        QCOMPARE(sync()->session()->read().bpm, 97.0);
        link()->trigger();
        QVERIFY(!sync()->session()->isEnabled());
        QCOMPARE(note(), QStringLiteral("Input Tempo"));
    }

    void the_pages_follow_the_session_and_the_session_follows_the_user() {
        const auto peer = settledPeer(97.3);
        openWindow();
        link()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 3000);
        QTRY_COMPARE(note(), QStringLiteral("Link: 97.30 bpm, 1 peer"));
        QCOMPARE(control<pendrel::ui::TrackBar>("TrackBarpTempo")->toolTip(), note());
        // CM-Time keeps a tempo of its own.
        QCOMPARE(control<QLineEdit>("cmTempo")->toolTip(), QStringLiteral("Input Tempo"));

        peer->propose(133.5);
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(134), 2000);
        // A session wavering around 120.5 shows 120 and stays there: no flicker, and nothing proposed back.
        peer->propose(120.4);
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(120), 2000);
        for (double bpm : {120.6, 120.4, 120.6}) {
            peer->propose(bpm);
            QTest::qWait(150);
            QVERIFY(everyPageShows(120));
            QCOMPARE(peer->read().bpm, bpm);
        }

        // The user's tempo goes to the session, and Link stays on.
        setTempo(150);
        QVERIFY(link()->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(std::round(peer->read().bpm * 1000), 150000.0, 2000);
        QTRY_COMPARE(note(), QStringLiteral("Link: 150.00 bpm, 1 peer"));

        // Below what a session takes: the pages keep it, the session keeps its tempo, and it is said.
        setTempo(15);
        QVERIFY(everyPageShows(15));
        QCOMPARE(note(), QStringLiteral("Link: a session takes 20 to 999 bpm; 15 bpm stays here and the "
                                        "session keeps 150.00 bpm"));
        QTest::qWait(300);
        QVERIFY(everyPageShows(15));
        QCOMPARE(std::round(peer->read().bpm * 1000), 150000.0);
        // Until the session moves on.
        peer->propose(20.0);
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(20), 2000);

        // Link's top tempo is beyond the pages'.
        peer->propose(999.0);
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(240), 2000);
        QTRY_COMPARE(note(),
                     QStringLiteral("Link: 999.00 bpm (beyond the pages' 1 to 240: shown as 240), 1 peer"));
        QCOMPARE(std::round(peer->read().bpm), 999.0);
    }

    // Two peers proposing 10 ms apart, and one that leaves in the middle of a beat: the session settles
    // on one tempo, Pendrel shows it and proposes nothing of its own.
    void peers_that_propose_at_once_or_leave_mid_beat() {
        const auto a = settledPeer(97.3);
        openWindow();
        link()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 3000);
        LinkSession b(60.0);
        b.enable(true);
        QTRY_COMPARE_WITH_TIMEOUT(note(), QStringLiteral("Link: 97.30 bpm, 2 peers"), 3000);
        a->propose(110.0);
        QTest::qWait(10);
        b.propose(111.0);
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(111), 2000);
        QTest::qWait(300);
        QVERIFY(everyPageShows(111));
        QCOMPARE(std::round(a->read().bpm), 111.0);

        // b leaves half a beat after a beat.
        const double beat = b.beatAt(pendrel::tempo::monotonicNs());
        QTest::qWait(int((std::ceil(beat) + 0.5 - beat) * 60'000 / 111));
        b.enable(false);
        QTRY_COMPARE_WITH_TIMEOUT(note(), QStringLiteral("Link: 111.00 bpm, 1 peer"), 5000);
        a->enable(false);
        QTRY_COMPARE_WITH_TIMEOUT(note(), QStringLiteral("Link: no other peers"), 5000);
        QVERIFY(everyPageShows(111));
    }

    void following_jack_and_link_exclude_each_other() {
        m_server = startJackServer("link");
        Child master = startMaster(TIMEBASE_MASTER, "97.3");
        openWindow();
        QAction* follow = control<QAction>("FollowJack1");
        link()->trigger();
        follow->trigger();
        QVERIFY(follow->isChecked());
        QVERIFY(!link()->isChecked());
        QVERIFY(!sync()->session()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 2000);
        link()->trigger();
        QVERIFY(link()->isChecked());
        QVERIFY(!follow->isChecked());
        master.stop();
    }

    // Listening leads the tempo as the user does: checking it ends following and Link, and they end it.
    void listening_following_jack_and_link_end_each_other() {
        m_server = startJackServer("link");
        Child master = startMaster(TIMEBASE_MASTER, "97.3");
        openWindow();
        QAction* follow = control<QAction>("FollowJack1");
        QAction* listen = control<QAction>("Listen1");
        listen->trigger();
        follow->trigger();
        QVERIFY(follow->isChecked());
        QVERIFY(!listen->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 2000);
        listen->trigger();
        QVERIFY(listen->isChecked());
        QVERIFY(!follow->isChecked());
        link()->trigger();
        QVERIFY(link()->isChecked());
        QVERIFY(!listen->isChecked());
        listen->trigger();
        QVERIFY(listen->isChecked());
        QVERIFY(!link()->isChecked());
        QVERIFY(!sync()->session()->isEnabled());
        master.stop();
    }

    // A recording's tempo goes to the session as it was heard, and Link stays on.
    void a_recordings_tempo_reaches_the_session_as_heard() {
        QTemporaryDir folder;
        const QString song = folder.filePath(QStringLiteral("song.wav"));
        std::string error;
        QVERIFY2(pendrel::test::writeDrumSong(song, 123.7, 20.0, 22050, &error), error.c_str());
        const auto peer = settledPeer(97.3);
        openWindow();
        link()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 3000);
        window().findChild<pendrel::FileTempoInput*>()->hearFile(song);
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(124), 5000);
        const QString tip = note();
        QVERIFY2(tip.startsWith(QStringLiteral("From song.wav: ")), qPrintable(tip));
        const double heard = tip.section(u' ', 2, 2).toDouble();
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(peer->read().bpm - heard) < 0.006, 2000);
        QVERIFY2(std::abs(peer->read().bpm - 124.0) > 0.05, qPrintable(QString::number(peer->read().bpm)));
        QVERIFY(link()->isChecked());
    }

    // A tapped tempo goes to the session as it was fitted, not as the pages round it.
    void a_tapped_tempo_reaches_the_session_as_fitted() {
        const auto peer = settledPeer(97.3);
        openWindow();
        link()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 3000);
        auto* tap = window().findChild<pendrel::TapTempoInput*>();
        QVERIFY(tap);
        // Eight taps at 120.12 bpm, on the input events' clock, ending now.
        const auto nowMs = static_cast<unsigned long>(pendrel::tempo::monotonicMs());
        for (int k = 7; k >= 0; --k)
            tap->tap(nowMs - static_cast<unsigned long>(std::lround(k * 60'000.0 / 120.12)));
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(120), 2000);
        const QString tip = note();
        QVERIFY2(tip.startsWith(QStringLiteral("Tapped: 120.1")), qPrintable(tip));
        const double fitted = tip.section(u' ', 1, 1).toDouble();
        // The session keeps a beat in whole microseconds: the fitted tempo to within that.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(peer->read().bpm - fitted) < 0.006, 2000);
        QVERIFY2(std::abs(peer->read().bpm - 120.0) > 0.05, qPrintable(QString::number(peer->read().bpm)));
        QCOMPARE(control<QLineEdit>("Tempo1")->text(), QStringLiteral("120"));
    }

    // Switched off and on 50 times while the metronome runs: nothing blocks, nothing crashes, and the
    // click goes on.
    void switched_off_and_on_50_times_while_the_metronome_runs() {
        const auto peer = settledPeer(125.0);
        openWindow();
        auto* player = window().findChild<pendrel::audio::ClickPlayer*>(QStringLiteral("MediaPlayer1"));
        auto* page = control<pendrel::ui::MetronomePage>("TabMetro");
        QTRY_VERIFY_WITH_TIMEOUT(player->isOpen(), 5000);
        // When each click is heard: none twice, so no two closer than a fraction of a beat.
        std::vector<std::int64_t> heardMs;
        connect(player, &pendrel::audio::ClickPlayer::clickAudible, this,
                [&heardMs] { heardMs.push_back(pendrel::tempo::monotonicNs() / 1'000'000); });
        QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
        for (int i = 0; i < 50; ++i) {
            link()->trigger();
            QTest::qWait(i % 10);
            link()->trigger();
        }
        QVERIFY(!link()->isChecked());
        link()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(125), 3000);
        QVERIFY(player->timeline().shared);
        QCOMPARE(player->timeline().bpm(), 60'000'000.0 / 480'000);
        const int phase = page->metroPhase();
        QTRY_VERIFY_WITH_TIMEOUT(page->metroPhase() != phase, 3000);
        link()->trigger();
        QVERIFY(!player->timeline().shared);
        QCOMPARE(player->timeline().bpm(), 125.0);
        QTest::qWait(1500);
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        QVERIFY(heardMs.size() >= 4);
        for (std::size_t i = 1; i < heardMs.size(); ++i)
            QVERIFY2(heardMs[i] - heardMs[i - 1] > 150,
                     qPrintable(QStringLiteral("clicks %1 ms apart").arg(heardMs[i] - heardMs[i - 1])));
    }

    // A peer's Start and Stop with Link Start/Stop checked: the metronome page starts as its Start button
    // would, on the session's beats from the bar line where the session plays, and stops. Unchecked (as
    // at every start), Start and Stop stay Pendrel's own, both ways.
    void a_peers_start_and_stop_move_the_metronome_only_with_link_start_stop_data() {
        QTest::addColumn<bool>("shared");
        QTest::newRow("checked") << true;
        QTest::newRow("unchecked") << false;
    }
    void a_peers_start_and_stop_move_the_metronome_only_with_link_start_stop() {
        QFETCH(bool, shared);
        const auto peer = settledPeer(97.3);
        peer->shareStartStop(true);
        openWindow();
        auto* player = window().findChild<pendrel::audio::ClickPlayer*>(QStringLiteral("MediaPlayer1"));
        auto* page = control<pendrel::ui::MetronomePage>("TabMetro");
        QTRY_VERIFY_WITH_TIMEOUT(player->isOpen(), 5000);
        QVERIFY(startStop()->isCheckable());
        QVERIFY(!startStop()->isChecked());
        if (shared)
            startStop()->trigger();
        link()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(note(), QStringLiteral("Link: 97.30 bpm, 1 peer"), 3000);
        // The peer plays from its next bar line once it knows of Pendrel (alone, at once), and far enough
        // ahead that the news reaches Pendrel before it.
        QTRY_COMPARE_WITH_TIMEOUT(peer->read().peers, std::size_t(1), 3000);
        peer->startPlaying(pendrel::tempo::monotonicNs() + 500'000'000);
        const LinkSession::Reading started = peer->read();
        QVERIFY(started.playing);
        if (!shared) {
            QTest::qWait(1000);
            QVERIFY(!page->metroRunning());
            QVERIFY(!beat().running);
            peer->stopPlaying(pendrel::tempo::monotonicNs());
            QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
            QVERIFY(beat().running);
            QTest::qWait(1000);
            QVERIFY(!peer->read().playing);
            QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(page->metroRunning(), 3000);
        QVERIFY(beat().running);
        QCOMPARE(beat().source, pendrel::tempo::BeatSource::LinkSession);
        QVERIFY(player->timeline().shared);
        QVERIFY(pendrel::link::sameBeats(player->timeline(), started.timeline, 1'000'000));
        // From the session's bar line where it plays, which the peer named.
        QVERIFY2(std::abs(beat().startNs - started.playingNs) < 1'000'000,
                 qPrintable(QString::number(beat().startNs - started.playingNs)));
        const int phase = page->metroPhase();
        QTRY_VERIFY_WITH_TIMEOUT(page->metroPhase() != phase, 5000);

        peer->stopPlaying(pendrel::tempo::monotonicNs());
        QTRY_VERIFY_WITH_TIMEOUT(!page->metroRunning(), 3000);
        QVERIFY(!beat().running);
        QVERIFY(!peer->read().playing);
    }

    // Pendrel's Start with Link Start/Stop checked: the session plays from its next bar line, the one the
    // metronome starts on; Pendrel's Stop stops the session.
    void pendrels_start_and_stop_reach_the_session_on_its_next_bar() {
        const auto peer = settledPeer(97.3);
        peer->shareStartStop(true);
        openWindow();
        auto* player = window().findChild<pendrel::audio::ClickPlayer*>(QStringLiteral("MediaPlayer1"));
        QTRY_VERIFY_WITH_TIMEOUT(player->isOpen(), 5000);
        startStop()->trigger();
        link()->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(note(), QStringLiteral("Link: 97.30 bpm, 1 peer"), 3000);

        // When each click is heard.
        std::vector<std::int64_t> heardNs;
        connect(player, &pendrel::audio::ClickPlayer::clickAudible, this,
                [&heardNs] { heardNs.push_back(pendrel::tempo::monotonicNs()); });
        const std::int64_t pressed = pendrel::tempo::monotonicNs();
        QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
        QVERIFY(control<pendrel::ui::MetronomePage>("TabMetro")->metroRunning());
        QVERIFY(beat().running);
        const std::int64_t startNs = beat().startNs;
        QTRY_VERIFY_WITH_TIMEOUT(peer->read().playing, 3000);
        const LinkSession::Reading there = peer->read();
        QVERIFY2(std::abs(there.playingNs - startNs) < 1'000'000,
                 qPrintable(QString::number(there.playingNs - startNs)));
        // A bar line of the session (beat 0 over its 4), the next one from the press.
        const double bars = peer->beatAt(there.playingNs) / 4.0;
        QVERIFY2(std::abs(bars - std::round(bars)) * 4 * 60'000.0 / 97.3 < 1.0,
                 qPrintable(QString::number(bars)));
        QVERIFY(startNs > pressed);
        QVERIFY(startNs - pressed < 4LL * 616'650'000 + 200'000'000);
        // The click starts there: none before the bar line, the first on it (not a beat later).
        QTRY_VERIFY_WITH_TIMEOUT(!heardNs.empty(), 5000);
        QVERIFY2(heardNs.front() > startNs - 5'000'000 && heardNs.front() < startNs + 300'000'000,
                 qPrintable(QString::number((heardNs.front() - startNs) / 1e6)));

        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
        QVERIFY(!beat().running);
        QTRY_VERIFY_WITH_TIMEOUT(!peer->read().playing, 3000);
    }

    // Ableton's own peer: Pendrel follows its tempo, and it follows Pendrel's.
    void linkhut_and_pendrel_follow_each_other() {
        // A peer's news crosses two processes and the loopback; on a loaded machine that takes seconds.
        constexpr int peerMs = 10000;
        m_server = startJackServer("link");
        LinkHut hut;
        QTRY_VERIFY2_WITH_TIMEOUT(hut.tempo() == 120.0, qPrintable(hut.status().join(QLatin1Char('|'))),
                                  10000);
        hut.press('a'); // enables Link
        QTRY_COMPARE_WITH_TIMEOUT(hut.status().value(0), QStringLiteral("yes"), peerMs);
        for (double bpm : {121.0, 122.0, 123.0}) {
            hut.press('e'); // one bpm up
            QTRY_COMPARE_WITH_TIMEOUT(hut.tempo(), bpm, peerMs);
        }
        QTest::qWait(700);
        openWindow();
        link()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(123), peerMs);
        QTRY_COMPARE_WITH_TIMEOUT(note(), QStringLiteral("Link: 123.00 bpm, 1 peer"), peerMs);
        hut.press('w'); // one down
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(122), peerMs);
        setTempo(97);
        QTRY_COMPARE_WITH_TIMEOUT(hut.tempo(), 97.0, peerMs);
        QTRY_COMPARE_WITH_TIMEOUT(hut.status().value(1), QStringLiteral("1"), peerMs);
    }

    // The JACK click and every 24th MIDI clock on the session's beats: both recorded by a JACK client of
    // the tests' own, whose frame times JACK turns into host time, against a peer's beats at that time.
    void the_jack_click_and_the_midi_clock_fall_on_the_sessions_beats() {
        m_server = startJackServer("link");
        const auto peer = settledPeer(97.3);
        openWindow();
        link()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(everyPageShows(97), 3000);
        // Bars of four: the accent on the session's bar lines, where the peer's phase over its quantum
        // of 4 is 0.
        control<QComboBox>("BeatsPerBar")->setCurrentText(QStringLiteral("4"));
        QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(portsOf("Pendrel").size(), std::size_t(2), 5000);
        Capture capture;
        QVERIFY(capture.connect("Pendrel:click", "Pendrel:clock out"));
        QTest::qWait(4000);
        const std::vector<Event> events = capture.recorded();
        double worstClickMs = 0, worstClockMs = 0;
        int clicks = 0, beatClocks = 0, clocks = 0;
        const double beatMs = 60'000.0 / peer->read().bpm;
        float softest = 1;
        for (const Event& e : events)
            if (e.byte == 0)
                softest = std::min(softest, e.peak);
        int accents = 0;
        for (const Event& e : events) {
            if (e.byte != 0 && e.byte != 0xF8)
                continue;
            const double beat = peer->beatAt(e.hostNs);
            const double offMs = std::abs(beat - std::round(beat)) * beatMs;
            if (e.byte == 0) {
                ++clicks;
                worstClickMs = std::max(worstClickMs, offMs);
                // The accent is half as loud again as the click.
                const bool onBar = std::llround(beat) % 4 == 0;
                accents += onBar;
                QVERIFY2(
                    (e.peak > 1.25f * softest) == onBar,
                    qPrintable(
                        QStringLiteral("beat %1, peak %2 against %3").arg(beat).arg(e.peak).arg(softest)));
            } else if (clocks++ % 24 == 0) {
                ++beatClocks;
                worstClockMs = std::max(worstClockMs, offMs);
            }
        }
        qInfo("JACK: %d clicks, worst %.3f ms off the session's beat; %d beat clocks, worst %.3f ms", clicks,
              worstClickMs, beatClocks, worstClockMs);
        QVERIFY(clicks >= 4);
        QVERIFY(accents >= 1);
        QVERIFY(beatClocks >= 4);
        QVERIFY2(worstClickMs < 1.0, qPrintable(QString::number(worstClickMs)));
        QVERIFY2(worstClockMs < 1.0, qPrintable(QString::number(worstClockMs)));
        QTest::mouseClick(control<QPushButton>("Button2"), Qt::LeftButton);
    }
};

int main(int argc, char** argv) {
    // Link is enabled here: this program runs itself under `unshare --net --map-root-user` first, in a
    // network of its own with only loopback, unless it is in one already; initTestCase checks it.
    if (!enterPrivateNetwork(argv)) {
        std::fprintf(stderr, "%s\n", refusal());
        return 1;
    }
    QApplication app(argc, argv);
    LinkWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "link_window_test.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The Metronome page with the real click player on the tests' private sound
// server: Start and Stop, the pendulum swinging with every click heard, a tempo
// change while it runs, and a click sound that cannot be opened.
#include "UiFixture.h"

#include "app/SyncController.h"
#include "audio/ClickPlayer.h"
#include "audio/WavWriter.h"
#include "ui/ClickSoundsDialog.h"
#include "ui/MetronomePage.h"
#include "ui/TrackBar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using pendrel::audio::ClickPlayer;
using pendrel::ui::MetronomePage;
using pendrel::ui::TrackBar;

namespace {

// What the page showed right after one click was heard.
struct Swing {
    // Holds what pendulum() returned: "left", "right" or "neither".
    QString pendulum;
    // The page's phase once it has dealt with the click: 0 after a swing to the right and 1 after
    // one to the left. A phase of 1 therefore means that the next swing goes right.
    int phase = 0;
};

// Puts the working folder back however the test ends.
class WorkingFolder {
public:
    // The old folder is stored in the initializer, before the body changes it.
    explicit WorkingFolder(const QString& path) : m_home(QDir::currentPath()) { QDir::setCurrent(path); }
    ~WorkingFolder() { QDir::setCurrent(m_home); }
    // For a test that needs the old folder back while it still runs. The destructor then sets the
    // same folder once more, which changes nothing.
    void restore() { QDir::setCurrent(m_home); }

private:
    QString m_home;
};

} // namespace

// Watches the page from three sides: the click player, the timer, and the pendulum picture as it
// is painted. A test opens the window, brings the page up at a tempo with showMetronomeAt, has
// recordSwings listen, and then presses Start or Stop. The recorder must be connected before
// Start, or the first click goes by unrecorded. Clicks arrive through the event loop, so tests
// wait for a number of them instead of for a fixed time.
class MetronomePageTest : public pendrel::test::UiFixture {
    Q_OBJECT

    MetronomePage* page() { return control<MetronomePage>("TabMetro"); }
    ClickPlayer* player() { return control<ClickPlayer>("MediaPlayer1"); }
    QTimer* timer() { return control<QTimer>("TimerMetro"); }

    // grab() paints a widget even while it is hidden, which is what lets pendulum() compare the
    // shown picture with the two hidden ones.
    static QImage look(QWidget* picture) { return picture->grab().toImage(); }

    // "left" or "right": which of the two hidden pictures Metro0 shows now.
    QString pendulum() {
        const QImage shown = look(control<QWidget>("Metro0"));
        if (shown == look(control<QWidget>("Metro1")))
            return QStringLiteral("left");
        if (shown == look(control<QWidget>("Metro2")))
            return QStringLiteral("right");
        // Fails any comparison with "left" or "right" and says so readably in the test's output.
        return QStringLiteral("neither");
    }

    // Records the pendulum after every click heard. The page takes each click
    // before this recorder does, as it was connected first.
    std::shared_ptr<QList<Swing>> recordSwings() {
        // The list is shared between the caller and the connected lambda, so it lasts as long as
        // either of them needs it.
        auto swings = std::make_shared<QList<Swing>>();
        // Metro0 serves as the connection's context: once that widget is gone the lambda is no
        // longer called, so it cannot look for controls of a closed window.
        connect(player(), &ClickPlayer::clickAudible, control<QWidget>("Metro0"), [this, swings] {
            swings->append({pendulum(), page()->metroPhase()});
        });
        return swings;
    }

    // Brings the page to the front and moves its track bar by keys to `tempo`, which must lie
    // within the bar's range or the loop never ends. While the metronome runs, the tempos in
    // between reach it as well: from 240 to 60 that is 180 changes.
    void showMetronomeAt(int tempo) {
        control<QAction>("Metronome1")->trigger();
        auto* bar = control<TrackBar>("TrackBar5");
        bar->setFocus();
        // End jumps straight to the maximum, so that the loop below finds nothing left to do and
        // 120 presses from the starting tempo are saved.
        if (tempo == bar->maximum())
            QTest::keyClick(bar, Qt::Key_End);
        while (bar->value() != tempo)
            QTest::keyClick(bar, bar->value() < tempo ? Qt::Key_Right : Qt::Key_Left);
    }

    void press(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }

    // The state after Stop or after a Start that failed. It does not fit a freshly opened window,
    // whose timer is already active while the metronome is idle.
    void verifyStopped() {
        QVERIFY(!page()->metroRunning());
        QVERIFY(!timer()->isActive());
        QVERIFY(!player()->isSounding());
        QCOMPARE(pendulum(), QStringLiteral("left"));
    }

    // Asks the player as well as the page, so a metronome that merely looks started does not pass.
    void verifyRunning() {
        QVERIFY(page()->metroRunning());
        QVERIFY(timer()->isActive());
        QVERIFY(player()->isOpen());
        QVERIFY(player()->isSounding());
    }

private slots:
    void init() { fixtureInit(); }
    void cleanup() { fixtureCleanup(); }

    void the_two_pendulum_pictures_differ() {
        openWindow();
        QCOMPARE(control<QWidget>("Metro0")->size(), QSize(40, 40));
        QVERIFY(!control<QWidget>("Metro1")->isVisible());
        QVERIFY(!control<QWidget>("Metro2")->isVisible());
        // pendulum() tells left from right by comparing pictures, so the other tests rest on these
        // two being different.
        QVERIFY(look(control<QWidget>("Metro1")) != look(control<QWidget>("Metro2")));
        QCOMPARE(control<QPushButton>("Button1")->text(), QStringLiteral("Start"));
        QCOMPARE(control<QPushButton>("Button2")->text(), QStringLiteral("Stop"));
        for (const char* bevel : {"Bevel2", "Bevel3", "Bevel5", "Bevel4"})
            QVERIFY(control<QWidget>(bevel));
        QCOMPARE(control<QWidget>("Bevel2")->size(), QSize(233, 177));
        QCOMPARE(control<QWidget>("Bevel4")->size(), QSize(133, 81));
    }

    void idle_after_start_up_clicks_nothing() {
        openWindow();
        auto swings = recordSwings();
        // The click opens once the window is up, without holding it back.
        QTRY_VERIFY(player()->isOpen());
        // The timer runs from start-up on, so an active timer alone must not lead to clicks or
        // swings.
        QVERIFY(timer()->isActive());
        QCOMPARE(timer()->interval(), 500);
        QVERIFY(!page()->metroRunning());
        QCOMPARE(page()->metroPhase(), 0);
        // Longer than two beats of 500 ms, so a timer that set off clicks would have been caught.
        QTest::qWait(1200);
        QVERIFY(swings->isEmpty());
        QCOMPARE(pendulum(), QStringLiteral("left"));
    }

    void start_stop_start_swings_with_every_click() {
        openWindow();
        // At 240 a beat lasts 250 ms, which keeps the waits for several clicks short.
        showMetronomeAt(240);
        auto swings = recordSwings();

        press("Button1");
        verifyRunning();
        // Start sets the phase to 1, so the first click heard swings the pendulum to the right and
        // turns the phase to 0.
        QCOMPARE(page()->metroPhase(), 1);
        // Three clicks take under a second at this tempo; the long limit allows for a slow machine
        // or sound server.
        QTRY_VERIFY_WITH_TIMEOUT(swings->size() >= 3, 10000);
        QCOMPARE(swings->at(0).pendulum, QStringLiteral("right"));
        QCOMPARE(swings->at(0).phase, 0);
        QCOMPARE(swings->at(1).pendulum, QStringLiteral("left"));
        QCOMPARE(swings->at(1).phase, 1);
        QCOMPARE(swings->at(2).pendulum, QStringLiteral("right"));

        press("Button2");
        verifyStopped();
        // A stopped metronome neither clicks nor swings.
        QTest::qWait(1000);
        QCOMPARE(pendulum(), QStringLiteral("left"));
        // Taken after the wait, so that index `heard` is the first click of the second run. That
        // run must begin on the right again, wherever the first one stopped.
        const qsizetype heard = swings->size();

        press("Button1");
        verifyRunning();
        QTRY_VERIFY_WITH_TIMEOUT(swings->size() > heard, 10000);
        QCOMPARE(swings->at(heard).pendulum, QStringLiteral("right"));
    }

    // After one click the phase is 0 and the next swing would go left. Pressing Start again sets
    // the phase back to 1, so the next click swings right a second time instead of alternating.
    void start_while_running_swings_right_next() {
        openWindow();
        showMetronomeAt(240);
        auto swings = recordSwings();
        press("Button1");
        QTRY_VERIFY_WITH_TIMEOUT(swings->size() >= 1, 10000);
        QCOMPARE(swings->at(0).pendulum, QStringLiteral("right"));
        QCOMPARE(page()->metroPhase(), 0);

        const qsizetype heard = swings->size();
        press("Button1");
        QCOMPARE(page()->metroPhase(), 1);
        verifyRunning();
        QTRY_VERIFY_WITH_TIMEOUT(swings->size() > heard, 10000);
        QCOMPARE(swings->at(heard).pendulum, QStringLiteral("right"));
    }

    void tempo_change_while_running_keeps_it_running() {
        openWindow();
        showMetronomeAt(240);
        auto swings = recordSwings();
        press("Button1");
        QTRY_VERIFY_WITH_TIMEOUT(swings->size() >= 1, 10000);

        showMetronomeAt(60);
        QVERIFY(page()->metroRunning());
        // One beat at 60 is 60000 / 60 = 1000 ms.
        QCOMPARE(timer()->interval(), 1000);
        // The player keeps a timeline of its own beside the page's timer, so the new tempo has to
        // be checked in both places.
        QVERIFY(player()->timeline().sameTempo(pendrel::tempo::BeatTimeline::whole(60, 0)));
        verifyRunning();

        // The swings go on alternating at the new tempo.
        const qsizetype heard = swings->size();
        QTRY_VERIFY_WITH_TIMEOUT(swings->size() >= heard + 2, 10000);
        // Which side comes first depends on how many clicks fell during the change of tempo, so
        // the test asks only that two neighbouring swings differ.
        QVERIFY(swings->at(heard).pendulum != swings->at(heard + 1).pendulum);
        QVERIFY(swings->at(heard).phase != swings->at(heard + 1).phase);
    }

    // Stop switches the timer off even when Start was never pressed, although the timer has been
    // running since the window opened.
    void stop_from_idle_disables_the_timer() {
        openWindow();
        control<QAction>("Metronome1")->trigger();
        press("Button2");
        verifyStopped();
    }

    // The lists below Stop, and Metronome > Accent Pattern…: what they set is what every player is
    // handed.
    void the_bar_lists_and_the_accent_pattern_reach_the_beat() {
        openWindow();
        auto* sync = window().findChild<pendrel::SyncController*>();
        QVERIFY(sync);
        auto* bar = control<QComboBox>("BeatsPerBar");
        auto* steps = control<QComboBox>("Subdivision");
        auto* countIn = control<QComboBox>("CountIn");
        auto* pattern = control<QAction>("AccentPattern1");
        // Off everywhere at start: one click a beat, all alike, and no pattern or count-in to set.
        QCOMPARE(bar->currentText(), QStringLiteral("Off"));
        QCOMPARE(bar->count(), 12);
        QCOMPARE(steps->currentText(), QStringLiteral("Off"));
        QCOMPARE(countIn->currentText(), QStringLiteral("Off"));
        QVERIFY(!countIn->isEnabled());
        QVERIFY(!pattern->isEnabled());
        // A default-built Meter is the state with everything off.
        QVERIFY(sync->beat().meter == pendrel::tempo::Meter{});

        bar->setCurrentText(QStringLiteral("3"));
        steps->setCurrentText(QStringLiteral("4"));
        // The count-in list and the pattern action come alive once a bar length is chosen, so the
        // bar is set first and the count-in after it.
        QVERIFY(countIn->isEnabled() && pattern->isEnabled());
        countIn->setCurrentText(QStringLiteral("2 bars"));
        // The arguments follow the order of the lists: 3 beats, 4 steps to a beat, 2 bars of
        // count-in.
        QVERIFY(sync->beat().meter == pendrel::tempo::Meter::bar(3, 4, 2));

        // Beat 1 plain, beat 3 silent.
        expectBox(QStringLiteral("AccentPatternDialog"));
        // The dialog is modal, and trigger() below does not return until it is closed. The timer
        // fires inside the dialog's own event loop and fills it in from there, so it has to be
        // started first.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A tick may come before the dialog is up; it then does nothing, and the next one 20
            // ms later tries again.
            if (!dialog || dialog->objectName() != QStringLiteral("AccentPatternDialog"))
                return;
            // One list for each beat of the bar, which was set to 3 above.
            QCOMPARE(dialog->findChildren<QComboBox*>().size(), 3);
            dialog->findChild<QComboBox*>(QStringLiteral("AccentBeat1"))
                ->setCurrentText(QStringLiteral("Normal"));
            dialog->findChild<QComboBox*>(QStringLiteral("AccentBeat3"))
                ->setCurrentText(QStringLiteral("Silent"));
            dialog->accept();
        });
        answer.start(20);
        pattern->trigger();
        answer.stop();
        using pendrel::tempo::Voice;
        const auto& sent = sync->beat().meter;
        // Index 0 is beat 1. Beat 2 was left alone in the dialog and is Normal by default, so this
        // also shows that the dialog sends on the beats nobody touched.
        QCOMPARE(sent.pattern[0], Voice::Normal);
        QCOMPARE(sent.pattern[1], Voice::Normal);
        QCOMPARE(sent.pattern[2], Voice::Silent);
        QCOMPARE(sent.beatsPerBar, 3);

        // Off again: no bar, and no count-in, whatever the list said.
        bar->setCurrentText(QStringLiteral("Off"));
        QVERIFY(!countIn->isEnabled() && !pattern->isEnabled());
        QCOMPARE(sync->beat().meter.beatsPerBar, 0);
        QCOMPARE(sync->beat().meter.countInBars, 0);
    }

    // Goes the whole way once, from menu action through dialog to player, and then tries the
    // refusal and the return to the built-in sound on a second dialog that is never shown.
    void own_click_sounds_reach_the_player_and_a_bad_file_keeps_the_one_before() {
        using pendrel::tempo::Voice;
        openWindow();
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("beep.wav"));
        const QString bad = dir.filePath(QStringLiteral("notes.wav"));
        std::string why;
        // 480 samples in one channel at 48000 Hz make a sound of 10 ms, and 480 is the frame count
        // expected from the player below.
        QVERIFY2(pendrel::audio::writeWav(good.toStdString(), std::vector<std::int16_t>(480, 8000), 48000, 1,
                                          &why),
                 why.c_str());
        QFile notSound(bad);
        QVERIFY(notSound.open(QIODevice::WriteOnly));
        // Begins with the letters of a real WAV file, so the refusal cannot rest on the first four
        // bytes alone.
        notSound.write("RIFF and nothing after");
        notSound.close();

        expectBox(QStringLiteral("ClickSoundsDialog"));
        QTimer answer;
        QString shown;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<pendrel::ui::ClickSoundsDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before anything else, so that no further tick can enter this handler while
            // choose() is at work.
            answer.stop();
            if (dialog->choose(Voice::Accent, good))
                shown = dialog->findChild<QLineEdit*>(QStringLiteral("AccentSound"))->text();
            // Accepted whether or not choose() succeeded, since trigger() below would otherwise
            // never return. After a failure `shown` stays empty and the comparison that follows
            // reports it.
            dialog->accept();
        });
        answer.start(20);
        control<QAction>("ClickSounds1")->trigger();
        QCOMPARE(shown, QStringLiteral("beep.wav"));
        QVERIFY(player()->ownSounds().accent.has_value());
        QCOMPARE(player()->ownSounds().accent->frames(), 480);
        // Setting the accent must leave the other two voices without a sound of their own.
        QVERIFY(!player()->ownSounds().normal && !player()->ownSounds().sub);

        // A file that is no sound: one box that names it, and the sound chosen before stays.
        pendrel::ui::ClickSoundsDialog dialog(page()->sounds(), &window());
        // Called before choose(), which raises its box for the bad file during the call.
        expectDialogs();
        QVERIFY(!dialog.choose(Voice::Accent, bad));
        QCOMPARE(dialogTexts().size(), 1);
        QVERIFY2(dialogTexts().constFirst().contains(QStringLiteral("notes.wav")),
                 qPrintable(dialogTexts().constFirst()));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("AccentSound"))->text(),
                 QStringLiteral("beep.wav"));
        QVERIFY(dialog.choice().sounds.accent.has_value());
        // Back to the built-in accent.
        dialog.useBuiltIn(Voice::Accent);
        QVERIFY(!dialog.choice().sounds.accent.has_value());
    }

    void no_click_sound_is_reported_once_per_start_and_it_stays_stopped() {
        QTemporaryDir elsewhere;
        // Declared after the temporary folder and so destroyed before it: the program has left
        // that folder by the time it is deleted.
        WorkingFolder folder(elsewhere.path());
        expectDialogs();
        openWindow();
        QTRY_COMPARE(dialogTexts().size(), 1); // the start-up's report, over the shown window
        QVERIFY(!player()->isOpen());
        control<QAction>("Metronome1")->trigger();
        auto swings = recordSwings();

        press("Button1");
        // Compared without waiting, because the report for a failed Start comes during the click
        // itself, unlike the one at start-up.
        QCOMPARE(dialogTexts().size(), 2);
        QVERIFY2(dialogTexts().last().contains(QStringLiteral("click.wav")),
                 qPrintable(dialogTexts().last()));
        verifyStopped();
        // No box per beat, no swing without a sound.
        QTest::qWait(1500);
        QCOMPARE(dialogTexts().size(), 2);
        QVERIFY(swings->isEmpty());
        verifyStopped();

        // The sound is back: the next Start opens it and the metronome runs.
        folder.restore();
        press("Button1");
        // Still two: the failed Start is not remembered, and this one opens the sound without a
        // report.
        QCOMPARE(dialogTexts().size(), 2);
        verifyRunning();
        QTRY_VERIFY_WITH_TIMEOUT(swings->size() >= 1, 10000);
        QCOMPARE(swings->at(0).pendulum, QStringLiteral("right"));
    }

    // Run alone, with no sound server to answer (see the CMake entry); skipped in the ordinary run.
    void no_sound_server_is_reported_once_per_start() {
        // The variable is set by the run that has no sound server. With a server present Start
        // would succeed, and the counts below would be wrong.
        if (!qEnvironmentVariableIsSet("PENDREL_TEST_NO_SOUND_SERVER"))
            QSKIP("needs a run without a sound server");
        expectDialogs();
        openWindow();
        QTRY_COMPARE(dialogTexts().size(), 1);
        control<QAction>("Metronome1")->trigger();
        auto swings = recordSwings();

        for (int start = 1; start <= 2; ++start) {
            press("Button1");
            // One box from start-up plus one for each press so far, so 2 after the first Start and
            // 3 after the second.
            QCOMPARE(dialogTexts().size(), 1 + start);
            QVERIFY(!dialogTexts().last().isEmpty());
            verifyStopped();
        }
        QTest::qWait(1000);
        // Two beats' time at 120 has passed, and the count is still one from start-up and two from
        // the presses.
        QCOMPARE(dialogTexts().size(), 3);
        QVERIFY(swings->isEmpty());
        verifyStopped();
    }
};

QTEST_MAIN(MetronomePageTest)
#include "metronome_page_test.moc"

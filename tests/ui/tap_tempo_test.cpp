// SPDX-License-Identifier: GPL-3.0-or-later
// Tapping the tempo as a user does: the tap key from whichever control has the focus, a click on a
// tempo header's note picture, and the Sync menu's item. The taps carry their own times, as a window
// system's events do, so the tempo they give is known to the hundredth.
#include "PageDriver.h"
#include "UiFixture.h"

#include "tempo/TapTempo.h"
#include "ui/UpDownSpin.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

using pendrel::ui::UpDownSpin;

namespace {

// The eight edits that show the shared tempo.
const char* const tempoEdits[] = {"Tempo1", "Tempo4", "Tempo2", "Tempo3",
                                  "Tempo5", "Edit2",  "Edit4",  "Edit5"};

// The tap key pressed and released at `ms` on the events' clock, delivered as the window system does:
// the focused control is asked first whether it wants the key for itself.
void pressTapKey(ulong ms) {
    QWidget* target =
        QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QKeyEvent ask(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    ask.setTimestamp(ms);
    QApplication::sendEvent(target, &ask);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    press.setTimestamp(ms);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    release.setTimestamp(ms + 80);
    QApplication::sendEvent(target, &release);
}

void clickAt(QWidget* picture, ulong ms) {
    const QPointF at(picture->width() / 2.0, picture->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, picture->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    press.setTimestamp(ms);
    QApplication::sendEvent(picture, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, picture->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(ms + 60);
    QApplication::sendEvent(picture, &release);
}

} // namespace

class TapTempoTest : public pendrel::test::UiFixture {
    Q_OBJECT

    void openActiveWindow() {
        openWindow();
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
    }

    void verifyEveryHeaderShows(const QString& tempo, const QString& tip) {
        for (const char* edit : tempoEdits) {
            QCOMPARE(textOf(edit), tempo);
            QCOMPARE(control<QLineEdit>(edit)->toolTip(), tip);
        }
        QCOMPARE(textOf("OTempo"), tempo);
    }

private slots:
    void init() { fixtureInit(); }
    void cleanup() { fixtureCleanup(); }

    void taps_set_the_tempo_from_the_second_on_and_the_tips_give_the_exact_figure_data() {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("focus");   // the control holding the focus, or a picture to click
        QTest::addColumn<bool>("clickFocus"); // click it rather than press the tap key

        QTest::newRow("tap key in the OffSync page's typed tempo edit") << "OffSync1"
                                                                        << "Tempo3" << false;
        QTest::newRow("tap key on the Metronome page's Start button") << "Metronome1"
                                                                      << "Button1" << false;
        QTest::newRow("tap key on the dl-MS page's track bar") << "dlMS"
                                                               << "TrackBar1" << false;
        QTest::newRow("click on the dl-MS page's note picture") << "dlMS"
                                                                << "Image6" << true;
        QTest::newRow("click on the PTempo page's note picture") << "PitchtoTempo1"
                                                                 << "Image42" << true;
    }

    void taps_set_the_tempo_from_the_second_on_and_the_tips_give_the_exact_figure() {
        QFETCH(QString, menuItem);
        QFETCH(QString, focus);
        QFETCH(bool, clickFocus);
        openActiveWindow();
        pendrel::test::showPage(&window(), qPrintable(menuItem));
        auto* target = window().findChild<QWidget*>(focus);
        QVERIFY(target);
        if (!clickFocus) {
            target->setFocus();
            QTRY_VERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
        }
        const auto tap = [&](ulong ms) { clickFocus ? clickAt(target, ms) : pressTapKey(ms); };

        tap(10'000);
        QCOMPARE(window().sharedTempo().CurTempo, 120.0);
        QCOMPARE(textOf("Tempo1"), QStringLiteral("120"));
        // 619 ms: 96.93 bpm, shown as 97.
        tap(10'619);
        QCOMPARE(window().sharedTempo().CurTempo, 97.0);
        verifyEveryHeaderShows(QStringLiteral("97"), QStringLiteral("Tapped: 96.93 bpm from 2 taps"));
        // A third tap refines it: 1237 ms over two beats.
        tap(11'237);
        verifyEveryHeaderShows(QStringLiteral("97"), QStringLiteral("Tapped: 97.01 bpm from 3 taps"));
        // Nothing else happened: the key was no stop, no start, no typing.
        QCOMPARE(window().findChild<QPushButton*>(QStringLiteral("Button1"))->text(),
                 QStringLiteral("Start"));
    }

    void a_change_by_hand_gives_the_headers_their_own_tips_back() {
        openActiveWindow();
        pendrel::test::showPage(&window(), "dlMS");
        pressTapKey(5'000);
        pressTapKey(5'500);
        QCOMPARE(window().sharedTempo().CurTempo, 120.0);
        QCOMPARE(control<QLineEdit>("Tempo1")->toolTip(), QStringLiteral("Tapped: 120.00 bpm from 2 taps"));
        pendrel::test::stepTo(control<UpDownSpin>("UpDownTempo1"), 121);
        QCOMPARE(textOf("Edit5"), QStringLiteral("121"));
        QCOMPARE(control<QLineEdit>("Tempo1")->toolTip(), QStringLiteral("Input Tempo"));
        QCOMPARE(control<QLineEdit>("Edit5")->toolTip(), QString());
    }

    void an_open_list_keeps_its_esc_which_closes_it() {
        openActiveWindow();
        pendrel::test::showPage(&window(), "LoopSamples1");
        auto* list = control<QComboBox>("saFreq");
        QVERIFY(list);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F4);
        QTRY_VERIFY(list->view()->isVisible());
        pressTapKey(1'000);
        QTRY_VERIFY(!list->view()->isVisible());
        // Had that Esc tapped, these two would make three taps and another tempo.
        pressTapKey(2'000);
        pressTapKey(2'600);
        verifyEveryHeaderShows(QStringLiteral("100"), QStringLiteral("Tapped: 100.00 bpm from 2 taps"));
    }

    void the_cm_time_pages_own_tempo_picture_does_not_tap() {
        openActiveWindow();
        pendrel::test::showPage(&window(), "CMTime1");
        auto* picture = control<QWidget>("Image22");
        clickAt(picture, 1'000);
        clickAt(picture, 1'500);
        QCOMPARE(window().sharedTempo().CurTempo, 120.0);
        QCOMPARE(control<QLineEdit>("Tempo1")->toolTip(), QStringLiteral("Input Tempo"));
    }

    void the_sync_menu_item_shows_the_key_and_taps() {
        openActiveWindow();
        auto* item = window().findChild<QAction*>(QStringLiteral("TapTempo1"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Tap Tempo"));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_Escape));
        item->trigger();
        QTest::qWait(500);
        item->trigger();
        // Its taps have no event time: what the tip says was taken when the item was chosen.
        const QString tip = control<QLineEdit>("Tempo1")->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("Tapped: ")) &&
                     tip.endsWith(QStringLiteral(" bpm from 2 taps")),
                 qPrintable(tip));
        const double exact = tip.section(u' ', 1, 1).toDouble();
        QCOMPARE(window().sharedTempo().CurTempo, double(pendrel::tempo::shownTappedTempo(exact)));
    }
};

QTEST_MAIN(TapTempoTest)
#include "tap_tempo_test.moc"

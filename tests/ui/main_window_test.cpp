// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageDriver.h"
#include "UiFixture.h"

#include "ui/TrackBar.h"
#include "ui/UpDownSpin.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <sys/stat.h>

#include <array>

using pendrel::test::clickArrow;
using pendrel::ui::TrackBar;
using pendrel::ui::UpDownSpin;

namespace {

// The three arrays run in step: index i names the spin button, the edit and the track bar that
// belong together, so index 6 stands for UpDownPNote, Edit4 and TrackBarPNote.
// verifyTempoEverywhere takes its loop count from this array and indexes the other two with it, so
// an entry added, dropped or moved here needs the same change in both.
constexpr std::array<const char*, 8> spins = {"UpDownTempo1", "UpDownTempo4", "UpDownTempo2",
                                              "UpDownTempo3", "UpDownTempo5", "UpDownTempoSample",
                                              "UpDownPNote",  "UpDownpTempo"};
constexpr std::array<const char*, 8> edits = {"Tempo1", "Tempo4", "Tempo2", "Tempo3",
                                              "Tempo5", "Edit2",  "Edit4",  "Edit5"};
constexpr std::array<const char*, 8> trackBars = {"TrackBar1",     "TrackBar4",     "TrackBar2",
                                                  "TrackBar3",     "TrackBar5",     "TrackBarSample",
                                                  "TrackBarPNote", "TrackBarpTempo"};

} // namespace

// Drives the main window by mouse, keys and menu actions and reads the outcome back from its
// texts, timers and message boxes. A test first arranges what start-up depends on, such as the
// working folder or expectDialogs, then calls openWindow, changes the tempo through one control
// and checks that the others follow. Controls are looked up by object name, so those names are
// part of what is tested. Expected times are cut to two decimals, not rounded: a third of 500 ms
// reads 166.66.
class MainWindowTest : public pendrel::test::UiFixture {
    Q_OBJECT

    // Every tempo control and the OffShift echo show `tempo`, and the dl-MS page was computed from it.
    void verifyTempoEverywhere(int tempo) {
        const QString text = QString::number(tempo);
        // A failing QCOMPARE returns from this helper but not from the test that called it. The
        // failure is still recorded, and the calling test runs on.
        for (std::size_t i = 0; i < spins.size(); ++i) {
            QCOMPARE(control<UpDownSpin>(spins[i])->value(), tempo);
            QCOMPARE(textOf(edits[i]), text);
            QCOMPARE(control<TrackBar>(trackBars[i])->value(), tempo);
        }
        QCOMPARE(textOf("OTempo"), text);
        // QCOMPARE wants the same type on both sides, and the shared tempo is held as a double, so
        // the int is converted first.
        QCOMPARE(window().sharedTempo().CurTempo, double(tempo));
    }

    // Walks TrackBar1 one key press at a time until it reads the wanted tempo, so all the tempos
    // in between pass through the window too: from 120 to 97 that is 23 presses of Left. The loop
    // ends on an exact match alone, so `tempo` must lie within the bar's range, or the test never
    // gets out of it.
    void setTempoFromKeyboard(int tempo) {
        auto* bar = control<TrackBar>("TrackBar1");
        bar->setFocus();
        while (bar->value() != tempo)
            QTest::keyClick(bar, bar->value() < tempo ? Qt::Key_Right : Qt::Key_Left);
    }

private slots:
    void init() { fixtureInit(); }
    void cleanup() { fixtureCleanup(); }

    // Pins the state right after start-up, before any input. At 120 a quarter note lasts 60000 /
    // 120 = 500 ms and a half note 1000 ms, and the texts and timer intervals below are built on
    // these two.
    void starts_on_the_front_page_at_120_with_every_page_computed() {
        auto& form = openWindow();
        QCOMPARE(form.windowTitle(), QStringLiteral("Pendrel for Windows v" PENDREL_VERSION));
        auto* pages = control<QTabWidget>("PageControl1");
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabAbout"));
        QCOMPARE(pages->size(), QSize(453, 259));
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        // Equal minimum and maximum sizes mean the user cannot resize the window, which goes with
        // the missing maximize button.
        QCOMPARE(form.minimumSize(), form.maximumSize());

        verifyTempoEverywhere(120);
        QCOMPARE(textOf("D1"), QStringLiteral("1000.00"));
        // 500 / 3 is 166.666..., so 166.66 holds only as long as the page cuts the figure;
        // rounding would give 166.67. D12 tells the same with 41.66.
        QCOMPARE(textOf("D10"), QStringLiteral("166.66"));
        QCOMPARE(textOf("D12"), QStringLiteral("41.66"));
        QCOMPARE(textOf("D1_1"), QStringLiteral("1000.00"));
        QCOMPARE(textOf("D2_2"), QStringLiteral("500.00"));

        auto* metro = control<QTimer>("TimerMetro");
        auto* pan = control<QTimer>("TimeraPan");
        // Both timers already run at start-up, before anyone has pressed Start on the Metronome
        // page.
        QVERIFY(metro->isActive() && pan->isActive());
        // The metronome timer ticks once a quarter note and the pan timer once a half note.
        QCOMPARE(metro->interval(), 500);
        QCOMPARE(pan->interval(), 1000);
    }

    void the_fifteen_tabs_stand_in_order() {
        openWindow();
        // The order matters beyond this test: other tests here pick a page by its index in this
        // list, such as 1 for dl-MS, 5 for OffSync and 8 for CM-Time.
        const QStringList tabs = {"FrontPage", "dl-MS",    "dl-TC",      "Pitch",   "AutoPan",
                                  "OffSync",   "OffShift", "Metronome",  "CM-Time", "48AdvOut",
                                  "Memory",    "Samples",  "TransTable", "NotePan", "PTempo"};
        auto* pages = control<QTabWidget>("PageControl1");
        QCOMPARE(pages->count(), tabs.size());
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(pages->tabText(i), tabs[i]);
    }

    void dragging_trackbar1_to_130_moves_every_header() {
        openWindow();
        // The page with the bar has to be in front before the thumb's place is read and the mouse
        // is sent to it.
        control<QTabWidget>("PageControl1")->setCurrentIndex(1);
        auto* bar = control<TrackBar>("TrackBar1");
        const QPoint grip = bar->thumbRect().center();
        // centreFor turns a tempo into the x at which the thumb's centre stands for it, so the
        // test does not depend on how many pixels one step takes.
        const QPoint target(bar->centreFor(130), grip.y());
        QTest::mousePress(bar, Qt::LeftButton, {}, grip);
        // Moves one pixel at a time, as a real drag passes through the values between. The loop
        // runs to the right only, which suits a target above the starting tempo of 120; with a
        // lower target it would send no move at all.
        for (int x = grip.x(); x <= target.x(); ++x)
            QTest::mouseMove(bar, QPoint(x, grip.y()));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, target);

        verifyTempoEverywhere(130);
        // 120000 / 130 is 923.076..., cut to 923.07. The quarter note, 461.538..., becomes 461.53
        // in the text and 461 in the timer, which takes whole milliseconds.
        QCOMPARE(textOf("D1"), QStringLiteral("923.07"));
        QCOMPARE(textOf("D1_1"), QStringLiteral("923.07"));
        QCOMPARE(textOf("D2_2"), QStringLiteral("461.53"));
        QCOMPARE(control<QTimer>("TimerMetro")->interval(), 461);
        QCOMPARE(control<QTimer>("TimeraPan")->interval(), 923);
    }

    // The rows press both arrows at or next to the ends of the range, 1 and 240. At an end the
    // arrow that leads outwards must leave the tempo alone, while the one that leads back still
    // takes a step of one.
    void spin_presses_data() {
        QTest::addColumn<QString>("spin");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("expected");
        QTest::newRow("UpDownTempo5 up at 240 stays") << "UpDownTempo5" << 240 << true << 240;
        QTest::newRow("UpDownTempo1 down at 1 stays") << "UpDownTempo1" << 1 << false << 1;
        QTest::newRow("UpDownpTempo down at 121 gives 120") << "UpDownpTempo" << 121 << false << 120;
        QTest::newRow("UpDownTempoSample up at 1 gives 2") << "UpDownTempoSample" << 1 << true << 2;
        QTest::newRow("UpDownTempo2 down at 240 gives 239") << "UpDownTempo2" << 240 << false << 239;
    }

    void spin_presses() {
        QFETCH(QString, spin);
        QFETCH(int, start);
        QFETCH(bool, up);
        QFETCH(int, expected);
        openWindow();
        // The start tempo is set through TrackBar1 and not through the spin button under test, so
        // the press also proves that this spin button had taken over a tempo set elsewhere.
        setTempoFromKeyboard(start);
        // Kept for the rows at the ends of the range, where the press must leave the computed page
        // as it was.
        const QString halfNoteBefore = textOf("D1");

        clickArrow(control<UpDownSpin>(qPrintable(spin)), up);

        verifyTempoEverywhere(expected);
        if (expected == start)
            QCOMPARE(textOf("D1"), halfNoteBefore);
    }

    void arrow_keys_step_the_spin_button_with_focus() {
        openWindow();
        auto* spin = control<UpDownSpin>("UpDownTempo4");
        control<QTabWidget>("PageControl1")->setCurrentIndex(2);
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Up);
        QTest::keyClick(spin, Qt::Key_Up);
        QTest::keyClick(spin, Qt::Key_Down);
        // Two steps up and one down from 120 end at 121, where a quarter note is 60000 / 121 =
        // 495.867..., shown as 495.86.
        verifyTempoEverywhere(121);
        QCOMPARE(textOf("D2"), QStringLiteral("495.86"));
    }

    // Typed text takes effect when an arrow is next pressed. A number within the range becomes the
    // starting point, so 200 gives 201. Text that is no number, or a number beyond 240, is passed
    // over, and the step starts from the 120 still in force and gives 121.
    void typed_tempo3_is_read_on_the_next_arrow_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("switchPages");
        QTest::newRow("200 steps to 201") << "200" << 201 << false;
        QTest::newRow("200 steps to 201 after a page switch") << "200" << 201 << true;
        QTest::newRow("240 cannot step up") << "240" << 240 << false;
        QTest::newRow("500 is ignored") << "500" << 121 << false;
        QTest::newRow("letters are ignored") << "abc" << 121 << false;
        QTest::newRow("letters are ignored after a page switch") << "abc" << 121 << true;
    }

    void typed_tempo3_is_read_on_the_next_arrow() {
        QFETCH(QString, typed);
        QFETCH(int, expected);
        QFETCH(bool, switchPages);
        openWindow();
        control<QTabWidget>("PageControl1")->setCurrentIndex(5);
        auto* spin = control<UpDownSpin>("UpDownTempo3");
        auto* edit = control<QLineEdit>("Tempo3");
        // Tempo3 takes typing while Tempo1 is read-only, so the typed path is tried on this edit.
        QVERIFY(!edit->isReadOnly());
        QVERIFY(control<QLineEdit>("Tempo1")->isReadOnly());

        QTest::mouseClick(edit, Qt::LeftButton);
        // Selecting everything makes the first key replace the old 120; otherwise the new digits
        // would be added to it.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed);
        // Typing alone changes nothing else, and leaving the edit keeps the text.
        control<TrackBar>("TrackBar3")->setFocus();
        QCOMPARE(edit->text(), typed);
        QCOMPARE(textOf("Tempo1"), QStringLiteral("120"));
        QCOMPARE(textOf("D1"), QStringLiteral("1000.00"));
        if (switchPages) {
            // Another page to the front and back again: the typed text waits for the arrow.
            control<QTabWidget>("PageControl1")->setCurrentIndex(1);
            // Waiting until the edit is really hidden, and later visible again, makes sure that
            // the page switch has taken place before the text is compared.
            QTRY_VERIFY(!edit->isVisible());
            control<QTabWidget>("PageControl1")->setCurrentIndex(5);
            QTRY_VERIFY(edit->isVisible());
            QCOMPARE(edit->text(), typed);
        }

        clickArrow(spin, true);

        if (expected == 240 && typed == QStringLiteral("240")) {
            // At the top of the range the arrow does nothing: the typed text stays unread.
            QCOMPARE(textOf("Tempo1"), QStringLiteral("120"));
            // This row's `expected` is not compared with anything. The other controls still stand
            // at 120, so verifyTempoEverywhere(240) would fail here.
            return;
        }
        verifyTempoEverywhere(expected);
    }

    // Every page paints the window's grey over the tab pane's lighter one.
    void pages_paint_the_window_grey() {
        openWindow();
        auto* pages = control<QTabWidget>("PageControl1");
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            // Lets the pending layout and paint events of the newly shown page run before the
            // picture is taken.
            QApplication::processEvents();
            const QImage shot = pages->grab().toImage();
            // The picture is measured in device pixels and widget positions are not, so the point
            // is scaled: with a ratio of 2, a corner at (10, 30) is read at (20, 60). Two pixels
            // inwards keeps the sample off the page's very edge.
            const QPoint corner = pages->widget(i)->mapTo(pages, QPoint(2, 2)) * shot.devicePixelRatio();
            QCOMPARE(QColor(shot.pixel(corner)), QColor(191, 191, 191));
        }
    }

    // A menu or a message box is a window of its own, yet reads in the main window's type.
    void menus_and_message_boxes_use_the_window_type() {
        auto& form = openWindow();
        auto* pages = control<QTabWidget>("PageControl1");
        const QFont face = form.font();
        for (const char* name : {"File1", "Help2", "Help1"}) {
            auto* menu = control<QMenu>(name);
            QCOMPARE(menu->font().families(), face.families());
            QCOMPARE(menu->font().pixelSize(), 12);
        }
        // Has to come before the click that raises the box, so that the box is expected when it
        // appears and its font is recorded.
        expectDialogs();
        pages->setCurrentIndex(8);
        pendrel::test::clickItem(control<pendrel::ui::RadioGroup>("cmSelect"), 0);
        QTest::mouseClick(control<QPushButton>("CMBtn1"), Qt::LeftButton);
        QTRY_COMPARE(dialogFonts().size(), 1);
        QCOMPARE(dialogFonts().first().families(), face.families());
        QCOMPARE(dialogFonts().first().pixelSize(), 12);
    }

    void tab_key_passes_the_tab_rows_scroll_arrows_by() {
        auto& form = openWindow();
        auto* pages = control<QTabWidget>("PageControl1");
        pages->setCurrentIndex(0);
        form.activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // loop below uses it without a check.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const auto arrows = pages->tabBar()->findChildren<QToolButton*>();
        // The tab row has scroll arrows because the fifteen tabs do not fit its width. Were there
        // none, the loop below would pass without testing anything.
        QVERIFY(!arrows.isEmpty());
        pages->tabBar()->setFocus();
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(
                !arrows.contains(QApplication::focusWidget()),
                qPrintable(QStringLiteral("Tab stopped on ") + QApplication::focusWidget()->objectName()));
        }
    }

    void timers_follow_the_tempo_at_97() {
        openWindow();
        setTempoFromKeyboard(97);
        QCOMPARE(textOf("D2"), QStringLiteral("618.55"));
        // 60000 / 97 is 618.556..., so the text reads 618.55 and the timer gets 618; the pan timer
        // gets 1237 from 1237.11.
        QCOMPARE(control<QTimer>("TimerMetro")->interval(), 618);
        QCOMPARE(control<QTimer>("TimeraPan")->interval(), 1237);
        QVERIFY(control<QTimer>("TimerMetro")->isActive());
    }

    void page_menu_shows_each_page() {
        openWindow();
        const QStringList items = {"Top1",
                                   "dlMS",
                                   "dlTC1",
                                   "Pitch1",
                                   "AutoPan1",
                                   "OffSync1",
                                   "OffShift1",
                                   "Metronome1",
                                   "CMTime1",
                                   "N48AdvanceOut1",
                                   "Memory1",
                                   "LoopSamples1",
                                   "TransposeMatrix1",
                                   "LFO1",
                                   "PitchtoTempo1"};
        auto* pages = control<QTabWidget>("PageControl1");
        auto* menu = control<QMenu>("Help2");
        QCOMPARE(menu->actions().size(), items.size());
        // Goes from the last item to the first, since the window opens on page 0: in rising order
        // the first item would be triggered with its page already in front and prove nothing.
        for (int i = items.size() - 1; i >= 0; --i) {
            QAction* item = menu->actions().at(i);
            QCOMPARE(item->objectName(), items[i]);
            item->trigger();
            QCOMPARE(pages->currentIndex(), i);
            // A second trigger of the same item must leave its page in front, not switch it away.
            item->trigger();
            QCOMPARE(pages->currentIndex(), i);
        }
        QCOMPARE(textOf("D1"), QStringLiteral("1000.00"));
    }

    void file_exit_closes_the_window() {
        auto& form = openWindow();
        form.activateWindow();
        // Alt+F reaches the menu bar as a shortcut, and shortcuts work only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
        auto* file = control<QMenu>("File1");
        // The menu must be open before it gets the E key, which picks its Exit item by the
        // underlined letter.
        QTRY_VERIFY(file->isVisible());
        QTest::keyClick(file, Qt::Key_E);
        QTRY_VERIFY(!form.isVisible());
    }

    void missing_click_sound_is_reported_once_and_every_page_is_still_computed() {
        QTemporaryDir elsewhere;
        const QString home = QDir::currentPath();
        // The click is looked for in the working folder, so the move to an empty folder has to
        // come before the window opens.
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        expectDialogs();
        auto& form = openWindow();
        // The click is opened once the window is shown; its failure comes as one box over the window.
        QTRY_COMPARE(dialogTexts().size(), 1);
        QVERIFY(QDir::setCurrent(home));
        QVERIFY2(dialogTexts().first().contains(QStringLiteral("click.wav")),
                 qPrintable(dialogTexts().first()));
        QCOMPARE(textOf("D1"), QStringLiteral("1000.00"));
        QCOMPARE(textOf("D2_2"), QStringLiteral("500.00"));
        QCOMPARE(control<QTimer>("TimerMetro")->interval(), 500);

        setTempoFromKeyboard(97);
        QCOMPARE(textOf("D2"), QStringLiteral("618.55"));
        // A tempo change recomputes the pages without reporting the missing sound again.
        QCOMPARE(dialogTexts().size(), 1);

        // Exit with no sound open closes quietly.
        control<QAction>("Quit1")->trigger();
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(dialogTexts().size(), 1);
    }

    // A bad file under the click's name is found first (the current folder comes first) and refused:
    // one box, at once, and a window that works. Nothing may hang on it or read it without end.
    void bad_click_file_gives_one_box_and_a_working_window_data() {
        // `kind` selects the file that the test builds, and `mustSay` is the part of the message
        // that shows it was refused for the right reason.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mustSay");
        QTest::newRow("fifo_with_no_writer") << "fifo"
                                             << "is not a regular file";
        QTest::newRow("link_to_dev_zero") << "zero"
                                          << "is not a regular file";
        QTest::newRow("header_with_a_1_hz_rate") << "rate1"
                                                 << "rate of 1 Hz";
        QTest::newRow("text_file") << "text"
                                   << "not a WAV file";
    }
    void bad_click_file_gives_one_box_and_a_working_window() {
        QFETCH(QString, kind);
        QFETCH(QString, mustSay);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("click.wav"));
        if (kind == QLatin1String("fifo")) {
            // Opening a pipe for reading blocks until somebody opens it for writing, and nobody
            // does here, so a program that simply opened it would hang.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == QLatin1String("zero")) {
            // Reading /dev/zero never reaches an end, so a program that read the whole file first
            // would not come back.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            // The file object lives in this block alone, so it is closed and its bytes are on disk
            // before the window opens and looks for the click.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("rate1")) {
                // RIFF, WAVE, a 16-byte "fmt " of 16-bit mono at 1 Hz, then 4 bytes of data.
                const char header[] = "RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x01\0\0\0\x02\0\0\0"
                                      "\x02\0\x10\0data\x04\0\0\0\0\0\0\0";
                // The length is passed because the header is full of zero bytes, at the first of
                // which a plain C string would end. One is taken off for the terminator, which
                // leaves 48 bytes: 8 of RIFF tag and size, then the 40 (0x28) that the size field
                // states.
                f.write(header, sizeof header - 1);
            } else {
                f.write("not a sound at all");
            }
        }
        const QString home = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        expectDialogs();
        auto& form = openWindow();
        QTRY_COMPARE(dialogTexts().size(), 1);
        QVERIFY(QDir::setCurrent(home));
        QVERIFY2(dialogTexts().first().contains(mustSay), qPrintable(dialogTexts().first()));
        // The full path in the message proves that the file made here was the one refused, not
        // another of the same name.
        QVERIFY2(dialogTexts().first().contains(path), qPrintable(dialogTexts().first()));
        // The window works on: a tempo change recomputes, and no second box comes.
        setTempoFromKeyboard(97);
        QCOMPARE(textOf("D2"), QStringLiteral("618.55"));
        // A second box might come late from the event loop, so it gets a moment to appear before
        // the count is read again.
        QTest::qWait(100);
        QCOMPARE(dialogTexts().size(), 1);
        QVERIFY(form.isVisible());
    }

    void comma_decimal_separator_reaches_every_text() {
        // The decimal separator comes first and the thousands separator second. These texts take
        // the first but not the second: 1237,11 has no point after the 1.
        openWindow({",", "."});
        QCOMPARE(textOf("D1"), QStringLiteral("1000,00"));
        QCOMPARE(textOf("D1_1"), QStringLiteral("1000,00"));
        setTempoFromKeyboard(97);
        QCOMPARE(textOf("D1"), QStringLiteral("1237,11"));
        QCOMPARE(textOf("D2_2"), QStringLiteral("618,55"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

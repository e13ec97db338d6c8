// SPDX-License-Identifier: GPL-3.0-or-later
// The dl-TC, AutoPan, NotePan and Samples pages as a user works them: the
// tempo set on the page's own track bar, the rate picked from the list or typed,
// the bar count stepped with its arrows.
#include "PageDriver.h"
#include "UiFixture.h"

#include "ui/TrackBar.h"
#include "ui/UpDownSpin.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTabWidget>

#include <memory>
#include <utility>

using pendrel::test::clickArrow;
using pendrel::ui::TrackBar;
using pendrel::ui::UpDownSpin;

namespace {

// Each value is the page's index in PageControl1. showPage compares it with the current index, so
// a page inserted or moved there must be followed here.
constexpr int delayTcTab = 2;
constexpr int autoPanTab = 4;
constexpr int metronomeTab = 7;
constexpr int samplesTab = 11;
constexpr int notePanTab = 13;

// Both members point at string literals, so an entry can be returned by value and its pointers
// stay valid for the whole run.
struct PageEntry {
    const char* menuItem;
    const char* trackBar;
};

// The Page-menu item and the tempo track bar of each tempo page, by page index.
PageEntry pageEntry(int page) {
    // notePanTab has no case of its own and takes the default, as would any index not listed. A
    // further page therefore needs its own case, or its tests would open the LFO1 page and stop
    // matching the index that showPage checks.
    switch (page) {
    case delayTcTab:
        return {"dlTC1", "TrackBar4"};
    case autoPanTab:
        return {"AutoPan1", "TrackBar2"};
    case metronomeTab:
        return {"Metronome1", "TrackBar5"};
    case samplesTab:
        return {"LoopSamples1", "TrackBarSample"};
    default:
        return {"LFO1", "TrackBarPNote"};
    }
}

} // namespace

// Drives the tempo pages with keys and clicks and compares the texts they then show. Most tests
// are tables: a _data function lists a tempo and "<control>=<text>" entries, and the test opens a
// window, sets the tempo on the page's own track bar and checks the entries. The remaining tests
// follow one sequence of input, such as typing into the rate list or stepping the bar count. The
// pages share one tempo, so setting it on one page also changes the texts of the others.
class TempoPagesTest : public pendrel::test::UiFixture {
    Q_OBJECT

    void showPage(int page) {
        // The page is opened through its menu item, and the index is compared afterwards, so a
        // wrong pairing in pageEntry fails here rather than later as a puzzling text.
        pendrel::test::showPage(&window(), pageEntry(page).menuItem);
        QCOMPARE(control<QTabWidget>("PageControl1")->currentIndex(), page);
    }

    // Shows the page and moves its track bar to `tempo` from the keyboard: Home and
    // End for the two ends, the arrow keys elsewhere.
    void setTempoOnPage(int page, int tempo) {
        // The page comes first because the keys go to its bar, which has to be on the visible page
        // to take the focus.
        showPage(page);
        auto* bar = control<TrackBar>(pageEntry(page).trackBar);
        bar->setFocus();
        // Home and End save up to a few hundred key presses at the ends of the range. They also
        // test those keys, since the loop below then has nothing left to do if they worked.
        if (tempo == bar->minimum())
            QTest::keyClick(bar, Qt::Key_Home);
        else if (tempo == bar->maximum())
            QTest::keyClick(bar, Qt::Key_End);
        // The direction is chosen again before each press. The loop ends only on an exact match,
        // so `tempo` must lie within the bar's minimum and maximum.
        while (bar->value() != tempo)
            QTest::keyClick(bar, bar->value() < tempo ? Qt::Key_Right : Qt::Key_Left);
        // Reads the shared tempo rather than the bar, which shows that the key presses reached the
        // value the pages compute from. Whole numbers are exact in a double, so comparing them is
        // sound.
        QCOMPARE(window().sharedTempo().CurTempo, double(tempo));
    }

    // Each entry reads "<control>=<text>".
    void verifyTexts(const QStringList& expected) {
        for (const QString& entry : expected) {
            // The name ends at the first '=', and everything after it is the expected text, blanks
            // included. "PN05=0.666 Hz" gives the control PN05 and the text "0.666 Hz".
            const QString name = entry.section(u'=', 0, 0);
            QCOMPARE(textOf(qPrintable(name)), entry.section(u'=', 1));
        }
    }

    // The column names and types must match the QFETCH lines in verifyTempoTexts, which look them
    // up by name at run time.
    static void addTempoTextColumns() {
        QTest::addColumn<int>("tempo");
        QTest::addColumn<QStringList>("expected");
    }

    // The common body of the tempo tables. QFETCH reads the row of whichever test is running, so
    // it works from this helper as long as that test's _data function called addTempoTextColumns.
    void verifyTempoTexts(int page) {
        QFETCH(int, tempo);
        QFETCH(QStringList, expected);
        openWindow();
        setTempoOnPage(page, tempo);
        verifyTexts(expected);
    }

    // A snapshot of the six computed Samples texts, in a fixed order, so that two snapshots can be
    // compared as a whole.
    QStringList samplesTexts() {
        return {textOf("sp2"),  textOf("sp4"),         textOf("sp8"),
                textOf("sp16"), textOf("spTotalSamp"), textOf("spTotalLeng")};
    }

private slots:
    // Qt Test calls init and cleanup around every row of a table, not just around every test
    // function, so each row opens its own window and inherits no tempo from the row before.
    void init() { fixtureInit(); }
    void cleanup() { fixtureCleanup(); }

    void delay_tc_texts_data() {
        addTempoTextColumns();
        // The texts count 30 frames to the second and 80 bits to the frame. At 120 bpm D03 lasts
        // 0.25 s, which is 7.5 frames: 7f and half of 80 bits, 40b.
        QTest::newRow("120: all twelve")
            << 120 << QStringList{"D01=1s 0f 0b",  "D02=0s 15f 0b",  "D03=0s 7f 40b",  "D04=0s 3f 60b",
                                  "D05=1s 15f 0b", "D06=0s 22f 40b", "D07=0s 11f 20b", "D08=0s 5f 50b",
                                  "D09=0s 10f 0b", "D010=0s 5f 0b",  "D011=0s 2f 40b", "D012=0s 1f 20b"};
        // Two beats at 137 bpm last 120 / 137 = 0.8759 s, or 26.277 frames. The 0.277 frame is
        // 22.19 bits, shown as 22b.
        QTest::newRow("137: half note cut to whole bits") << 137 << QStringList{"D01=0s 26f 22b"};
        QTest::newRow("1: seconds are not folded into minutes")
            << 1 << QStringList{"D01=120s 0f 0b", "D05=180s 0f 0b", "D09=40s 0f 0b", "D012=5s 0f 0b"};
        QTest::newRow("240: zero seconds and frames still shown")
            << 240 << QStringList{"D01=0s 15f 0b", "D012=0s 0f 50b"};
        // Two beats at 25 bpm last 4.8 s, and 0.8 s is exactly 24 frames. 0.8 has no exact binary
        // form, so a plain cut of the product could give 23 frames and nearly 80 bits.
        QTest::newRow("25: exact frames are not cut one short")
            << 25 << QStringList{"D01=4s 24f 0b", "D05=7s 6f 0b"};
    }

    void delay_tc_texts() { verifyTempoTexts(delayTcTab); }

    void auto_pan_rate_data() {
        addTempoTextColumns();
        QTest::newRow("120") << 120 << QStringList{"Rate=0.5000", "D1_1=1000.00", "D2_2=500.00"};
        // The rate is the tempo over 240, cut to thousandths and then shown with four places: 100
        // / 240 = 0.41666 becomes 0.416 and reads 0.4160. Rounding would give 0.4170 or 0.4167.
        QTest::newRow("100: cut, not rounded") << 100 << QStringList{"Rate=0.4160"};
        QTest::newRow("200") << 200 << QStringList{"Rate=0.8330"};
        // 162 / 240 is exactly 0.675. A cut made on a binary value a hair below it would show
        // 0.6740.
        QTest::newRow("162: exact thousandths in full") << 162 << QStringList{"Rate=0.6750"};
        QTest::newRow("240") << 240 << QStringList{"Rate=1.0000", "D1_1=500.00"};
        QTest::newRow("1") << 1 << QStringList{"Rate=0.0040", "D1_1=120000.00"};
    }

    void auto_pan_rate() { verifyTempoTexts(autoPanTab); }

    void note_pan_texts_data() {
        addTempoTextColumns();
        // PN01 is the tempo over 120, PN05 the tempo over 180 and PN09 the tempo over 40.
        // Thousandths are cut: 120 / 180 = 0.6667 reads 0.666.
        QTest::newRow("120: all twelve")
            << 120 << QStringList{"PN01=1.000 Hz", "PN02=2.000 Hz", "PN03=4.000 Hz",  "PN04=8.000 Hz",
                                  "PN05=0.666 Hz", "PN06=1.333 Hz", "PN07=2.666 Hz",  "PN08=5.333 Hz",
                                  "PN09=3.000 Hz", "PN10=6.000 Hz", "PN11=12.000 Hz", "PN12=24.000 Hz"};
        QTest::newRow("240") << 240 << QStringList{"PN12=48.000 Hz", "PN05=1.333 Hz"};
        QTest::newRow("1") << 1 << QStringList{"PN05=0.005 Hz", "PN01=0.008 Hz"};
        // 81 / 120 = 0.675 and 81 / 40 = 2.025 end exactly at the thousandth, so the cut must not
        // take one away.
        QTest::newRow("81: exact thousandths in full") << 81 << QStringList{"PN01=0.675 Hz", "PN09=2.025 Hz"};
        QTest::newRow("19") << 19 << QStringList{"PN09=0.475 Hz"};
    }

    void note_pan_texts() { verifyTempoTexts(notePanTab); }

    void samples_texts_data() {
        // `rate` is an index into the saFreq list, not a frequency: 0 is 8 kHz, 4 is 44.1 kHz and
        // 5 is 48 kHz.
        QTest::addColumn<int>("tempo");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("start-up values")
            << 120 << 4 << 1 << QStringList{"sp2=44100.00", "sp4=22050.00",         "sp8=11025.00",
                                            "sp16=5512.50", "spTotalSamp=88200.00", "spTotalLeng=2.000"};
        // Two beats at 137 bpm hold 44100 * 120 / 137 = 38627.737 samples, shown as 38627.74.
        // Unlike the rates on the pan pages, these texts are rounded, not cut.
        QTest::newRow("137 at 44.1 kHz")
            << 137 << 4 << 1 << QStringList{"sp2=38627.74", "sp4=19313.87",         "sp8=9656.93",
                                            "sp16=4828.47", "spTotalSamp=77255.47", "spTotalLeng=1.752"};
        // 200 bars of four beats at 1 bpm last 48000 s, which at 48 kHz is 2,304,000,000 samples.
        // That is more than a signed 32-bit integer holds (2,147,483,647).
        QTest::newRow("largest: 1 bpm, 48 kHz, 200 bars")
            << 1 << 5 << 200
            << QStringList{"sp2=5760000.00", "spTotalSamp=2304000000.00", "spTotalLeng=48000.000"};
        QTest::newRow("160 at 44.1 kHz: halfway rounds up") << 160 << 4 << 1 << QStringList{"sp16=4134.38"};
        // A sixteenth lasts 0.125 s here, and 11025 * 0.125 = 1378.125. Rounding half to even
        // would give 1378.12, so this row tells the two rules apart; 4134.375 in the row above
        // gives .38 under both.
        QTest::newRow("120 at 11.025 kHz: halfway rounds up") << 120 << 1 << 1 << QStringList{"sp16=1378.13"};
        QTest::newRow("240 at 8 kHz") << 240 << 0 << 1 << QStringList{"sp4=2000.00", "spTotalSamp=8000.00"};
        QTest::newRow("2 bars") << 120 << 4 << 2 << QStringList{"spTotalSamp=176400.00", "spTotalLeng=4.000"};
    }

    void samples_texts() {
        QFETCH(int, tempo);
        QFETCH(int, rate);
        QFETCH(int, bars);
        QFETCH(QStringList, expected);
        openWindow();
        setTempoOnPage(samplesTab, tempo);

        auto* list = control<QComboBox>("saFreq");
        list->setFocus();
        // The list is stepped with the arrow keys one entry at a time, so `rate` must be an index
        // the list has or the loop does not end.
        while (list->currentIndex() != rate)
            QTest::keyClick(list, list->currentIndex() < rate ? Qt::Key_Down : Qt::Key_Up);
        auto* spin = control<UpDownSpin>("UpDownSaMes");
        spin->setFocus();
        // Only Up is pressed, so `bars` must not be below the count the window starts with, which
        // is 1, nor above the largest count the control allows.
        while (spin->value() != bars)
            QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(textOf("Edit3"), QString::number(bars));

        verifyTexts(expected);
    }

    void a_tempo_change_on_the_dl_ms_page_recomputes_every_tempo_page() {
        openWindow();
        control<QAction>("dlMS")->trigger();
        auto* bar = control<TrackBar>("TrackBar1");
        bar->setFocus();
        // End takes the bar to its maximum, which the texts below show to be 240. The page's own
        // bar is used directly because pageEntry has no entry for dl-MS.
        QTest::keyClick(bar, Qt::Key_End);
        // One check per page: the tempo edits first, then a text or more from each computed page.
        // At 240 bpm a beat is 0.25 s, so sp4 is 44100 / 4 = 11025 samples and a bar lasts 1 s.
        verifyTexts({"Tempo4=240", "Edit4=240", "Edit2=240", "Tempo5=240", "Tempo2=240", "D01=0s 15f 0b",
                     "D012=0s 0f 50b", "Rate=1.0000", "PN12=48.000 Hz", "sp4=11025.00",
                     "spTotalSamp=44100.00", "spTotalLeng=1.000"});
    }

    void comma_decimal_separator_reaches_the_tempo_pages() {
        openWindow({",", "."});
        verifyTexts({"Rate=0,5000", "PN05=0,666 Hz", "sp2=44100,00", "sp16=5512,50", "spTotalSamp=88200,00",
                     "spTotalLeng=2,000", "D01=1s 0f 0b"});
        setTempoOnPage(samplesTab, 1);
        control<QComboBox>("saFreq")->setFocus();
        // One step down from the 44.1 kHz entry selects 48 kHz, so at 1 bpm two beats hold 48000 *
        // 120 = 5,760,000 samples and a bar twice that.
        QTest::keyClick(control<QComboBox>("saFreq"), Qt::Key_Down);
        // No grouping, even past a million.
        verifyTexts({"sp2=5760000,00", "spTotalSamp=11520000,00", "Rate=0,0040", "PN01=0,008 Hz"});
    }

    void controls_carry_their_captions_and_hints() {
        openWindow();
        QCOMPARE(control<QWidget>("GroupBox15")->property("title").toString(),
                 QStringLiteral(" Delay Time for Timecode ( 30NDF 80B ) "));
        QCOMPARE(control<QWidget>("GroupBox23")->property("title").toString(),
                 QStringLiteral(" Auto Pan for Note (Hz) "));
        QCOMPARE(control<QWidget>("GroupBox7")->property("title").toString(),
                 QStringLiteral(" default is 1 bar <- -> "));
        verifyTexts({"panLeft=LEFT", "panRight=RIGHT", "Label4=HZ", "Label42=bar", "Edit3=1"});
        QCOMPARE(control<QLineEdit>("Edit3")->toolTip(), QStringLiteral("Input Measure"));
        QCOMPARE(control<UpDownSpin>("UpDownSaMes")->toolTip(), QStringLiteral("UpDown Measure"));
        // The bar count cannot be typed, which is why the tests here change it through
        // UpDownSaMes.
        QVERIFY(control<QLineEdit>("Edit3")->isReadOnly());
        QCOMPARE(control<QLineEdit>("Edit4")->toolTip(), QString());

        auto* list = control<QComboBox>("saFreq");
        // The entries are compared to the letter, with the blank before 8.000 and the small k in
        // 32.000 kHz. Typed text selects an entry only when it matches exactly, so these details
        // decide what a user must type.
        const QStringList items = {" 8.000 KHz", "11.025 KHz", "22.050 KHz",
                                   "32.000 kHz", "44.100 KHz", "48.000 KHz"};
        QCOMPARE(list->count(), items.size());
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(list->itemText(i), items[i]);
        QCOMPARE(list->currentIndex(), 4);
        QCOMPARE(list->currentText(), QStringLiteral("44.100 KHz"));

        auto* bar = control<QProgressBar>("PanBar");
        QCOMPARE(bar->minimum(), 1);
        QCOMPARE(bar->maximum(), 250);
    }

    void pan_bar_alternates_while_another_page_is_shown() {
        openWindow();
        auto* bar = control<QProgressBar>("PanBar");
        QCOMPARE(bar->value(), 1);
        // Where each tick leaves the bar; shared, as a tick may still come while the window closes.
        auto ticks = std::make_shared<QList<int>>();
        // A reference to the shared list, not a copy, so the checks below see ticks added while
        // they wait.
        const QList<int>& positions = *ticks;
        // Qt runs slots in the order they were connected, so this one runs after those the window
        // connected while it opened and reads the bar once they have moved it. With `bar` as the
        // context object the connection ends when the bar is destroyed.
        connect(control<QTimer>("TimeraPan"), &QTimer::timeout, bar,
                [ticks, bar] { ticks->append(bar->value()); });

        // The first tick after start-up lands where the bar stands; it jumps on the second.
        QTRY_COMPARE_WITH_TIMEOUT(positions.size(), 1, 5000);
        QCOMPARE(positions.first(), 1);

        // A half note at 240 bpm is 500 ms; the sweep goes on behind the Metronome page.
        setTempoOnPage(metronomeTab, 240);
        QCOMPARE(control<QTimer>("TimeraPan")->interval(), 500);
        // Five ticks cover the first one and two full swings: 1, 250, 1, 250, 1.
        QTRY_VERIFY_WITH_TIMEOUT(positions.size() >= 5, 10000);
        QCOMPARE(control<QTabWidget>("PageControl1")->currentIndex(), metronomeTab);
        // Positions alternate from the first tick on, so odd indexes hold 250 and even ones 1. The
        // tempo change in between must not cost or add a swing.
        for (qsizetype i = 1; i < positions.size(); ++i) {
            QCOMPARE(positions[i], i % 2 == 1 ? 250 : 1);
        }

        // Back on the AutoPan page the bar stands where the last tick left it.
        showPage(autoPanTab);
        QCOMPARE(bar->value(), positions.last());
        QVERIFY(bar->isVisible());
    }

    void rate_list_picked_by_keyboard() {
        openWindow();
        showPage(samplesTab);
        auto* list = control<QComboBox>("saFreq");
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentText(), QStringLiteral("48.000 KHz"));
        verifyTexts({"sp2=48000.00", "spTotalSamp=96000.00", "spTotalLeng=2.000"});
        // Two steps up from 48 kHz, over 44.1 kHz, reach 32 kHz. At 120 bpm a beat is half a
        // second, giving 16000 samples.
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentText(), QStringLiteral("32.000 kHz"));
        verifyTexts({"sp4=16000.00", "sp16=4000.00"});
    }

    void typed_rate_text_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("sp4");
        // `selected` is the index expected after typing and `sp4` the text at 120 bpm, half a
        // second of that rate. In the rows that name no entry both stay at the start-up values,
        // entry 4 and 22050.00.
        QTest::newRow("no entry keeps the results") << "96 kHz" << 4 << false << "22050.00";
        QTest::newRow("a case slip selects nothing") << "32.000 KHZ" << 4 << false << "22050.00";
        QTest::newRow("part of an entry is not completed") << "48" << 4 << false << "22050.00";
        QTest::newRow("an exact entry selects it") << "11.025 KHz" << 1 << true << "5512.50";
        QTest::newRow("the leading blank belongs to the entry") << " 8.000 KHz" << 0 << true << "4000.00";
    }

    // Text that names no entry leaves the list on the rate it had, and the
    // results, greyed, with a tool tip that says whose they are.
    void typed_rate_text() {
        QFETCH(QString, typed);
        QFETCH(int, selected);
        QFETCH(bool, named);
        QFETCH(QString, sp4);
        openWindow();
        showPage(samplesTab);
        auto* list = control<QComboBox>("saFreq");
        auto* result = control<QLabel>("spTotalSamp");
        // The normal text colour has to be taken before anything is typed, as the later checks for
        // grey or not grey compare with it.
        const QColor ink = result->palette().color(QPalette::WindowText);
        QLineEdit* edit = list->lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton);
        // With the old text selected, the first key replaces it; otherwise the typed characters
        // would be added to "44.100 KHz".
        edit->selectAll();
        QTest::keyClicks(edit, typed);

        // Also shows that no completion was added: typing "48" must leave "48", not "48.000 KHz".
        QCOMPARE(edit->text(), typed);
        QCOMPARE(list->currentIndex(), selected);
        QCOMPARE(textOf("sp4"), sp4);
        // Leaving the list keeps what was typed.
        control<TrackBar>("TrackBarSample")->setFocus();
        QCOMPARE(edit->text(), typed);
        QCOMPARE(list->currentIndex(), selected);

        // An exact entry leaves the results in their normal colour without a tip, and the row ends
        // here. What follows holds only for text that names no entry.
        if (named) {
            QCOMPARE(result->palette().color(QPalette::WindowText), ink);
            QCOMPARE(result->toolTip(), QString());
            return;
        }
        for (const char* name : {"sp2", "sp4", "sp8", "sp16", "spTotalSamp", "spTotalLeng"}) {
            auto* label = control<QLabel>(name);
            QVERIFY2(label->palette().color(QPalette::WindowText) != ink, name);
            // The tip must quote the typed text and also name the rate the figures still belong
            // to, 44.100 KHz, the entry the list stands on.
            QVERIFY(label->toolTip().contains(QStringLiteral("\"%1\"").arg(typed)));
            QVERIFY(label->toolTip().contains(QStringLiteral("44.100 KHz")));
        }
        // Without a rate a tempo change leaves the Samples texts as they were; the other pages follow it.
        const QStringList before = samplesTexts();
        setTempoOnPage(samplesTab, 240);
        QCOMPARE(samplesTexts(), before);
        QCOMPARE(textOf("Rate"), QStringLiteral("1.0000"));
        QVERIFY(result->palette().color(QPalette::WindowText) != ink);
        // Stepping to an entry computes at once, from the rate the list stood on.
        list->setFocus();
        // From entry 4 this reaches entry 5, 48 kHz. The results now catch up with the tempo set
        // meanwhile: at 240 bpm a beat is 0.25 s, or 12000 samples.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex(), 5);
        verifyTexts({"sp4=12000.00", "spTotalSamp=48000.00"});
        QCOMPARE(result->palette().color(QPalette::WindowText), ink);
        QCOMPARE(result->toolTip(), QString());
    }

    void arrow_keys_after_typed_text_step_from_the_rate_it_stood_on_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("firstKey");
        QTest::addColumn<int>("afterFirst");
        QTest::addColumn<int>("afterSecond");
        QTest::newRow("Up from 44.100 KHz, then Down") << 4 << int(Qt::Key_Up) << 3 << 4;
        QTest::newRow("Down from 44.100 KHz, then Up") << 4 << int(Qt::Key_Down) << 5 << 4;
        // At an end there is no neighbour to step to, so the first key keeps the index and only
        // puts the entry's text back in place of the junk. The second key then moves on by one.
        QTest::newRow("Up at the first entry brings it back, then Down") << 0 << int(Qt::Key_Up) << 0 << 1;
        QTest::newRow("Down at the last entry brings it back, then Up") << 5 << int(Qt::Key_Down) << 5 << 4;
    }

    // Typed junk, then an arrow key and the other one: each lands next to the
    // rate the list stood on (or on it, at an end), never on the first entry.
    void arrow_keys_after_typed_text_step_from_the_rate_it_stood_on() {
        QFETCH(int, start);
        QFETCH(int, firstKey);
        QFETCH(int, afterFirst);
        QFETCH(int, afterSecond);
        // sp4 at 120 bpm for each entry of the list.
        const QStringList sp4 = {"4000.00", "5512.50", "11025.00", "16000.00", "22050.00", "24000.00"};
        openWindow();
        showPage(samplesTab);
        auto* list = control<QComboBox>("saFreq");
        auto* result = control<QLabel>("sp4");
        const QColor ink = result->palette().color(QPalette::WindowText);
        list->setFocus();
        while (list->currentIndex() != start)
            QTest::keyClick(list, list->currentIndex() < start ? Qt::Key_Down : Qt::Key_Up);
        // Confirms that the results belong to the starting rate before junk is typed over it.
        QCOMPARE(textOf("sp4"), sp4[start]);

        QLineEdit* edit = list->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("junk"));
        QCOMPARE(list->currentText(), QStringLiteral("junk"));

        const auto secondKey = firstKey == Qt::Key_Up ? Qt::Key_Down : Qt::Key_Up;
        // The first pair names the element type, which the second pair of braces then takes on.
        // The key was stored in its column as an int and is cast back here.
        for (const auto& [key, expected] :
             {std::pair{Qt::Key(firstKey), afterFirst}, {secondKey, afterSecond}}) {
            QTest::keyClick(list, key);
            QCOMPARE(list->currentIndex(), expected);
            // The index alone would not show that the junk is gone: in the rows that start at an
            // end, the first key leaves it unchanged.
            QCOMPARE(list->currentText(), list->itemText(expected));
            QCOMPARE(textOf("sp4"), sp4[expected]);
            QCOMPARE(result->palette().color(QPalette::WindowText), ink);
            QCOMPARE(result->toolTip(), QString());
        }
    }

    void bar_count_arrows_step_and_recompute() {
        openWindow();
        showPage(samplesTab);
        auto* spin = control<UpDownSpin>("UpDownSaMes");

        clickArrow(spin, true);
        // A second bar doubles the totals, 2 s * 44100 * 2 = 176400, while sp2 stays the same, as
        // the length of a note does not depend on the bar count.
        verifyTexts({"Edit3=2", "spTotalSamp=176400.00", "spTotalLeng=4.000", "sp2=44100.00"});
        clickArrow(spin, false);
        verifyTexts({"Edit3=1", "spTotalSamp=88200.00", "spTotalLeng=2.000"});
        // At 1 bar the down arrow changes nothing.
        clickArrow(spin, false);
        verifyTexts({"Edit3=1", "spTotalSamp=88200.00", "spTotalLeng=2.000"});

        spin->setFocus();
        // Counting starts at 1, so this makes 199 presses, from 1 bar to exactly 200. 200 bars of
        // 2 s are 400 s, or 17,640,000 samples.
        for (int i = 1; i < 200; ++i)
            QTest::keyClick(spin, Qt::Key_Up);
        verifyTexts({"Edit3=200", "spTotalSamp=17640000.00", "spTotalLeng=400.000"});
        // 200 is the upper limit, so one more click must change neither the count nor the totals.
        clickArrow(spin, true);
        verifyTexts({"Edit3=200", "spTotalSamp=17640000.00", "spTotalLeng=400.000"});
        // The shared tempo is not touched by the bar count.
        QCOMPARE(window().sharedTempo().CurTempo, 120.0);
    }
};

QTEST_MAIN(TempoPagesTest)
#include "tempo_pages_test.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageDriver.h"
#include "UiFixture.h"

#include "ui/TrackBar.h"
#include "ui/UpDownSpin.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>

using pendrel::ui::TrackBar;
using pendrel::ui::UpDownSpin;

namespace {

// The timecode settings as the OffSync page sets them.
struct Settings {
    // One bar of 4 beats at 120 bpm lasts 4 x 60 / 120 = 2 s, which is the offset behind every row
    // that keeps these defaults.
    int tempo = 120;
    int beat = 4;
    int bars = 1;
    int frameIndex = 1; // "30 fps"
    // Position 0, 1 or 2 stands for 4, 80 or 100 units per frame; offset_to_sync holds the same
    // table.
    int bitIndex = 1;   // "80bit"
};

// The timecode that the offset is taken from (Advance) or added to (Delay). Frames and units must
// stay below the chosen frame rate and units per frame, or stepTo fails at the spin button's
// maximum.
struct Target {
    int minutes = 0;
    int seconds = 0;
    int frames = 0;
    int units = 0;
};

} // namespace

// QFETCH and addColumn need both structs as metatypes. The macro specialises a Qt template, so it
// has to stand at global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Settings)
Q_DECLARE_METATYPE(Target)

class TimecodePagesTest : public pendrel::test::UiFixture {
    Q_OBJECT

    void showPage(const char* menuItem) { pendrel::test::showPage(&window(), menuItem); }

    // Steps a spin button with the arrow keys, one press at a time, as a user would.
    void stepTo(const char* name, int value) {
        auto* spin = control<UpDownSpin>(name);
        spin->setFocus();
        while (spin->value() != value) {
            const int before = spin->value();
            QTest::keyClick(spin, value > before ? Qt::Key_Up : Qt::Key_Down);
            // A press that changes nothing means a limit was reached, and without this exit the
            // loop would never end. QFAIL marks the test as failed but leaves only this helper, so
            // the calling test function runs on.
            if (spin->value() == before) {
                QFAIL(qPrintable(QStringLiteral("%1 does not reach %2").arg(name).arg(value)));
                return;
            }
        }
    }

    // The value must lie within the bar's range, as the loop ends only when the bar stands on it.
    void slideTo(const char* name, int value) {
        auto* bar = control<TrackBar>(name);
        bar->setFocus();
        while (bar->value() != value)
            QTest::keyClick(bar, bar->value() < value ? Qt::Key_Right : Qt::Key_Left);
    }

    // One click on the arrow itself. Unlike stepTo it accepts a value that does not move, so tests
    // can use it to check behaviour at a limit.
    void clickArrow(const char* name, bool up) { pendrel::test::clickArrow(control<UpDownSpin>(name), up); }

    // Radio buttons are found by group and position: "Bit" and 1 give the object name "Bit_1".
    void pick(const char* group, int item) {
        auto* button = control<QRadioButton>(qPrintable(QStringLiteral("%1_%2").arg(group).arg(item)));
        // Qt takes a click on a radio button only over its indicator and label. A point near the
        // left edge hits them even if the widget is much wider than its text.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        QVERIFY(button->isChecked());
    }

    // Goes through the real controls, so the window must be open. Each control is moved from
    // wherever it stands, and one already at its value gets no key press.
    void applySettings(const Settings& s) {
        showPage("OffSync1");
        pick("Bit", s.bitIndex);
        pick("Frame", s.frameIndex);
        stepTo("UpDownBeat", s.beat);
        stepTo("UpDownMesure", s.bars);
        slideTo("TrackBar3", s.tempo);
    }

    // Call this after applySettings, because the frame and unit maxima follow the settings. A unit
    // target of 97 can be reached with 100 units per frame, but at the default 80 the spin button
    // ends at 79.
    void applyTarget(const Target& t, int direction) {
        showPage("OffShift1");
        stepTo("UpDownMin", t.minutes);
        stepTo("UpDownSec", t.seconds);
        stepTo("UpDownFrame", t.frames);
        stepTo("UpDownBit", t.units);
        pick("Direction2", direction);
    }

    QStringList textsOf(const QStringList& names) {
        QStringList texts;
        for (const QString& name : names)
            texts << textOf(qPrintable(name));
        return texts;
    }

    // The name's prefix decides the widget type: names starting with "TrackBar" are looked up as
    // TrackBar, all others as UpDownSpin. A control of another type would need its own branch.
    QList<int> positionsOf(const QStringList& names) {
        QList<int> positions;
        for (const QString& name : names) {
            if (name.startsWith(QStringLiteral("TrackBar")))
                positions << control<TrackBar>(qPrintable(name))->value();
            else
                positions << control<UpDownSpin>(qPrintable(name))->value();
        }
        return positions;
    }

    // Picks what to solve for (0 Tempo, 1 Measure, 2 Time) and presses the button. It brings up
    // the page itself, so a test may call it straight after openWindow.
    void calc(int target) {
        showPage("CMTime1");
        pick("cmSelect", target);
        QTest::mouseClick(control<QPushButton>("CMBtn1"), Qt::LeftButton);
    }

    // The order of both lists is the column order of the expected rows below. Tempo has one text
    // but two positions, spin button and track bar, hence six texts against seven positions.
    const QStringList cmTexts = {"cmTempo", "cmMesure", "cmMin", "cmSec", "cmFrame", "cmBit"};
    const QStringList cmPositions = {"UpDownCmTempo", "TrackBarCm",    "UpDownCmMes", "UpDownCmMin",
                                     "UpDownCmSec",   "UpDownCmFrame", "UpDownCmBit"};

private slots:
    // Qt Test runs init and cleanup around every data row, so no row sees another's settings.
    // Opening the window is left to each test, since some must set separators or expect dialogs
    // first.
    void init() { fixtureInit(); }
    void cleanup() { fixtureCleanup(); }

    void offset_to_sync_data() {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<QStringList>("dash");     // Dm Ds Df
        QTest::addColumn<QStringList>("timecode"); // Hm Hs Hf Hb Type
        QTest::newRow("defaults: two seconds")
            << Settings{} << QStringList{"0", "2", "0.00"} << QStringList{"0", "2", "0", "0", "bit"};
        QTest::newRow("2 bars: four seconds")
            << Settings{.bars = 2} << QStringList{"0", "4", "0.00"} << QStringList{"0", "4", "0", "0", "bit"};
        // 15 beats at 93 bpm last 9.677419 s. The milliseconds are rounded to 677.42, while the
        // timecode is cut: 0.677419 x 25 = 16.94 gives frame 16, and 0.935 x 100 gives unit 93.
        QTest::newRow("93 bpm, 3 beats, 5 bars, 25 fps, 100sf")
            << Settings{.tempo = 93, .beat = 3, .bars = 5, .frameIndex = 0, .bitIndex = 2}
            << QStringList{"0", "9", "677.42"} << QStringList{"0", "9", "16", "93", "subF"};
        QTest::newRow("7 bpm, 2 beats, 1 bar")
            << Settings{.tempo = 7, .beat = 2} << QStringList{"0", "17", "142.86"}
            << QStringList{"0", "17", "4", "22", "bit"};
        // 14 beats at 7 bpm are exactly 120 s. A quotient a hair too small would be cut to 1 59 24
        // 79, so this row guards against inexact division.
        QTest::newRow("7 bpm, 2 beats, 7 bars, 25 fps: exactly 120 s, no unit short")
            << Settings{.tempo = 7, .beat = 2, .bars = 7, .frameIndex = 0} << QStringList{"2", "0", "0.00"}
            << QStringList{"2", "0", "0", "0", "bit"};
        // 1600 beats at 1 bpm are 96000 s, or 1600 minutes, and there is no hours field to carry
        // into.
        QTest::newRow("1 bpm, 8 beats, 200 bars: minutes never wrap")
            << Settings{.tempo = 1, .beat = 8, .bars = 200} << QStringList{"1600", "0", "0.00"}
            << QStringList{"1600", "0", "0", "0", "bit"};
        QTest::newRow("4tech at the defaults") << Settings{.bitIndex = 0} << QStringList{"0", "2", "0.00"}
                                               << QStringList{"0", "2", "0", "0", "tech"};
    }

    void offset_to_sync() {
        QFETCH(Settings, settings);
        QFETCH(QStringList, dash);
        QFETCH(QStringList, timecode);
        openWindow();
        applySettings(settings);

        QCOMPARE(textsOf({"Dm", "Ds", "Df"}), dash);
        QCOMPARE(textsOf({"Hm", "Hs", "Hf", "Hb", "Type"}), timecode);
        // The OffShift page shows the same offset, its settings and the unit everywhere.
        QCOMPARE(textsOf({"Dm0", "Ds0", "Df0"}), dash);
        QCOMPARE(textsOf({"Hm0", "Hs0", "Hf0", "Hb0", "Type0"}), timecode);
        QCOMPARE(textOf("Type1"), timecode.last());
        QCOMPARE(textOf("Type2"), timecode.last());
        // Rate and unit count are worked out here from the radio positions, so the window's texts
        // and limits are checked against independent values.
        const int frameRate = settings.frameIndex == 0 ? 25 : 30;
        const int units = std::array{4, 80, 100}[static_cast<std::size_t>(settings.bitIndex)];
        QCOMPARE(textsOf({"OTempo", "OBeat", "OMesure", "OBit", "OFrame"}),
                 (QStringList{QString::number(settings.tempo), QString::number(settings.beat),
                              QString::number(settings.bars), QString::number(units),
                              QString::number(frameRate)}));
        // Frames and units count from 0, so each maximum is one below the count: 29 at 30 fps, 79
        // at 80 units.
        QCOMPARE(control<UpDownSpin>("UpDownFrame")->maximum(), frameRate - 1);
        QCOMPARE(control<UpDownSpin>("UpDownBit")->maximum(), units - 1);
    }

    void offset_to_shift_data() {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<Target>("target");
        QTest::addColumn<int>("direction");     // 0 Advance, 1 Delay
        QTest::addColumn<QStringList>("point"); // Hm1 Hs1 Hf1 Hb1, Dm1 Ds1 Df1
        const Settings two{};
        const Settings fractional{.tempo = 7, .beat = 2};
        // 0 minus 2 s is negative; one hour is added, giving 3598 s, or 59 58.
        QTest::newRow("defaults, Advance wraps into the previous hour")
            << two << Target{} << 0 << QStringList{"59", "58", "0", "0", "59", "58", "0.00"};
        QTest::newRow("defaults, Delay")
            << two << Target{} << 1 << QStringList{"0", "2", "0", "0", "0", "2", "0.00"};
        // 15 frames and 40 of 80 units are 15.5 frames, or 516.666... ms. Advance cuts this to
        // 516.66, while Delay in the next row rounds it to 516.67.
        QTest::newRow("1 0 15 40 Advance cuts the milliseconds")
            << two << Target{1, 0, 15, 40} << 0 << QStringList{"0", "58", "15", "40", "0", "58", "516.66"};
        QTest::newRow("1 0 15 40 Delay rounds them")
            << two << Target{1, 0, 15, 40} << 1 << QStringList{"1", "2", "15", "40", "1", "2", "516.67"};
        QTest::newRow("0 1 0 1 Advance")
            << two << Target{0, 1, 0, 1} << 0 << QStringList{"59", "59", "0", "1", "59", "59", "0.41"};
        // The timecode row works in whole units from the offset already cut to 17 4 22: 72800 -
        // 41142 = 31658 units, which is 13 5 58. The milliseconds come from the uncut offset:
        // 30.3333 - 17.142857 = 13.190476 s.
        QTest::newRow("7 bpm, 0 30 10 0 Advance") << fractional << Target{0, 30, 10, 0} << 0
                                                  << QStringList{"0", "13", "5", "58", "0", "13", "190.47"};
        QTest::newRow("7 bpm, 0 30 10 0 Delay") << fractional << Target{0, 30, 10, 0} << 1
                                                << QStringList{"0", "47", "14", "22", "0", "47", "476.19"};
        // Delay has no wrap at the hour: one unit short of 3600 s plus 17.14 s shows as 60 minutes
        // and 17 seconds.
        QTest::newRow("7 bpm, Delay from 59 59 29 79 passes the hour")
            << fractional << Target{59, 59, 29, 79} << 1
            << QStringList{"60", "17", "4", "21", "60", "17", "142.44"};
        // In units the difference is exactly -17 s, so the timecode reads 59 43 0 0. The uncut
        // offset is 17.142857 s against a target of 0.1425 s, so the milliseconds row falls just
        // below and reads 59 42 999.64.
        QTest::newRow("7 bpm, Advance to the offset's frames and units: the timecode row borrows on its own")
            << fractional << Target{0, 0, 4, 22} << 0
            << QStringList{"59", "43", "0", "0", "59", "42", "999.64"};
        // Advance wraps by as many hours as it takes: -1600 + 27 x 60 = 20 minutes.
        QTest::newRow("1600 minutes Advance within the hour")
            << Settings{.tempo = 1, .beat = 8, .bars = 200} << Target{} << 0
            << QStringList{"20", "0", "0", "0", "20", "0", "0.00"};
        // The offset is 13.333... s and the target 200.333... s, so the thirds must cancel to
        // exactly 187 s. The smallest error below zero would borrow a second and show 999.99 ms.
        QTest::newRow("a difference of exactly zero borrows nothing")
            << Settings{.tempo = 144, .beat = 8, .bars = 4, .bitIndex = 0} << Target{3, 20, 10, 0} << 0
            << QStringList{"3", "7", "0", "0", "3", "7", "0.00"};
        // The sum is 93.999995 s, whose 999.995 ms would round to 1000.00. The carry goes into the
        // seconds instead, giving 1 34 0.00, while the timecode stays at 1 33 29 99.
        QTest::newRow("Delay never shows 1000.00 ms")
            << Settings{.tempo = 67, .beat = 2, .bars = 52, .bitIndex = 2} << Target{0, 0, 25, 97} << 1
            << QStringList{"1", "33", "29", "99", "1", "34", "0.00"};
    }

    void offset_to_shift() {
        QFETCH(Settings, settings);
        QFETCH(Target, target);
        QFETCH(int, direction);
        QFETCH(QStringList, point);
        openWindow();
        applySettings(settings);
        applyTarget(target, direction);
        QCOMPARE(textsOf({"Hm1", "Hs1", "Hf1", "Hb1", "Dm1", "Ds1", "Df1"}), point);
    }

    void switching_direction_back_restores_advance() {
        openWindow();
        showPage("OffShift1");
        const QStringList names = {"Hm1", "Hs1", "Hf1", "Hb1", "Dm1", "Ds1", "Df1"};
        const QStringList advance = textsOf(names);
        // No settings are applied here, so this also pins the state of a new window: Advance, a
        // zero target and a 2 s offset.
        QCOMPARE(advance, (QStringList{"59", "58", "0", "0", "59", "58", "0.00"}));
        pick("Direction2", 1);
        QCOMPARE(textsOf(names), (QStringList{"0", "2", "0", "0", "0", "2", "0.00"}));
        pick("Direction2", 0);
        QCOMPARE(textsOf(names), advance);
    }

    void a_lowered_maximum_brings_the_target_down_data() {
        QTest::addColumn<QString>("spin");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("lowered");
        QTest::addColumn<QStringList>("point"); // Hm1 Hs1 Hf1 Hb1 Dm1 Ds1 Df1 Type2
        // Unit 3 of 4 is 0.75 of a frame, or 25.00 ms at 30 fps. A result still computed from 79
        // would differ.
        QTest::newRow("4tech takes a unit target of 79 down to 3")
            << "UpDownBit"
            << "TargetBit" << 79 << "Bit" << 0 << 3
            << QStringList{"59", "58", "0", "3", "59", "58", "25.00", "tech"};
        // The maximum rises here, so the target stays, but its length changes: 79 of 100 units are
        // 0.79 of a frame, or 26.33 ms.
        QTest::newRow("100sf keeps a unit target of 79")
            << "UpDownBit"
            << "TargetBit" << 79 << "Bit" << 2 << 79
            << QStringList{"59", "58", "0", "79", "59", "58", "26.33", "subF"};
        QTest::newRow("25 fps takes a frame target of 29 down to 24")
            << "UpDownFrame"
            << "TargetFrame" << 29 << "Frame" << 0 << 24
            << QStringList{"59", "58", "24", "0", "59", "58", "960.00", "bit"};
    }

    void a_lowered_maximum_brings_the_target_down() {
        QFETCH(QString, spin);
        QFETCH(QString, edit);
        QFETCH(int, start);
        QFETCH(QString, group);
        QFETCH(int, item);
        QFETCH(int, lowered);
        QFETCH(QStringList, point);
        openWindow();
        showPage("OffShift1");
        stepTo(qPrintable(spin), start);

        // The setting is changed on the other page, after the target was entered. The target must
        // follow without any touch of its own control.
        showPage("OffSync1");
        pick(qPrintable(group), item);

        // What the spin button shows is what the edit point was computed from.
        auto* target = control<UpDownSpin>(qPrintable(spin));
        QCOMPARE(target->value(), lowered);
        // An unchanged value marks the row that raises the maximum, from 79 to 99; in the others
        // the target now stands at the new maximum.
        QCOMPARE(target->maximum(), lowered == start ? 99 : lowered);
        QCOMPARE(textOf(qPrintable(edit)), QString::number(lowered));
        QCOMPARE(textsOf({"Hm1", "Hs1", "Hf1", "Hb1", "Dm1", "Ds1", "Df1", "Type2"}), point);

        // A lowered maximum stops the up arrow there; a raised one lets it go on.
        showPage("OffShift1");
        clickArrow(qPrintable(spin), true);
        QCOMPARE(target->value(), lowered == start ? start + 1 : lowered);
    }

    void cm_time_solves_data() {
        QTest::addColumn<int>("target"); // 0 Tempo, 1 Measure, 2 Time
        QTest::addColumn<int>("tempo");
        QTest::addColumn<int>("beat");
        QTest::addColumn<int>("bars");
        QTest::addColumn<Target>("time");
        QTest::addColumn<QStringList>("texts");    // cmTempo cmMesure cmMin cmSec cmFrame cmBit
        QTest::addColumn<QList<int>>("positions"); // tempo, track bar, bars, min, sec, frame, bit
        QTest::newRow("Time at the start values")
            << 2 << 120 << 4 << 1 << Target{} << QStringList{"120", "1", "0", "2", "0", "0"}
            << QList<int>{120, 120, 1, 0, 2, 0, 0};
        QTest::newRow("Time at 93 bpm, 3 beats, 5 bars")
            << 2 << 93 << 3 << 5 << Target{} << QStringList{"93", "5", "0", "9", "20", "25"}
            << QList<int>{93, 93, 5, 0, 9, 20, 25};
        // 4000 beats at 1 bpm are 4000 minutes. The text shows the full result, and only the spin
        // button is held to its range.
        QTest::newRow("Time of 4000 minutes: the spin button stands at 59")
            << 2 << 1 << 8 << 500 << Target{} << QStringList{"1", "500", "4000", "0", "0", "0"}
            << QList<int>{1, 1, 500, 59, 0, 0, 0};
        QTest::newRow("Tempo of 16 bars in 30 s")
            << 0 << 120 << 4 << 16 << Target{0, 30, 0, 0} << QStringList{"128.00", "16", "0", "30", "0", "0"}
            << QList<int>{128, 128, 16, 0, 30, 0, 0};
        // 64 beats in 29.5 s are 130.169... bpm: the text is rounded to 130.17 and the positions
        // are cut to 130.
        QTest::newRow("Tempo of 16 bars in 0 29 15 0")
            << 0 << 120 << 4 << 16 << Target{0, 29, 15, 0}
            << QStringList{"130.17", "16", "0", "29", "15", "0"} << QList<int>{130, 130, 16, 0, 29, 15, 0};
        QTest::newRow("Tempo of 108.999...: cut for the spin button, rounded for the text")
            << 0 << 120 << 4 << 18 << Target{0, 39, 19, 0}
            << QStringList{"109.00", "18", "0", "39", "19", "0"} << QList<int>{108, 108, 18, 0, 39, 19, 0};
        // 1148 beats in 41 minutes are exactly 28 bpm. An inexact quotient just below 28 would
        // leave the pair at 27.
        QTest::newRow("Tempo of exactly 28 is not cut one short")
            << 0 << 120 << 4 << 287 << Target{41, 0, 0, 0} << QStringList{"28.00", "287", "41", "0", "0", "0"}
            << QList<int>{28, 28, 287, 41, 0, 0, 0};
        // One unit is 1/2400 s, so 64 beats in it make 64 x 60 x 2400 = 9216000 bpm.
        QTest::newRow("Tempo above 240: the pair stands at 240")
            << 0 << 120 << 4 << 16 << Target{0, 0, 0, 1}
            << QStringList{"9216000.00", "16", "0", "0", "0", "1"} << QList<int>{240, 240, 16, 0, 0, 0, 1};
        QTest::newRow("Measure at 120 bpm in 30 s")
            << 1 << 120 << 4 << 1 << Target{0, 30, 0, 0} << QStringList{"120", "15.00", "0", "30", "0", "0"}
            << QList<int>{120, 120, 15, 0, 30, 0, 0};
        QTest::newRow("Measure at 130 bpm in 30 s")
            << 1 << 130 << 4 << 1 << Target{0, 30, 0, 0} << QStringList{"130", "16.25", "0", "30", "0", "0"}
            << QList<int>{130, 130, 16, 0, 30, 0, 0};
        QTest::newRow("Measure of no time: 0.00 over the spin button's 1")
            << 1 << 120 << 4 << 1 << Target{} << QStringList{"120", "0.00", "0", "0", "0", "0"}
            << QList<int>{120, 120, 1, 0, 0, 0, 0};
    }

    void cm_time_solves() {
        QFETCH(int, target);
        QFETCH(int, tempo);
        QFETCH(int, beat);
        QFETCH(int, bars);
        QFETCH(Target, time);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, positions);
        openWindow();
        showPage("CMTime1");
        // The track bar sets the tempo for the whole pair, so the spin button and the text need no
        // input of their own.
        slideTo("TrackBarCm", tempo);
        stepTo("UpDownCmBeat", beat);
        stepTo("UpDownCmMes", bars);
        stepTo("UpDownCmMin", time.minutes);
        stepTo("UpDownCmSec", time.seconds);
        stepTo("UpDownCmFrame", time.frames);
        stepTo("UpDownCmBit", time.units);

        calc(target);

        QCOMPARE(textsOf(cmTexts), texts);
        QCOMPARE(positionsOf(cmPositions), positions);
        // The page's own tempo never reaches the shared one.
        QCOMPARE(textOf("Tempo1"), QStringLiteral("120"));
        QCOMPARE(window().sharedTempo().CurTempo, 120.0);
    }

    void out_of_range_results_step_from_the_nearer_limit() {
        openWindow();
        showPage("CMTime1");
        slideTo("TrackBarCm", 1);
        stepTo("UpDownCmBeat", 8);
        stepTo("UpDownCmMes", 500);
        calc(2);
        QCOMPARE(textOf("cmMin"), QStringLiteral("4000"));

        // The spin button already stands at its maximum of 59, so the click changes no value and
        // the text of 4000 must survive. The click down does change it, to 58, and only then is
        // the text replaced.
        clickArrow("UpDownCmMin", true);
        QCOMPARE(textOf("cmMin"), QStringLiteral("4000"));
        clickArrow("UpDownCmMin", false);
        QCOMPARE(control<UpDownSpin>("UpDownCmMin")->value(), 58);
        QCOMPARE(textOf("cmMin"), QStringLiteral("58"));

        // A Tempo solve far above 240: the arrows and the track bar go on from 240.
        stepTo("UpDownCmMes", 16);
        stepTo("UpDownCmMin", 0);
        stepTo("UpDownCmBit", 1);
        calc(0);
        // The beat type is still 8, so 128 beats in 1/2400 s give 128 x 60 x 2400.
        QCOMPARE(textOf("cmTempo"), QStringLiteral("18432000.00"));
        clickArrow("UpDownCmTempo", false);
        QCOMPARE(textOf("cmTempo"), QStringLiteral("239"));
        QCOMPARE(control<TrackBar>("TrackBarCm")->value(), 239);
    }

    void cm_time_chain_carries_the_two_decimal_texts_data() {
        QTest::addColumn<QString>("decimal");
        QTest::newRow("point") << ".";
        QTest::newRow("comma") << ",";
    }

    void cm_time_chain_carries_the_two_decimal_texts() {
        QFETCH(QString, decimal);
        // The other character is passed as the second separator, so the two never coincide.
        openWindow({decimal.toStdString(), decimal == "," ? "." : ","});
        const auto local = [&](const char* text) { return QString::fromLatin1(text).replace('.', decimal); };
        showPage("CMTime1");
        stepTo("UpDownCmMes", 16);
        stepTo("UpDownCmSec", 29);
        stepTo("UpDownCmFrame", 15);

        calc(0);
        QCOMPARE(textOf("cmTempo"), local("130.17"));
        QCOMPARE(control<UpDownSpin>("UpDownCmTempo")->value(), 130);
        // The text stays through a change of page and a pass of the focus.
        showPage("dlMS");
        showPage("CMTime1");
        // Qt gives keyboard focus only within an active window, so the hasFocus checks below
        // depend on this wait.
        window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        QTest::mouseClick(control<QLineEdit>("cmTempo"), Qt::LeftButton);
        // Clicking the text field hands the focus to its spin button. Neither gaining nor losing
        // it may rewrite the text from the value 130.
        QVERIFY(control<UpDownSpin>("UpDownCmTempo")->hasFocus());
        QTest::mouseClick(control<QLineEdit>("cmBeat"), Qt::LeftButton);
        QVERIFY(!control<UpDownSpin>("UpDownCmTempo")->hasFocus());
        QCOMPARE(textOf("cmTempo"), local("130.17"));

        // Time reads 130.17 from the text, not the spin button's 130.
        calc(2);
        // 64 beats at 130.17 bpm last 29.49988 s, cut to 0 29 14 79. The spin button's 130 would
        // give 0 29 16 12.
        QCOMPARE(textsOf({"cmMin", "cmSec", "cmFrame", "cmBit"}), (QStringList{"0", "29", "14", "79"}));

        // Measure too: 70799 bits at 130.17 bpm are 15.9998 bars.
        calc(1);
        QCOMPARE(textOf("cmMesure"), local("16.00"));
        QCOMPARE(control<UpDownSpin>("UpDownCmMes")->value(), 15);

        // And a Tempo solve reads the bars back from that text: 16 bars, not the spin button's 15.
        calc(0);
        // With 15 bars the result would be 122.04, so this text shows which of the two was read.
        QCOMPARE(textOf("cmTempo"), local("130.17"));
        QCOMPARE(textOf("Tempo1"), QStringLiteral("120"));
    }

    void tempo_with_no_playing_time_is_a_message_and_changes_nothing() {
        // Comes before openWindow so that the dialogs are expected for the whole life of the
        // window.
        expectDialogs();
        openWindow();
        calc(0);
        QCOMPARE(dialogTexts(), QStringList{QStringLiteral("Playing Time is No Value!")});
        QCOMPARE(textsOf(cmTexts), (QStringList{"120", "1", "0", "0", "0", "0"}));
        QCOMPARE(positionsOf(cmPositions), (QList<int>{120, 120, 1, 0, 0, 0, 0}));

        // Bars of "0.00" left by a Measure solve of no time leave nothing to solve either.
        calc(1);
        QCOMPARE(textOf("cmMesure"), QStringLiteral("0.00"));
        // The playing time is now 30 s, so the second message can only come from the bar text
        // "0.00"; the spin button still stands at 1.
        stepTo("UpDownCmSec", 30);
        calc(0);
        QCOMPARE(dialogTexts().size(), 2);
        QCOMPARE(textOf("cmTempo"), QStringLiteral("120"));
    }

    void a_tempo_text_of_zero_changes_nothing_and_shows_nothing() {
        openWindow();
        showPage("CMTime1");
        // 4.8 s at 1 bpm, 8 beats: 0.01 bars.
        slideTo("TrackBarCm", 1);
        stepTo("UpDownCmBeat", 8);
        stepTo("UpDownCmSec", 4);
        stepTo("UpDownCmFrame", 24);
        calc(1);
        QCOMPARE(textOf("cmMesure"), QStringLiteral("0.01"));
        // 0.01 bars in 59 minutes: a tempo below half a hundredth.
        stepTo("UpDownCmMin", 59);
        // The tempo is 0.08 beats x 60 / 3544.8 s = 0.00135 bpm, which rounds to "0.00".
        calc(0);
        QCOMPARE(textOf("cmTempo"), QStringLiteral("0.00"));

        const QStringList before = textsOf(cmTexts);
        // Time and Measure both read this tempo text. Zero gives them nothing to work with, so
        // each must leave all six fields as they were.
        calc(2);
        QCOMPARE(textsOf(cmTexts), before);
        calc(1);
        QCOMPARE(textsOf(cmTexts), before);
    }

    void cm_time_tempo_pair_is_its_own() {
        openWindow();
        showPage("CMTime1");
        // The pair is tested in both directions: the spin button moves the track bar here, and the
        // track bar moves the spin button below.
        clickArrow("UpDownCmTempo", true);
        QCOMPARE(control<TrackBar>("TrackBarCm")->value(), 121);
        QCOMPARE(textOf("cmTempo"), QStringLiteral("121"));
        slideTo("TrackBarCm", 118);
        QCOMPARE(control<UpDownSpin>("UpDownCmTempo")->value(), 118);
        QCOMPARE(textOf("cmTempo"), QStringLiteral("118"));
        QCOMPARE(textOf("Tempo1"), QStringLiteral("120"));
        QCOMPARE(textOf("OTempo"), QStringLiteral("120"));

        showPage("OffSync1");
        slideTo("TrackBar3", 97);
        QCOMPARE(textOf("OTempo"), QStringLiteral("97"));
        QCOMPARE(textOf("cmTempo"), QStringLiteral("118"));
        QCOMPARE(control<TrackBar>("TrackBarCm")->value(), 118);
    }
};

// QTEST_MAIN supplies main() with a QApplication. The .moc include has to follow the class,
// because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TimecodePagesTest)
#include "timecode_pages_test.moc"

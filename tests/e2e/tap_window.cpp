// SPDX-License-Identifier: GPL-3.0-or-later
// Taps the tempo through the real window on a real display (Xvfb): the X server's own key and button
// events, sent by xdotool at 40 bpm (1.5 s apart), with the times the server stamps on them. Every
// tempo page must show 40 after the taps, and the tempo headers' tips the exact figure.
#include "UiFixture.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

namespace pendrel::test {

class TapWindow : public UiFixture {
    Q_OBJECT

    // Runs xdotool with `arguments` and lets the window take its events while it runs; one that has
    // not ended within 20 s fails the test and names what it was asked.
    static void xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        QVERIFY2(tool.waitForStarted(), "xdotool did not start");
        QElapsedTimer running;
        running.start();
        while (!tool.waitForFinished(10)) {
            QApplication::processEvents();
            if (running.elapsed() > 20'000) {
                tool.kill();
                tool.waitForFinished();
                QFAIL(qPrintable(
                    QStringLiteral("xdotool %1 did not end within 20 s").arg(arguments.join(' '))));
            }
        }
        QCOMPARE(tool.exitCode(), 0);
        QTest::qWait(200);
    }

    void showPage(const char* menuItem) {
        auto* item = control<QAction>(menuItem);
        QVERIFY(item);
        item->trigger();
    }

    // Every header at 40, and every tip the exact figure from `taps` taps, within half a bpm of 40.
    void verifyTapped(int taps) {
        QCOMPARE(window().sharedTempo().CurTempo, 40.0);
        const QRegularExpression tip(QStringLiteral("^Tapped: (\\d+\\.\\d\\d) bpm from %1 taps$").arg(taps));
        for (const char* name :
             {"Tempo1", "Tempo4", "Tempo2", "Tempo3", "Tempo5", "Edit2", "Edit4", "Edit5"}) {
            auto* edit = control<QLineEdit>(name);
            QVERIFY(edit);
            QCOMPARE(edit->text(), QStringLiteral("40"));
            const auto match = tip.match(edit->toolTip());
            QVERIFY2(match.hasMatch(), qPrintable(edit->toolTip()));
            QVERIFY2(std::abs(match.captured(1).toDouble() - 40.0) < 0.5, qPrintable(edit->toolTip()));
        }
        qInfo("%s", qPrintable(control<QLineEdit>("Tempo1")->toolTip()));
    }

private slots:
    // A box that comes up unasked (the click failing to open, say) fails the test at once and names it.
    void init() {
        fixtureInit();
        TCalcForm& form = openWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        xdotool({QStringLiteral("windowfocus"), QString::number(form.winId())});
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }

    void cleanup() { fixtureCleanup(); }

    void the_tap_key_in_a_tempo_edit_taps_and_types_nothing() {
        showPage("OffSync1");
        auto* edit = control<QLineEdit>("Tempo3");
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("1500"),
                 QStringLiteral("Escape"), QStringLiteral("Escape"), QStringLiteral("Escape")});
        verifyTapped(3);
        QVERIFY(edit->hasFocus());
    }

    void a_click_on_the_note_picture_taps() {
        showPage("dlMS");
        auto* picture = control<QWidget>("Image6");
        QVERIFY(picture);
        const QPoint at = picture->mapToGlobal(picture->rect().center());
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                 QStringLiteral("--delay"), QStringLiteral("1500"), QStringLiteral("1")});
        verifyTapped(2);
    }
};

} // namespace pendrel::test

QTEST_MAIN(pendrel::test::TapWindow)
#include "tap_window.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Taps the tempo through the real window on a real display (Xvfb): the X server's own key and button
// events, sent by xdotool at 40 bpm (1.5 s apart), with the times the server stamps on them. Every
// tempo page must show 40 after the taps, and the tempo headers' tips the exact figure.
#include "app/CalcForm.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace pendrel::test {

class TapWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TCalcForm> m_form;

    // Runs xdotool with `arguments` and lets the window take its events while it runs.
    static void xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        QVERIFY2(tool.waitForStarted(), "xdotool did not start");
        while (!tool.waitForFinished(10))
            QApplication::processEvents();
        QCOMPARE(tool.exitCode(), 0);
        QTest::qWait(200);
    }

    void showPage(const char* menuItem) {
        auto* item = m_form->findChild<QAction*>(QString::fromLatin1(menuItem));
        QVERIFY(item);
        item->trigger();
    }

    // Every header at 40, and every tip the exact figure from `taps` taps, within half a bpm of 40.
    void verifyTapped(int taps) {
        QCOMPARE(m_form->sharedTempo().CurTempo, 40.0);
        const QRegularExpression tip(QStringLiteral("^Tapped: (\\d+\\.\\d\\d) bpm from %1 taps$").arg(taps));
        for (const char* name :
             {"Tempo1", "Tempo4", "Tempo2", "Tempo3", "Tempo5", "Edit2", "Edit4", "Edit5"}) {
            auto* edit = m_form->findChild<QLineEdit*>(QString::fromLatin1(name));
            QVERIFY(edit);
            QCOMPARE(edit->text(), QStringLiteral("40"));
            const auto match = tip.match(edit->toolTip());
            QVERIFY2(match.hasMatch(), qPrintable(edit->toolTip()));
            QVERIFY2(std::abs(match.captured(1).toDouble() - 40.0) < 0.5, qPrintable(edit->toolTip()));
        }
        qInfo("%s", qPrintable(m_form->findChild<QLineEdit*>(QStringLiteral("Tempo1"))->toolTip()));
    }

private slots:
    void init() {
        m_form = std::make_unique<TCalcForm>(calc::Separators{".", ","});
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        xdotool({QStringLiteral("windowfocus"), QString::number(m_form->winId())});
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup() { m_form.reset(); }

    void the_tap_key_in_a_tempo_edit_taps_and_types_nothing() {
        showPage("OffSync1");
        auto* edit = m_form->findChild<QLineEdit*>(QStringLiteral("Tempo3"));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("1500"),
                 QStringLiteral("Escape"), QStringLiteral("Escape"), QStringLiteral("Escape")});
        verifyTapped(3);
        QVERIFY(edit->hasFocus());
    }

    void a_click_on_the_note_picture_taps() {
        showPage("dlMS");
        auto* picture = m_form->findChild<QWidget*>(QStringLiteral("Image6"));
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

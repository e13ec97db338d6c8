// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the window as the program does, on a real display, sets every page to
// the inputs that give its longest texts, and saves each page as the display
// shows it: $LONG_TEXTS_OUT<sheet>.png, and the CM-Time page once per solve
// (CMTime-time, CMTime-measure; CMTime shows the tempo solve). The
// transposition table shows its first rows, and TransMtrx-last its last.
#include "LongestTexts.h"
#include "UiFixture.h"

#include "app/CalcForm.h"
#include "app/SystemSeparators.h"

#include <QApplication>
#include <QScreen>

namespace pendrel::test {

class LongTexts : public UiFixture {
    Q_OBJECT

    void save(const QString& name) {
        QTest::qWait(200);
        const QPixmap shot = window().screen()->grabWindow(window().winId());
        const QString path = qEnvironmentVariable("LONG_TEXTS_OUT") + name + QStringLiteral(".png");
        QVERIFY2(!shot.isNull() && shot.save(path), qPrintable(path));
    }

private slots:
    // A box that comes up unasked fails the test at once and names it.
    void init() { fixtureInit(); }

    void every_page_at_its_longest_texts() {
        QVERIFY(qEnvironmentVariableIsSet("LONG_TEXTS_OUT"));
        TCalcForm& form = openWindow(systemSeparators());
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        longest::solveCmTime(form, longest::CmSolve::Time);
        save(QStringLiteral("CMTime-time"));
        longest::solveCmTime(form, longest::CmSolve::Measure);
        save(QStringLiteral("CMTime-measure"));
        longest::solveCmTime(form, longest::CmSolve::Tempo);
        longest::showTableEnd(form, false);
        save(QStringLiteral("TransMtrx-last"));
        longest::showTableEnd(form, true);

        longest::setTempo(form, true);
        longest::setLongestLoop(form);
        longest::setLongestOffsets(form);
        longest::setTimecode(form, 2, 1);
        longest::setLargestInterval(form, 3);
        longest::setLargestInterval(form, 14);
        longest::setLargestMemory(form);
        longest::setLongestAdvanceOut(form, 0);
        // None of these raises a box.
        QVERIFY(!QApplication::activeModalWidget());

        QTabWidget* pages = longest::pages(form);
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            save(pages->widget(i)->objectName());
        }
    }

    void cleanup() { fixtureCleanup(); }
};

} // namespace pendrel::test

QTEST_MAIN(pendrel::test::LongTexts)
#include "long_texts.moc"

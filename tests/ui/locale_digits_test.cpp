// SPDX-License-Identifier: GPL-3.0-or-later
// The window under a locale that writes digits of its own: Pashto in
// Afghanistan writes 120 as "۱۲۰". ctest starts this program in that locale
// (built into the build folder with localedef), as a user there starts Pendrel.
// Every figure must still show the Latin digits of the results, with the
// locale's own separators.
#include "PageDriver.h"
#include "UiFixture.h"

#include "app/SystemSeparators.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTabWidget>

#include <algorithm>

using pendrel::test::stepTo;
using pendrel::ui::UpDownSpin;

namespace {

// The tempo edits of the eight tempo pages.
const char* const tempoEdits[] = {"Tempo1", "Tempo4", "Tempo2", "Tempo3",
                                  "Tempo5", "Edit2",  "Edit4",  "Edit5"};

bool hasForeignDigit(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.isDigit() && (c < u'0' || c > u'9'); });
}

// Every text a widget shows, or would show from its list.
QStringList textsOf(const QWidget* widget) {
    QStringList texts;
    if (auto* label = qobject_cast<const QLabel*>(widget))
        texts << label->text();
    else if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        texts << edit->text();
    else if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        texts << spin->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        texts << button->text();
    else if (auto* group = qobject_cast<const QGroupBox*>(widget))
        texts << group->title();
    if (auto* list = qobject_cast<const QComboBox*>(widget)) {
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
    }
    if (auto* view = qobject_cast<const QAbstractItemView*>(widget); view && view->model()) {
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->index(row, column).data().toString();
        }
    }
    return texts;
}

} // namespace

class LocaleDigitsTest : public pendrel::test::UiFixture {
    Q_OBJECT

    // Shows every page in turn and fails on any text with a digit that is not Latin.
    void verifyLatinDigitsEverywhere() {
        auto* pages = control<QTabWidget>("PageControl1");
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QWidget* page = pages->widget(i);
            for (const QWidget* widget : page->findChildren<const QWidget*>()) {
                for (const QString& text : textsOf(widget)) {
                    QVERIFY2(!hasForeignDigit(text),
                             qPrintable(page->objectName() + QLatin1Char('/') + widget->objectName() +
                                        QStringLiteral(": ") + text));
                }
            }
        }
    }

private slots:
    void init() { fixtureInit(); }
    void cleanup() { fixtureCleanup(); }

    // Without it every check below would pass in any locale.
    void the_locale_writes_digits_of_its_own() {
        QVERIFY2(hasForeignDigit(QLocale::system().toString(120)),
                 qPrintable(QLocale::system().name() + QStringLiteral(" writes 120 as ") +
                            QLocale::system().toString(120)));
    }

    void every_page_shows_latin_digits_with_the_locale_separators() {
        // The separators as the program reads them at start-up.
        openWindow(pendrel::systemSeparators());
        const QString decimal = QLocale::system().decimalPoint();
        const QString thousands = QLocale::system().groupSeparator();
        QVERIFY(decimal != QStringLiteral("."));

        for (const char* edit : tempoEdits)
            QCOMPARE(textOf(edit), QStringLiteral("120"));
        QCOMPARE(textOf("D1"), QStringLiteral("1000") + decimal + QStringLiteral("00"));
        QCOMPARE(textOf("spTotalSamp"), QStringLiteral("88200") + decimal + QStringLiteral("00"));
        QCOMPARE(textOf("memAns"), QStringLiteral("88") + thousands + QStringLiteral("200"));
        verifyLatinDigitsEverywhere();
    }

    // A step writes the new tempo into every header, and the seconds of the
    // Memory page take the locale's thousands separator from 1000 up.
    void stepped_positions_stay_latin() {
        openWindow(pendrel::systemSeparators());
        control<QAction>("dlMS")->trigger();
        stepTo(control<UpDownSpin>("UpDownTempo1"), 121);
        for (const char* edit : tempoEdits)
            QCOMPARE(textOf(edit), QStringLiteral("121"));

        control<QAction>("Memory1")->trigger();
        stepTo(control<UpDownSpin>("UpDownMeSec"), 1000);
        QCOMPARE(textOf("Edit1"),
                 QStringLiteral("1") + QLocale::system().groupSeparator() + QStringLiteral("000"));
        verifyLatinDigitsEverywhere();
    }
};

QTEST_MAIN(LocaleDigitsTest)
#include "locale_digits_test.moc"

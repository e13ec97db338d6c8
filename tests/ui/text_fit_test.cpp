// SPDX-License-Identifier: GPL-3.0-or-later
// Every text on every page fits the space its control draws it in, at the
// inputs that give each page its longest texts. Measured with Qt's own
// measures: the font's advance against the room the style leaves for the text
// (a label's contents less its indent, an edit's contents less its margins,
// the part of a radio item beside its indicator, a list's edit field, a group
// box's title), and the item view's elision for the grid's cells.
// Run at 100 % and, as a second entry, at 200 % (QT_SCALE_FACTOR=2).
#include "LongestTexts.h"
#include "PageDriver.h"
#include "UiFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableWidget>

namespace pendrel::test {
namespace {

QString describe(const QWidget* widget, const QString& text, qreal needs, int room) {
    return QStringLiteral("%1 '%2' needs %3 px, has %4 px")
        .arg(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                            : widget->objectName(),
             text)
        .arg(needs, 0, 'f', 1)
        .arg(room);
}

// How wide a text's ink reaches within its room, by the side it is aligned to:
// the advance, less the blank bearing at the side that can be cut. A space at
// the free end draws nothing.
qreal needs(const QFont& font, QString text, Qt::Alignment align) {
    const QFontMetricsF metrics(font);
    const bool fromLeft = !(align & (Qt::AlignRight | Qt::AlignHCenter));
    const bool fromRight = align & Qt::AlignRight;
    if (fromLeft)
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
    if (fromRight)
        while (!text.isEmpty() && text.front().isSpace())
            text.remove(0, 1);
    if (text.isEmpty())
        return 0;
    const qreal advance = metrics.horizontalAdvance(text);
    const qreal left = text.front().isSpace() ? 0 : std::max<qreal>(0, metrics.leftBearing(text.front()));
    const qreal right = text.back().isSpace() ? 0 : std::max<qreal>(0, metrics.rightBearing(text.back()));
    if (fromLeft)
        return advance - right;
    if (fromRight)
        return advance - left;
    return std::max(advance - 2 * left, advance - 2 * right);
}

// The part of `area` (in `widget`'s pixels) that neither the widget's own edges
// nor its parent's cut off.
QRect visiblePart(const QWidget* widget, QRect area) {
    area = area.intersected(widget->rect());
    if (const QWidget* parent = widget->parentWidget()) {
        const QRect inParent = area.translated(widget->pos()).intersected(parent->rect());
        area = inParent.translated(-widget->pos());
    }
    return area;
}

// Where a label draws its text: its contents less its margin, and less its
// indent on the side it aligns to (half an "x" when it has a frame and no
// indent of its own).
QRect labelRoom(const QLabel* label) {
    const int margin = label->margin();
    QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = label->fontMetrics().horizontalAdvance(u'x') / 2 - margin;
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
    }
    return room;
}

// Where an edit draws its line: the style's contents rectangle, less the text
// margins and the two pixels the edit keeps on either side.
QRect editRoom(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    constexpr int lineEditMargin = 2;
    return edit->style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
        .marginsRemoved(edit->textMargins())
        .adjusted(lineEditMargin, 0, -lineEditMargin, 0);
}

// Where a fixed list draws its current item: its edit field, one pixel in on either side.
QRect listRoom(const QComboBox* list) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.rect = list->rect();
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    option.subControls = QStyle::SC_All;
    return list->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
        .adjusted(1, 0, -1, 0);
}

// Where a button draws its caption: a push button inside its bevel, a radio
// item or check box beside its indicator.
QRect buttonRoom(const QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.text = button->text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<const QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    return button->style()->subElementRect(contents, &option, button);
}

// Where a group box draws its title, as far as the box itself reaches.
QRect titleRoom(const QGroupBox* box) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.rect = box->rect();
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    option.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
}

// The texts on `page` that are wider than the room their control draws them in.
class FitCheck {
public:
    void checkPage(const QWidget* page) {
        for (const QWidget* widget : page->findChildren<const QWidget*>()) {
            if (!widget->isVisibleTo(page))
                continue;
            if (auto* label = qobject_cast<const QLabel*>(widget))
                checkLabel(label);
            else if (auto* edit = qobject_cast<const QLineEdit*>(widget))
                checkText(edit, edit->text(), editRoom(edit), edit->alignment());
            else if (auto* list = qobject_cast<const QComboBox*>(widget))
                checkList(list);
            else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
                checkText(button, button->text(), buttonRoom(button),
                          qobject_cast<const QPushButton*>(button) ? Qt::AlignHCenter : Qt::AlignLeft);
            else if (auto* grid = qobject_cast<const QTableWidget*>(widget))
                checkGrid(grid);
            if (auto* box = qobject_cast<const QGroupBox*>(widget); box && !box->title().isEmpty())
                checkText(box, box->title(), titleRoom(box), Qt::AlignLeft);
        }
    }

    QStringList cuts;

private:
    void checkText(const QWidget* widget, const QString& text, const QRect& room, Qt::Alignment align) {
        if (text.isEmpty())
            return;
        const qreal width =
            needs(widget->font(), text, QStyle::visualAlignment(widget->layoutDirection(), align));
        const int has = visiblePart(widget, room).width();
        if (width > has)
            cuts.append(describe(widget, text, width, has));
    }

    void checkLabel(const QLabel* label) {
        if (label->wordWrap() || label->text().isEmpty())
            return;
        checkText(label, label->text(), labelRoom(label), label->alignment());
    }

    // Any item of a list may stand in its field, so each must fit it.
    void checkList(const QComboBox* list) {
        const QRect room = list->isEditable() ? editRoom(list->lineEdit()).translated(list->lineEdit()->pos())
                                              : listRoom(list);
        for (int i = 0; i < list->count(); ++i)
            checkText(list, list->itemText(i), room, Qt::AlignLeft);
    }

    // A cell's text is elided, as the view draws it, to the cell less the
    // style's text margins.
    void checkGrid(const QTableWidget* grid) {
        QStyle* style = grid->style();
        const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        for (int row = 0; row < grid->rowCount(); ++row) {
            for (int column = 0; column < grid->columnCount(); ++column) {
                const QTableWidgetItem* item = grid->item(row, column);
                if (!item || item->text().isEmpty())
                    continue;
                QStyleOptionViewItem option;
                option.initFrom(grid->viewport());
                option.rect = QRect(grid->columnViewportPosition(column), grid->rowViewportPosition(row),
                                    grid->columnWidth(column), grid->rowHeight(row));
                option.font = item->data(Qt::FontRole).isValid() ? item->font() : grid->font();
                option.fontMetrics = QFontMetrics(option.font);
                option.text = item->text();
                option.features = QStyleOptionViewItem::HasDisplay;
                option.displayAlignment = Qt::Alignment(item->textAlignment());
                const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &option, grid).width() -
                                 2 * textMargin;
                const QString shown =
                    option.fontMetrics.elidedText(item->text(), grid->textElideMode(), room);
                if (shown != item->text())
                    cuts.append(QStringLiteral("tGrid[%1,%2] '%3' drawn as '%4' (needs %5 px, has %6 px)")
                                    .arg(row)
                                    .arg(column)
                                    .arg(item->text(), shown)
                                    .arg(option.fontMetrics.horizontalAdvance(item->text()))
                                    .arg(room));
            }
        }
    }
};

// How much darker than its background a widget draws inside its frame: the sum over its pixels.
qint64 ink(const QWidget* widget, QRgb background) {
    const QImage shot = const_cast<QWidget*>(widget)->grab(widget->contentsRect()).toImage();
    qint64 sum = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            sum += std::max(0, qGray(background) - qGray(shot.pixel(x, y)));
    return sum;
}

class TextFitTest : public UiFixture {
    Q_OBJECT

private:
    QTabWidget* pages() { return control<QTabWidget>("PageControl1"); }

    // Brings every page to the front in turn and measures its texts.
    void checkEveryPage(const QString& when) {
        for (int i = 0; i < pages()->count(); ++i)
            checkPage(i, when);
    }

    void checkPage(int index, const QString& when) {
        pages()->setCurrentIndex(index);
        QApplication::processEvents();
        QWidget* page = pages()->widget(index);
        FitCheck check;
        check.checkPage(page);
        for (const QString& cut : check.cuts)
            m_cuts.append(QStringLiteral("%1 (%2): %3").arg(page->objectName(), when, cut));
    }

    QWidget& form() { return window(); }

    // Every bit type and frame rate, in both directions, at the longest offsets.
    void checkOffsets(const QString& when) {
        longest::setLongestOffsets(form());
        for (int bit = 0; bit < 3; ++bit) {
            for (int frame = 0; frame < 2; ++frame) {
                longest::setTimecode(form(), bit, frame);
                const QString settings =
                    QStringLiteral("%1, bit type %2, frame rate %3").arg(when).arg(bit).arg(frame);
                checkPage(5, settings);
                for (int direction = 0; direction < 2; ++direction) {
                    clickItem(control<ui::RadioGroup>("Direction2"), direction);
                    checkPage(6, settings + QStringLiteral(", direction %1").arg(direction));
                }
            }
        }
    }

    // The largest interval with its largest fraction, up and down, on both pitch pages.
    void checkLargestIntervals(const QString& when) {
        for (const auto& [page, direction] : {std::pair{3, "Direction"}, std::pair{14, "ptDirection"}}) {
            longest::setLargestInterval(form(), page);
            for (int down = 0; down < 2; ++down) {
                clickItem(control<ui::RadioGroup>(direction), down);
                checkPage(page, when + QStringLiteral(", largest interval, direction %1").arg(down));
            }
        }
    }

    QStringList m_cuts;

private slots:
    void init() {
        fixtureInit();
        m_cuts.clear();
    }
    void cleanup() { fixtureCleanup(); }

    void every_text_fits_at_its_longest_data() {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("thousands");
        QTest::addColumn<QString>("inputs");
        const std::pair<const char*, const char*> separators[] = {{".", ","}, {",", "."}};
        const char* inputs[] = {"start",         "1 bpm",        "240 bpm",         "memory",
                                "cm-time tempo", "cm-time time", "cm-time measure", "advance out"};
        for (const auto& [decimal, thousands] : separators)
            for (const char* what : inputs)
                QTest::newRow(qPrintable(QStringLiteral("%1, decimal '%2'")
                                             .arg(QString::fromLatin1(what), QString::fromLatin1(decimal))))
                    << QString::fromLatin1(decimal) << QString::fromLatin1(thousands)
                    << QString::fromLatin1(what);
    }

    void every_text_fits_at_its_longest() {
        QFETCH(QString, decimal);
        QFETCH(QString, thousands);
        QFETCH(QString, inputs);
        openWindow({decimal.toStdString(), thousands.toStdString()});

        if (inputs == QLatin1String("1 bpm") || inputs == QLatin1String("240 bpm")) {
            longest::setTempo(form(), inputs == QLatin1String("1 bpm"));
            longest::setLongestLoop(form());
            checkEveryPage(inputs);
            checkOffsets(inputs);
            checkLargestIntervals(inputs);
        } else if (inputs == QLatin1String("memory")) {
            longest::setLargestMemory(form());
            checkPage(10, inputs);
        } else if (inputs.startsWith(QLatin1String("cm-time"))) {
            const longest::CmSolve solve = inputs.endsWith(QLatin1String("tempo")) ? longest::CmSolve::Tempo
                                           : inputs.endsWith(QLatin1String("measure"))
                                               ? longest::CmSolve::Measure
                                               : longest::CmSolve::Time;
            longest::solveCmTime(form(), solve);
            checkPage(8, inputs);
        } else if (inputs == QLatin1String("advance out")) {
            for (int rate = 0; rate < 3; ++rate) {
                longest::setLongestAdvanceOut(form(), rate);
                checkPage(9, inputs + QStringLiteral(", rate %1").arg(rate));
            }
        } else {
            checkEveryPage(inputs);
        }
        QVERIFY2(m_cuts.isEmpty(), qPrintable(QStringLiteral("\n") + m_cuts.join(u'\n')));
    }

    // A bold text lays down clearly more ink than the same text in the regular
    // weight, at any scale: half again as much at 100 %.
    void bold_texts_stay_bold() {
        openWindow();
        QStringList thin;
        int checked = 0;
        for (int i = 0; i < pages()->count(); ++i) {
            pages()->setCurrentIndex(i);
            QApplication::processEvents();
            for (QLabel* label : pages()->widget(i)->findChildren<QLabel*>()) {
                if (!label->isVisible() || !label->font().bold() || label->text().trimmed().isEmpty())
                    continue;
                const QRgb background = label->palette().color(QPalette::Window).rgb();
                const qint64 bold = ink(label, background);
                const QFont font = label->font();
                QFont regular = font;
                regular.setBold(false);
                label->setFont(regular);
                const qint64 plain = ink(label, background);
                label->setFont(font);
                ++checked;
                if (bold < plain * 14 / 10)
                    thin.append(QStringLiteral("%1 '%2': %3 against %4 in the regular weight")
                                    .arg(label->objectName(), label->text())
                                    .arg(bold)
                                    .arg(plain));
            }
        }
        QVERIFY(checked > 50);
        QVERIFY2(thin.isEmpty(), qPrintable(QStringLiteral("\n") + thin.join(u'\n')));
    }
};

} // namespace
} // namespace pendrel::test

QTEST_MAIN(pendrel::test::TextFitTest)
#include "text_fit_test.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TransposePage.h"

#include "calc/TransposeTable.h"
#include "ui/Controls.h"

#include <QFrame>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>

namespace pendrel::ui {
namespace {

// A cell of 25 by 20 pixels with a 1-pixel line after it; the line is part of
// the section here, so the numeral strip above lines up with the columns.
constexpr int cellWidth = 25;
constexpr int cellHeight = 20;
constexpr int gridLine = 1;

} // namespace

TransposePage::TransposePage(QWidget* parent) : QWidget(parent) {
    QFrame* panel = makePanel(this, QStringLiteral("Panel3"), 10, 12, 423, 209);
    makeBoldLabel(panel, QStringLiteral("Label12"), QStringLiteral("Transpose Table "), 8, 5, 16);
    makePicture(panel, QStringLiteral("Image37"), QStringLiteral(":/pictures/transpose.svg"), 370, 2, 49, 41);
    makePicture(panel, QStringLiteral("Image38"), QStringLiteral(":/pictures/scale-degrees.svg"), 33, 28, 313,
                17);

    tGrid = new QTableWidget(calc::transposeRows, calc::transposeColumns, panel);
    tGrid->setObjectName(QStringLiteral("tGrid"));
    tGrid->setGeometry(6, 50, 410, 150);
    tGrid->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    tGrid->setLineWidth(2);
    tGrid->horizontalHeader()->hide();
    tGrid->verticalHeader()->hide();
    tGrid->horizontalHeader()->setMinimumSectionSize(1);
    tGrid->verticalHeader()->setMinimumSectionSize(1);
    tGrid->horizontalHeader()->setDefaultSectionSize(cellWidth + gridLine);
    tGrid->verticalHeader()->setDefaultSectionSize(cellHeight + gridLine);
    tGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // All fifteen columns fit; only the rows scroll.
    tGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tGrid->setShowGrid(true);
    tGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    tGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    tGrid->setWordWrap(false);
}

void TransposePage::FillTransposeTable() {
    const calc::TransposeGrid cells = calc::transposeTable();
    for (int row = 0; row < calc::transposeRows; ++row) {
        for (int column = 0; column < calc::transposeColumns; ++column) {
            const std::string& text = cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            tGrid->setItem(row, column, new QTableWidgetItem(QString::fromStdString(text)));
        }
    }
    // "+12" is wider than a cell less the margins its text keeps on either
    // side; the row labels take the face in which all of them fit.
    const int textMargin = tGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tGrid) + 1;
    QStringList labels;
    for (int row = 0; row < calc::transposeRows; ++row)
        labels.append(tGrid->item(row, 0)->text());
    const std::optional<QFont> labelFont =
        fittingFont(tGrid->font().resolve(windowFont()), labels, cellWidth + gridLine - 2 * textMargin);
    if (labelFont) {
        for (int row = 0; row < calc::transposeRows; ++row)
            for (const int column : {0, calc::transposeColumns - 1})
                tGrid->item(row, column)->setFont(*labelFont);
    }
    // The unshifted row, highlighted as a whole, at the top; the upward shifts
    // are a scroll up.
    tGrid->setCurrentCell(calc::transposeHomeRow, calc::transposeHomeColumn);
    tGrid->scrollTo(tGrid->model()->index(calc::transposeHomeRow, calc::transposeHomeColumn),
                    QAbstractItemView::PositionAtTop);
}

} // namespace pendrel::ui

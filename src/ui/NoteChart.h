// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <string>

class QLabel;
class QWidget;

namespace pendrel::ui {

// A group box holding the chart of the twelve note values (plain, dotted and
// triplet in three columns of four rows, each symbol followed by "=") with a
// result label to the right of each "=". The dl-TC and NotePan pages show the
// same chart.
struct NoteChartNames {
    QString group;
    QString caption;
    QString picture;
    QStringList results; // twelve names: the plain four, the dotted four, the triplet four
    QString placeholder; // the caption the results show until first computed
};

std::array<QLabel*, 12> makeNoteChart(QWidget* page, const NoteChartNames& names);

// Writes the twelve texts into the twelve labels, in order.
void showNoteChart(const std::array<QLabel*, 12>& labels, const std::array<std::string, 12>& texts);

} // namespace pendrel::ui

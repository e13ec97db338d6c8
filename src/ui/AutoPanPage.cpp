// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AutoPanPage.h"

#include "calc/AutoPanRate.h"
#include "calc/DelayMs.h"
#include "tempo/SharedTempo.h"
#include "ui/Controls.h"
#include "ui/TempoHeader.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>

namespace pendrel::ui {
namespace {

constexpr int panLeftEnd = 1;
constexpr int panRightEnd = 250;

} // namespace

AutoPanPage::AutoPanPage(const tempo::SharedTempo& tempo, const calc::Separators& separators, QWidget* parent)
    : QWidget(parent), m_tempo(tempo), m_separators(separators) {
    m_header = new TempoHeader(this, {.caption = QStringLiteral("Label3"),
                                      .edit = QStringLiteral("Tempo2"),
                                      .spin = QStringLiteral("UpDownTempo2"),
                                      .trackBar = QStringLiteral("TrackBar2"),
                                      .lowLabel = QStringLiteral("Label19"),
                                      .highLabel = QStringLiteral("Label20"),
                                      .notePicture = QStringLiteral("Image7"),
                                      .emblem = QStringLiteral("Image19"),
                                      .emblemResource = QStringLiteral(":/pictures/pan-sweep.svg")});

    QGroupBox* times = makeGroupBox(this, QStringLiteral("GroupBox6"), QStringLiteral(" Time for Millisecs "),
                                    9, 41, 205, 100);
    // The top left corner of the note-value chart: the half- and quarter-note rows.
    makePicture(times, QStringLiteral("Image2"), QStringLiteral(":/pictures/note-chart-corner.svg"), 8, 21,
                137, 73);
    D1_1 = makeStaticText(times, QStringLiteral("D1_1"), QStringLiteral("1000.00"), 54, 39, 60, 16);
    D2_2 = makeStaticText(times, QStringLiteral("D2_2"), QStringLiteral("500.00"), 54, 71, 60, 16);
    // The dl-MS page's half and quarter notes, longest at 1 bpm, in narrower sunken boxes: the two alike.
    const auto slowest = calc::delayMs(1, separators);
    fitTexts({{D1_1, {QString::fromStdString(slowest.texts[0])}},
              {D2_2, {QString::fromStdString(slowest.texts[1])}}});

    QGroupBox* rate = makeGroupBox(this, QStringLiteral("GroupBox7"),
                                   QStringLiteral(" default is 1 bar <- -> "), 224, 41, 210, 100);
    Rate = makeStaticText(rate, QStringLiteral("Rate"), QStringLiteral("0.5"), 40, 42, 90, 20);
    makeLabel(rate, QStringLiteral("Label4"), QStringLiteral("HZ"), 138, 46);

    QFrame* panel = makePanel(this, QStringLiteral("Panel1"), 9, 150, 425, 72);
    makeLabel(panel, QStringLiteral("panLeft"), QStringLiteral("LEFT"), 14, 29);
    PanBar = makeProgressBar(panel, QStringLiteral("PanBar"), 58, 25, 306, 22, panLeftEnd, panRightEnd,
                             panLeftEnd);
    makeLabel(panel, QStringLiteral("panRight"), QStringLiteral("RIGHT"), 374, 29);
}

void AutoPanPage::CalcAutoPan() {
    Rate->setText(
        QString::fromStdString(calc::autoPanRate(static_cast<int>(m_tempo.CurTempo), m_separators)));
}

void AutoPanPage::showNoteTimes(const QString& half, const QString& quarter) {
    D1_1->setText(half);
    D2_2->setText(quarter);
}

void AutoPanPage::TimeraPanTimer() {
    // Straight to the other end, no steps between: two ticks of a half note each
    // make one sweep of a bar. The first tick after start-up lands where the bar
    // already stands.
    if (PanToRight) {
        PanBar->setValue(panRightEnd);
        PanToRight = false;
    } else {
        PanBar->setValue(panLeftEnd);
        PanToRight = true;
    }
}

} // namespace pendrel::ui

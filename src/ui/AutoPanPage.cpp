// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AutoPanPage.h"

#include "ui/Controls.h"
#include "ui/TempoHeader.h"

#include <QGroupBox>
#include <QLabel>

namespace pendrel::ui {

AutoPanPage::AutoPanPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabPan"));

    m_header = new TempoHeader(this, {QStringLiteral("Label3"), QStringLiteral("Tempo2"),
                                      QStringLiteral("UpDownTempo2"), QStringLiteral("TrackBar2"),
                                      QStringLiteral("Label19"), QStringLiteral("Label20")});
    makePicture(this, QStringLiteral("Image7"), QStringLiteral(":/pictures/tempo-note.svg"), 153, 11, 39, 24);

    QGroupBox* times = makeGroupBox(this, QStringLiteral("GroupBox6"), QStringLiteral(" Time for Millisecs "),
                                    9, 41, 205, 100);
    // The top left corner of the note-value chart: the half- and quarter-note rows.
    makePicture(times, QStringLiteral("Image2"), QStringLiteral(":/pictures/note-chart-corner.svg"), 8, 21,
                137, 73);
    m_D1_1 = makeStaticText(times, QStringLiteral("D1_1"), QStringLiteral("1000.00"), 54, 39, 60, 16);
    m_D2_2 = makeStaticText(times, QStringLiteral("D2_2"), QStringLiteral("500.00"), 54, 71, 60, 16);
}

} // namespace pendrel::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;

namespace pendrel::ui {

class TempoHeader;

// The AutoPan page: the half- and quarter-note times (written by the delay
// routine) beside the tempo header.
class AutoPanPage : public QWidget {
    Q_OBJECT
public:
    explicit AutoPanPage(QWidget* parent = nullptr);

    TempoHeader* header() const { return m_header; }
    QLabel* halfNoteText() const { return m_D1_1; }
    QLabel* quarterNoteText() const { return m_D2_2; }

private:
    TempoHeader* m_header = nullptr;
    QLabel* m_D1_1 = nullptr;
    QLabel* m_D2_2 = nullptr;
};

} // namespace pendrel::ui

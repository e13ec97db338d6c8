// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Catalogue.h"

#include <QSlider>

namespace pendrel::ui {

// A horizontal tempo track bar over the tempo's range, ticks on both sides at the two ends
// only, and a highlighted band over the everyday tempos 60 to 180.
class TrackBar : public QSlider {
    Q_OBJECT
public:
    TrackBar(QWidget* parent, const QString& name, int minimum = calc::tempoInput.low,
             int maximum = calc::tempoInput.high, int position = calc::tempoInput.start);

    void setSelection(int start, int end);

    // The horizontal pixel at which the thumb's centre stands for `value`.
    int centreFor(int value) const;
    // Where the thumb is now.
    QRect thumbRect() const;

    // Moves the thumb without announcing it.
    void setPosition(int position);
    int position() const { return value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_selectionStart = 60;
    int m_selectionEnd = 180;
};

} // namespace pendrel::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QComboBox;
class QObject;
class QWidget;

namespace pendrel::ui {

class RadioGroup;

// The names of one interval selection: the Pitch and PTempo pages carry the
// same three inputs at the same place within their parent.
struct IntervalInputNames {
    QString intervalLabel;
    QString interval;
    QString halfToneLabel;
    QString halfTone;
    QString direction;
};

// An interval ("Unison" to "Octave"), an extra fraction of a semitone and a
// direction, each at its first entry. Positions set here announce nothing.
struct IntervalInputs {
    QComboBox* interval = nullptr;
    QComboBox* halfTone = nullptr;
    RadioGroup* direction = nullptr;

    // Positions of the three inputs; a list with no selection reads -1.
    int intervalIndex() const;
    int halfToneIndex() const;
    int directionIndex() const;

    // Runs `recalculate` on every change of any of the three, for as long as `context` lives.
    void onChange(QObject* context, const std::function<void()>& recalculate) const;
};

IntervalInputs makeIntervalInputs(QWidget* parent, const IntervalInputNames& names);

} // namespace pendrel::ui

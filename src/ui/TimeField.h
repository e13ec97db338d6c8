// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLabel;
class QWidget;

namespace pendrel::ui {

class UpDownSpin;

// One field of a time in minutes, seconds, frames and sub-frame units: an edit
// with its spin button (range 0 to `maximum`, starting at 0, the hint on the
// spin button) and the unit's name after it.
struct TimeField {
    const char* spin;
    const char* edit;
    const char* hint;
    const char* unitLabel;
    const char* unit;
    int x;
    int editWidth;
    int maximum;
};

struct TimeFieldControls {
    UpDownSpin* spin = nullptr;
    QLabel* unit = nullptr;
};

// Builds the field at (field.x, y), 20 pixels high.
TimeFieldControls makeTimeField(QWidget* parent, const TimeField& field, int y);

} // namespace pendrel::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Catalogue.h"

#include <QString>

class QWidget;

namespace pendrel::ui {

class UpDownSpin;

// The two boxes the OffSync and CM-Time pages share, side by side below the
// tempo header: " Beat type ? " (its picture and a spin button from 2 to 8) and
// " Measure ? " (its picture, a spin button over `measure`'s range and its unit, "bar", after it).
struct BarInputsDesign {
    QString beatGroup;
    int beatLeft = 0;
    int beatWidth = 0;
    QString beatPicture;
    QString beatSpin;
    QString beatEdit;
    int beatSpinLeft = 0;
    int beatType = calc::beatTypeInput.start;

    QString measureGroup;
    int measureLeft = 0;
    int measureWidth = 0;
    QString measurePicture;
    int measurePictureWidth = 0;
    QString measureSpin;
    QString measureEdit;
    int measureSpinLeft = 0;
    int measureEditWidth = 0;
    calc::WholeInput measure = calc::measureInput;
    int measureCount = 1;
    QString barLabel;
    int barLabelLeft = 0;
};

struct BarInputs {
    UpDownSpin* beatType = nullptr;
    UpDownSpin* measure = nullptr;
};

BarInputs makeBarInputs(QWidget* page, const BarInputsDesign& design);

} // namespace pendrel::ui

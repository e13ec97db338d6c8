// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Catalogue.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace pendrel::ui {

// Small builders for the pages' fixed-geometry controls. Every control carries
// its designed name as its objectName.

// The window's type: the proportional Japanese Gothic face at 12 pixels, the
// family's fixed-pitch face behind it where the first is missing.
QFont windowFont();

// A figure that would run past its box fits it within the window's family:
// letter spacing closed up by a quarter, then half a pixel; then the family's
// fixed-pitch face, whose figures are narrower, closed up the same way. The
// first choice in which every text of every control fits is given to all of
// them, so that neighbours read alike. Where none fits, nothing changes and
// the answer is false: that box must grow.
struct FitTexts {
    QWidget* control;
    QStringList texts;
};
bool fitTexts(std::initializer_list<FitTexts> controls);

// Where no choice fits, `box` (the control or the spin box around it) grows to
// the right a pixel at a time, up to `most`, until one does. The pixels it grew.
int growToFit(QWidget* box, const FitTexts& fit, int most = 64);

// The first of those choices, made from `font`, in which every text is at most `room` pixels wide.
std::optional<QFont> fittingFont(const QFont& font, const QStringList& texts, qreal room);

// A plain label at (x, y), sized to its text.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y);

// A bold result label of fixed size, right-aligned unless told otherwise.
QLabel* makeResultLabel(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                        int height, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);

// A bold result in a sunken frame, of fixed size.
QLabel* makeStaticText(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                       int height, Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);

QGroupBox* makeGroupBox(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                        int height);

// A picture drawn from an SVG resource, scaled to the given size.
QWidget* makePicture(QWidget* parent, const QString& name, const QString& resource, int x, int y, int width,
                     int height);

// Gives `target` the picture `source` shows (both made by makePicture).
void copyPicture(QWidget* target, const QWidget* source);

// The resource a picture made by makePicture shows now.
QString pictureResource(const QWidget* picture);

// A box frame (a bevel).
QFrame* makeBevel(QWidget* parent, const QString& name, int x, int y, int width, int height);

// A panel: a frame with a lowered inner bevel in the window's grey, holding other controls.
QFrame* makePanel(QWidget* parent, const QString& name, int x, int y, int width, int height);

// A horizontal progress bar without a text, at `position` within minimum..maximum.
QProgressBar* makeProgressBar(QWidget* parent, const QString& name, int x, int y, int width, int height,
                              int minimum, int maximum, int position);

// A drop-down list of fixed items. A fixed list takes no typed text; an
// editable one does, and adds nothing to its list.
QComboBox* makeComboBox(QWidget* parent, const QString& name, const QStringList& items, int x, int y,
                        int width, int height, bool editable = false);

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                        int height);

class RadioGroup;
// A captioned group of radio buttons, `itemIndex` selected, the items spread down its height.
RadioGroup* makeRadioGroup(QWidget* parent, const QString& name, const QString& caption,
                           const QStringList& items, int itemIndex, int x, int y, int width, int height);

class UpDownSpin;
// An edit with its spin button beside it: the edit at (x, y) of editWidth, the
// spin button of spinWidth to its right, both `height` high.
UpDownSpin* makeUpDown(QWidget* parent, const QString& spinName, const QString& editName, int x, int y,
                       int editWidth, int spinWidth, int height, int minimum, int maximum, int position);
// The same for one of the catalogue's inputs: its range and start-up value.
UpDownSpin* makeUpDown(QWidget* parent, const QString& spinName, const QString& editName, int x, int y,
                       int editWidth, int spinWidth, int height, const calc::WholeInput& input);

// A text as the catalogue holds it (a unit beside an input: "bar").
QString textOf(std::string_view text);
// A fixed list's items as the catalogue holds them.
QStringList itemsOf(std::span<const std::string_view> names);

// A bold label sized to its text; `pixelSize` above 0 sets a larger type.
QLabel* makeBoldLabel(QWidget* parent, const QString& name, const QString& text, int x, int y,
                      int pixelSize = 0);

// Changing a running timer's interval restarts its count; setting the interval
// it already has must not, so the beat goes on undisturbed.
void setIntervalIfChanged(QTimer* timer, int milliseconds);

} // namespace pendrel::ui

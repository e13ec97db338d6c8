// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QFrame;
class QGroupBox;
class QLabel;
class QTimer;
class QWidget;

namespace pendrel::ui {

// Small builders for the pages' fixed-geometry controls. Every control carries
// its designed name as its objectName.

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

// A box frame (a bevel).
QFrame* makeBevel(QWidget* parent, const QString& name, int x, int y, int width, int height);

// Changing a running timer's interval restarts its count; setting the interval
// it already has must not, so the beat goes on undisturbed.
void setIntervalIfChanged(QTimer* timer, int milliseconds);

} // namespace pendrel::ui

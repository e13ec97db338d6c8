// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tempo/Meter.h"

#include <QDialog>

#include <array>

class QComboBox;

namespace pendrel::ui {

// Metronome > Accent Pattern…: what each beat of the bar plays, the accent, the click or nothing, one
// list a beat.
class AccentPatternDialog : public QDialog {
    Q_OBJECT
public:
    using Pattern = std::array<tempo::Voice, tempo::Meter::maxBeatsPerBar>;

    AccentPatternDialog(int beatsPerBar, const Pattern& pattern, QWidget* parent = nullptr);

    // The beats of the bar as the lists set them; the beats past the bar as they were.
    Pattern pattern() const;

private:
    Pattern m_pattern;
    std::array<QComboBox*, tempo::Meter::maxBeatsPerBar> m_beats{};
};

} // namespace pendrel::ui

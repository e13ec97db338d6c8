// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/ClickVoices.h"
#include "tempo/Meter.h"

#include <QDialog>

#include <array>

class QLineEdit;

namespace pendrel::ui {

// The user's own click sounds with the names they were chosen under; empty names for the built-in ones.
struct ClickSoundChoice {
    audio::OwnSounds sounds;
    QString accentName;
    QString normalName;
    QString subName;
};

// Metronome > Click Sounds…: a WAV file of the user's for the accent, the click and the step between
// beats, each in place of the built-in sound, for this run only. A file that is no usable WAV is said
// once in a box, and the sound chosen before stays.
class ClickSoundsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClickSoundsDialog(const ClickSoundChoice& choice, QWidget* parent = nullptr);

    // What the rows show now.
    const ClickSoundChoice& choice() const { return m_choice; }
    // Reads `path` as `voice`'s sound; a file that cannot be played gets its box, and false.
    bool choose(tempo::Voice voice, const QString& path);
    void useBuiltIn(tempo::Voice voice);

private:
    struct Row {
        tempo::Voice voice;
        QLineEdit* shown;
    };
    void chooseFile(tempo::Voice voice);
    void show(tempo::Voice voice);

    ClickSoundChoice m_choice;
    std::array<Row, 3> m_rows{};
};

} // namespace pendrel::ui

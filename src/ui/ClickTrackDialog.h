// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/ClickTrack.h"
#include "audio/ClickVoices.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace pendrel::ui {

// File > Save Click Track…: the bars, their meter, the steps a beat, a count-in and the rate of a click
// track at the metronome's tempo, which it shows and does not change.
class ClickTrackDialog : public QDialog {
    Q_OBJECT
public:
    ClickTrackDialog(std::int64_t bpmNum, std::int64_t bpmDen, QWidget* parent = nullptr);

    audio::ClickTrackSettings settings() const;
    // The tempo as the dialog says it: "97 bpm", or an exact one to the hundredth, "97.30 bpm".
    static QString tempoText(std::int64_t bpmNum, std::int64_t bpmDen);

private:
    std::int64_t m_bpmNum;
    std::int64_t m_bpmDen;
    QSpinBox* m_bars;
    QComboBox* m_beatsPerBar;
    QComboBox* m_subdivision;
    QComboBox* m_countIn;
    QComboBox* m_rate;
};

// Asks for the settings, then for the file, and writes the track there; a file that cannot be written
// is said in one box, and nothing is left of it.
void saveClickTrack(QWidget* parent, std::int64_t bpmNum, std::int64_t bpmDen,
                    const audio::OwnSounds& own = {});
// The last step of that: writes the track to `path`; false, after the box, when it could not.
bool writeClickTrack(QWidget* parent, const audio::ClickTrackSettings& settings, const QString& path,
                     const audio::OwnSounds& own = {});

} // namespace pendrel::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tempo/Meter.h"
#include "ui/ClickSoundsDialog.h"

#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QTimer;

namespace pendrel::audio {
class ClickPlayer;
}

namespace pendrel::ui {

class TempoHeader;

// What the metronome drives besides its own controls: the window's beat timer, its click player (opened
// here when it is not), its error box, and the beat's owner, to which Start and Stop go.
struct MetronomeTargets {
    QTimer* TimerMetro = nullptr;
    audio::ClickPlayer* MediaPlayer1 = nullptr;
    std::function<void(const QString&)> showError;
    // `fresh`: from stopped, a new count of beats; from idle, the running beats' next.
    std::function<void(bool fresh)> start;
    std::function<void()> stop;
    // The bars, steps a beat and count-in as the page's lists set them.
    std::function<void(const tempo::Meter&)> meter;
    // The user's own click sounds, for every player.
    std::function<void(const audio::OwnSounds&)> sounds;
};

// The Metronome page: Start and Stop, and a small metronome whose pendulum swings
// with every click heard.
//
// The timer keeps the three states (idle: enabled, not running; running:
// enabled and running; stopped: disabled). The beat itself comes from the click
// player, which places every click on an exact grid; the pendulum moves when a
// click reaches the listener, so picture and sound never drift apart, and it
// never swings without a sound.
class MetronomePage : public QWidget {
    Q_OBJECT
public:
    explicit MetronomePage(const MetronomeTargets& targets, QWidget* parent = nullptr);

    TempoHeader* header() const { return m_header; }

    // Start.
    void Button1Click();
    // Stop: the stopped state, with the pendulum at rest on the left.
    void Button2Click();

    bool metroRunning() const { return MetroRunning; }
    // The bars, steps a beat and count-in the lists set, with the accent pattern.
    tempo::Meter meter() const;
    // Metronome > Accent Pattern…: what each beat of the bar plays. Only with a bar set.
    void editAccentPattern();
    bool hasBar() const;
    // Metronome > Click Sounds…: the user's own sound files for the accent, the click and the step.
    void chooseSounds();
    const ClickSoundChoice& sounds() const { return m_sounds; }
    // The Metronome menu, with Accent Pattern… and Click Sounds…, after the window's last menu but Help.
    QMenu* addMenu(QMenuBar* bar, QAction* before);

signals:
    // A bar was set or taken off (the accent pattern has beats to edit, or none).
    void barChanged(bool on);

public:
    int metroPhase() const { return MetroPhase; }

    // A click written by JACK's client reached the output: the pendulum swings as for the sound
    // server's.
    void jackClickHeard() { clickHeard(); }

private:
    // A click of the running metronome reached the listener.
    void clickHeard();

    const MetronomeTargets m_targets;
    TempoHeader* m_header = nullptr;
    QWidget* Metro0 = nullptr;
    QWidget* Metro1 = nullptr;
    QWidget* Metro2 = nullptr;
    bool MetroRunning = false;
    // Non-zero: the next click shows the pendulum swung right.
    int MetroPhase = 0;
    QComboBox* BeatsPerBar = nullptr;
    QComboBox* Subdivision = nullptr;
    QComboBox* CountIn = nullptr;
    std::array<tempo::Voice, tempo::Meter::maxBeatsPerBar> m_pattern = tempo::Meter::defaultPattern();
    ClickSoundChoice m_sounds; // for this run only
};

} // namespace pendrel::ui

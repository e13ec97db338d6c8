// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"
#include "tempo/SharedTempo.h"

#include <QMainWindow>

#include <array>
#include <string_view>

class QLabel;
class QTabWidget;
class QTimer;

namespace pendrel {

namespace audio {
class ClickPlayer;
}

namespace ui {
class AutoPanPage;
class DelayMsPage;
class TempoHeader;
} // namespace ui

class TAboutBox;

// The main window: the fifteen pages, the menus, the two timers and the state
// the pages share. Each page owns its controls and its routine; the window
// builds them, wires them to the shared tempo and runs the start-up.
class TCalcForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TCalcForm(const calc::Separators& separators, QWidget* parent = nullptr);
    ~TCalcForm() override;

    const tempo::SharedTempo& sharedTempo() const { return m_tempo; }
    void setAboutBox(TAboutBox* box) { m_aboutBox = box; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Sheets = std::array<QWidget*, 15>;
    void buildPages();
    void buildTempoPages(Sheets& sheets);
    void buildTimecodePages(Sheets& sheets);
    void buildPitchPages(Sheets& sheets);
    void buildMenus();
    void wireTempoHeader(ui::TempoHeader* header);
    void FormCreate();
    void Quit1Click();
    void tempoControlChanged(int position, std::string_view source);
    void showError(const QString& text);

    const calc::Separators m_separators;
    tempo::SharedTempo m_tempo;

    QTabWidget* PageControl1 = nullptr;
    QTimer* TimerMetro = nullptr;
    QTimer* TimeraPan = nullptr;
    QLabel* OTempo = nullptr;
    audio::ClickPlayer* MediaPlayer1 = nullptr;

    // The tempo pages.
    ui::DelayMsPage* m_delayMs = nullptr;
    ui::AutoPanPage* m_autoPan = nullptr;

    // The timecode pages.

    // The pitch and recording pages.

    TAboutBox* m_aboutBox = nullptr;
    bool m_clickOpenQueued = false;
};

} // namespace pendrel

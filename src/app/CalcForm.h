// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/PageTable.h"
#include "calc/Format.h"
#include "tempo/SharedTempo.h"
#include "tempo/TapTempo.h"
#include "ui/SharedTimecodeSettings.h"

#include <QMainWindow>

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

class QAction;
class QMenuBar;
class QTabWidget;
class QTimer;

namespace pendrel {

namespace audio {
class ClickPlayer;
}

namespace ui {
class TempoHeader;
}

class JackSync;
class LinkSync;
class TapTempoInput;
class TAboutBox;
class TMailAndHP;

// The main window: the fifteen pages, the menus, the two timers and the state
// the pages share. Each page owns its controls and its routine; the window
// builds them from the page table, wires them to the shared tempo and to each
// other, and runs the start-up.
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
    void buildPages();
    void shareTempo(QWidget* sheet, const PageRow& row);
    void connectPages();
    // The one page of class `Page`.
    template <typename Page> Page* page() const;
    void buildMenus();
    void FormCreate();
    void Quit1Click();
    void tempoControlChanged(int position, std::string_view source);
    void showError(const QString& text);

    const calc::Separators m_separators;
    tempo::SharedTempo m_tempo;

    QTabWidget* PageControl1 = nullptr;
    QTimer* TimerMetro = nullptr;
    QTimer* TimeraPan = nullptr;
    audio::ClickPlayer* MediaPlayer1 = nullptr;

    // The timecode settings the OffSync and OffShift pages share.
    ui::SharedTimecodeSettings m_timecode;

    TAboutBox* m_aboutBox = nullptr;
    bool m_firstShown = false;

    // The Help menu: the version box and the maker's web site.
    void Version1Click();
    void WebSite1Click();
    TMailAndHP* MailAndHP1 = nullptr;

    // The Sync menu: the shared tempo, the click and the MIDI clock follow JACK's transport.
    void buildSyncMenu(QMenuBar* bar);
    void FollowJack1Click(bool checked);
    void followedTempo(int bpm);
    void setFollowingNote(const QString& note);
    // The tempo headers of the pages whose tempo follows the shared one: not CM-Time's, which keeps
    // a tempo of its own.
    std::vector<ui::TempoHeader*> sharedTempoHeaders() const;
    void routeClick();
    JackSync* m_jack = nullptr;
    QAction* FollowJack1 = nullptr;
    bool m_applyingFollowed = false; // the change under way is the master's or the session's, not the user's

    // Sync > Link: the shared tempo, the click and the MIDI clock on a Link session's tempo and beats.
    void Link1Click(bool checked);
    LinkSync* m_link = nullptr;
    QAction* Link1 = nullptr;

    // Sync > Tap Tempo, the tap key and the tempo headers' note pictures.
    void tempoTapped(const tempo::TappedTempo& tapped, std::chrono::steady_clock::time_point lastTap);
    TapTempoInput* m_tap = nullptr;
    std::optional<std::chrono::steady_clock::time_point> m_tapOrigin; // the change under way is a tap's
    bool m_tapNoteShown = false;
};

} // namespace pendrel

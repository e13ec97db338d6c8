// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/PageTable.h"
#include "calc/Format.h"
#include "tempo/SharedTempo.h"
#include "ui/SharedTimecodeSettings.h"

#include <QMainWindow>

#include <QList>
#include <QString>

#include <string_view>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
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

class FileTempoInput;
struct ListenSource;
class SyncController;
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

    // The Sync menu: following JACK's transport, a Link session and the tap; who leads the tempo is
    // the sync controller's to decide, and the pages show what it hands back.
    void buildSyncMenu(QMenuBar* bar);
    void FollowJack1Click(bool checked);
    void Link1Click(bool checked);
    // Sync > Listen To: what the desktop plays, or an input the sound server lists when the menu opens.
    void buildListenMenu(QMenu* sync);
    void listSources(const QList<ListenSource>& sources);
    // A tempo for the pages that is not the user's change of a control (JACK's, a session's, a tap's).
    void showTempo(int bpm);
    void setFollowingNote(const QString& note);
    // The tempo headers of the pages whose tempo follows the shared one: not CM-Time's, which keeps
    // a tempo of its own.
    std::vector<ui::TempoHeader*> sharedTempoHeaders() const;
    SyncController* m_sync = nullptr;
    QAction* FollowJack1 = nullptr;
    QAction* Link1 = nullptr;
    QAction* Listen1 = nullptr;
    QMenu* m_listenTo = nullptr;
    QActionGroup* m_listenSources = nullptr;
    QString m_listenSource; // empty: what the desktop plays
    // File > Tempo from Recording… and a sound file dropped on the window.
    FileTempoInput* m_fileTempo = nullptr;
    bool m_showingTempo = false; // the change under way is showTempo()'s, not the user's
};

} // namespace pendrel

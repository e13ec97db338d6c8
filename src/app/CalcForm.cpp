// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CalcForm.h"

#include "app/AboutBox.h"
#include "app/FileTempoInput.h"
#include "app/ListenInput.h"
#include "app/MailHP.h"
#include "app/SyncController.h"
#include "app/TapTempoInput.h"
#include "audio/ClickPlayer.h"
#include "calc/Version.h"
#include "ui/AutoPanPage.h"
#include "ui/ClickTrackDialog.h"
#include "ui/Controls.h"
#include "ui/DelayMsPage.h"
#include "ui/MetronomePage.h"
#include "ui/OffShiftPage.h"
#include "ui/OffSyncPage.h"
#include "ui/TempoHeader.h"
#include "ui/TrackBar.h"
#include "ui/UpDownSpin.h"
#include "ui/access/ResultTools.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>
#include <vector>

// The pictures live in the GUI library; a static library's resources must be
// pulled in by name.
static void initResources() {
    Q_INIT_RESOURCE(pendrel);
}

namespace pendrel {
namespace {

QString s(const char* text) {
    return QString::fromLatin1(text);
}

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TCalcForm::TCalcForm(const calc::Separators& separators, QWidget* parent)
    : QMainWindow(parent), m_separators(separators) {
    initResources();
    setObjectName(s("CalcForm"));
    setWindowTitle(QString::fromStdString(calc::programTitle()));
    // Fixed border: a close box and minimize, no maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    setFont(ui::windowFont());
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(191, 191, 191));
    grey.setColor(QPalette::Button, QColor(191, 191, 191));
    setPalette(grey);
    setAutoFillBackground(true);

    // Both timers run from the moment the window exists, at the default period,
    // until the start-up gives them the tempo's.
    TimerMetro = new QTimer(this);
    TimerMetro->setObjectName(s("TimerMetro"));
    TimerMetro->start(1000);
    TimeraPan = new QTimer(this);
    TimeraPan->setObjectName(s("TimeraPan"));
    TimeraPan->start(1000);

    MediaPlayer1 = new audio::ClickPlayer(this);
    MediaPlayer1->setObjectName(s("MediaPlayer1"));
    // A device that fails while clicking is reported once; the player stays silent until reopened.
    connect(MediaPlayer1, &audio::ClickPlayer::deviceFailed, this, &TCalcForm::showError);
    // The click opens once the window is up (see showEvent); a failure is reported over the window.
    connect(MediaPlayer1, &audio::ClickPlayer::openFinished, this, [this](bool ok) {
        if (!ok)
            showError(MediaPlayer1->errorString());
    });

    m_sync = new SyncController(this, MediaPlayer1, static_cast<int>(m_tempo.CurTempo), this);

    buildPages();
    buildMenus();
    ui::attachResultTools(PageControl1, m_separators, pageDescriptions());

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(229, 108);

    FormCreate();
}

TCalcForm::~TCalcForm() = default;

void TCalcForm::buildPages() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(s("PageControl1"));
    PageControl1->setFixedSize(453, 259);
    PageControl1->setUsesScrollButtons(true);
    PageControl1->setElideMode(Qt::ElideNone);
    setCentralWidget(PageControl1);

    const PageContext context{
        .tempo = m_tempo,
        .separators = m_separators,
        .timecode = m_timecode,
        .TimerMetro = TimerMetro,
        .TimeraPan = TimeraPan,
        .MediaPlayer1 = MediaPlayer1,
        .showError = [this](const QString& text) { showError(text); },
        .startMetronome = [this](bool fresh) { m_sync->startMetronome(fresh); },
        .stopMetronome = [this] { m_sync->stopMetronome(); },
        .metronomeMeter = [this](const tempo::Meter& m) { m_sync->setMeter(m); },
        .clickSounds = [this](const audio::OwnSounds& own) { m_sync->setOwnSounds(own); }};
    const std::span<const PageRow> rows = pageTable();
    std::vector<std::pair<const PageRow*, QWidget*>> built;
    for (const PageRow& row : rows) {
        QWidget* sheet = row.build(context);
        sheet->setObjectName(qs(row.sheet));
        // The page paints the window's grey itself; the tab pane under it is a lighter one.
        sheet->setAutoFillBackground(true);
        PageControl1->addTab(sheet, qs(row.tab));
        built.emplace_back(&row, sheet);
    }
    // The Tab key walks the tab row and the page's controls, never the row's two scroll arrows.
    for (QToolButton* arrow : PageControl1->tabBar()->findChildren<QToolButton*>())
        arrow->setFocusPolicy(Qt::NoFocus);

    // The mirrors in the order a tempo change moves them, then those that take
    // the start-up tempo alone.
    std::vector<std::pair<const PageRow*, QWidget*>> byMirrorStep;
    for (const auto& page : built) {
        if (!page.first->tempoMirrors.empty())
            byMirrorStep.push_back(page);
    }
    std::stable_sort(byMirrorStep.begin(), byMirrorStep.end(), [](const auto& a, const auto& b) {
        const auto step = [](const PageRow* row) { return row->mirrorStep > 0 ? row->mirrorStep : 1000; };
        return step(a.first) < step(b.first);
    });
    for (const auto& [row, sheet] : byMirrorStep)
        shareTempo(sheet, *row);

    // The routines in start-up order.
    std::vector<std::pair<const PageRow*, QWidget*>> byStartupStep;
    for (const auto& page : built) {
        if (page.first->startupStep > 0)
            byStartupStep.push_back(page);
    }
    std::sort(byStartupStep.begin(), byStartupStep.end(),
              [](const auto& a, const auto& b) { return a.first->startupStep < b.first->startupStep; });
    for (const auto& [row, sheet] : byStartupStep) {
        if (!row->recalculate)
            throw std::logic_error("page " + std::string(row->sheet) + " runs a routine it does not have");
        m_tempo.addRoutine([recalculate = row->recalculate, sheet] { recalculate(sheet); },
                           row->followsTempo);
    }

    connectPages();
}

// Hands the shared tempo the page's mirrors, and wires a user's change of its
// tempo controls to the fan-out. A mirror the page does not hold stops the
// window here: the table and the page disagree.
void TCalcForm::shareTempo(QWidget* sheet, const PageRow& row) {
    const bool followsChanges = row.mirrorStep > 0;
    for (const std::string_view mirrorName : row.tempoMirrors) {
        const std::string name(mirrorName);
        QWidget* control = sheet->findChild<QWidget*>(qs(mirrorName));
        if (auto* spin = qobject_cast<ui::UpDownSpin*>(control)) {
            m_tempo.addMirror(
                name, [spin](int position) { spin->setPosition(position); }, followsChanges);
            if (!followsChanges)
                continue;
            // Before a step the spin button still shows the tempo in effect, after it the new one;
            // both are fanned out, so every press recomputes twice and ends on the new tempo.
            connect(spin, &ui::UpDownSpin::changing, this,
                    [this, spin, name] { tempoControlChanged(spin->position(), name); });
            connect(spin, &ui::UpDownSpin::clicked, this,
                    [this, spin, name] { tempoControlChanged(spin->position(), name); });
        } else if (auto* trackBar = qobject_cast<ui::TrackBar*>(control)) {
            m_tempo.addMirror(
                name, [trackBar](int position) { trackBar->setPosition(position); }, followsChanges);
            if (followsChanges)
                connect(trackBar, &QSlider::valueChanged, this,
                        [this, name](int position) { tempoControlChanged(position, name); });
        } else if (auto* echo = qobject_cast<QLabel*>(control)) {
            m_tempo.addMirror(
                name,
                [this, echo](int position) {
                    echo->setText(
                        QString::fromStdString(calc::formatGeneral(calc::Rational(position), m_separators)));
                },
                followsChanges);
        } else {
            throw std::logic_error("page " + std::string(row.sheet) + " has no tempo control " + name);
        }
    }
}

template <typename Page> Page* TCalcForm::page() const {
    for (int i = 0; i < PageControl1->count(); ++i) {
        if (auto* found = qobject_cast<Page*>(PageControl1->widget(i)))
            return found;
    }
    throw std::logic_error(std::string("no page of class ") + Page::staticMetaObject.className());
}

// What one page's routine hands on to another page.
void TCalcForm::connectPages() {
    auto* autoPan = page<ui::AutoPanPage>();
    connect(page<ui::DelayMsPage>(), &ui::DelayMsPage::halfAndQuarterShown, autoPan,
            &ui::AutoPanPage::showNoteTimes);
    // The sweep runs from now until the window closes, whichever page is shown.
    connect(TimeraPan, &QTimer::timeout, autoPan, &ui::AutoPanPage::TimeraPanTimer);

    auto* offSync = page<ui::OffSyncPage>();
    auto* offShift = page<ui::OffShiftPage>();
    connect(offSync, &ui::OffSyncPage::offsetComputed, offShift, &ui::OffShiftPage::showOffset);
    connect(offSync, &ui::OffSyncPage::settingsChanged, offShift, [offSync, offShift] {
        offShift->echoSettings();
        offShift->limitTargets();
        offSync->CalcOffSync();
        offShift->CalcOffShift();
    });
}

void TCalcForm::tempoControlChanged(int position, std::string_view source) {
    // A user's change goes to the beat (and ends following); one the sync controller handed back is
    // only shown.
    if (!m_showingTempo)
        m_sync->userTempo(position);
    m_tempo.change(position, source);
}

void TCalcForm::showTempo(int bpm) {
    // Through the same change as a user's, so every page and mirror follows.
    m_showingTempo = true;
    tempoControlChanged(bpm, {});
    m_showingTempo = false;
}

void TCalcForm::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(s("MainMenu1"));

    QMenu* file = bar->addMenu(s("&File"));
    file->setObjectName(s("File1"));
    QAction* fromFile = file->addAction(QStringLiteral("Tempo from &Recording\u2026"));
    fromFile->setObjectName(s("TempoFromFile1"));
    m_fileTempo = new FileTempoInput(this);
    m_fileTempo->addMenuItem(fromFile);
    connect(m_fileTempo, &FileTempoInput::tempoFound, m_sync, &SyncController::fileTempo);
    connect(m_fileTempo, &FileTempoInput::failed, this, &TCalcForm::showError);
    QAction* clickTrack = file->addAction(QStringLiteral("Save &Click Track\u2026"));
    clickTrack->setObjectName(s("SaveClickTrack1"));
    // At the tempo the metronome plays, exact: a tapped or followed one as it is.
    connect(clickTrack, &QAction::triggered, this, [this] {
        const tempo::BeatTimeline& beats = m_sync->beat().timeline;
        ui::saveClickTrack(this, beats.bpmNum, beats.bpmDen, page<ui::MetronomePage>()->sounds().sounds);
    });
    file->addSeparator();
    QAction* quit = file->addAction(s("&Exit"));
    quit->setObjectName(s("Quit1"));
    connect(quit, &QAction::triggered, this, &TCalcForm::Quit1Click);

    QMenu* pages = bar->addMenu(s("&Page"));
    pages->setObjectName(s("Help2"));
    const std::span<const PageRow> rows = pageTable();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QAction* item = pages->addAction(qs(rows[i].menuCaption));
        item->setObjectName(qs(rows[i].menuItem));
        connect(item, &QAction::triggered, this,
                [this, i] { PageControl1->setCurrentIndex(static_cast<int>(i)); });
    }

    buildSyncMenu(bar);

    QMenu* help = bar->addMenu(s("&Help"));
    QMenu* metronome = page<ui::MetronomePage>()->addMenu(bar, help->menuAction());
    help->setObjectName(s("Help1"));
    QAction* webSite = help->addAction(s("Oxbarrow Web Site"));
    webSite->setObjectName(s("WebSite1"));
    connect(webSite, &QAction::triggered, this, &TCalcForm::WebSite1Click);
    help->addSeparator()->setObjectName(s("N2"));
    QAction* version = help->addAction(s("Version Information"));
    version->setObjectName(s("Version1"));
    connect(version, &QAction::triggered, this, &TCalcForm::Version1Click);

    MailAndHP1 = new TMailAndHP(this);
    MailAndHP1->setObjectName(s("MailAndHP1"));

    // A menu opens in a window of its own, which takes the desktop's type unless told.
    for (QMenu* menu : {file, pages, metronome, help})
        menu->setFont(font());
}

void TCalcForm::Version1Click() {
    // The program's entry gives the window its box; a window built without one makes its own.
    if (!m_aboutBox)
        m_aboutBox = new TAboutBox(this);
    m_aboutBox->exec();
}

void TCalcForm::WebSite1Click() {
    // Whether a browser took the address is not shown: without one, nothing happens.
    MailAndHP1->setHomePageAddress(s(MakerSiteAddress));
    MailAndHP1->GoHomePage();
}

void TCalcForm::FormCreate() {
    // Every page was built with its starting inputs; what remains are the
    // steps that need the window as a whole.
    m_tempo.CurTempo = 120.0;
    PageControl1->setCurrentIndex(0);
    // Every tempo control, the CM-Time page's own pair too, and the OffShift page's echo.
    m_tempo.mirrorAll();

    // The click's beats run from the sync controller's making, at this tempo;
    // the sound itself is opened once the window is shown, so the sound
    // server never holds up the first frame. A missing file or sound device is
    // reported then, and every page is computed either way: the calculator
    // works without its metronome.

    // The transposition chart is filled first, then every page is computed.
    m_tempo.recalculateAll();
}

void TCalcForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_firstShown)
        return;
    m_firstShown = true;
    // After the first frame: the icon, drawn from its SVG at every size the
    // desktop asks for, and the click, looked up by its bare name and opened
    // without waiting on the server.
    QTimer::singleShot(0, this, [this] {
        setWindowIcon(QIcon(s(":/pendrel.svg")));
        if (!MediaPlayer1->isOpen())
            MediaPlayer1->openInBackground(s("click.wav"));
    });
}

void TCalcForm::showError(const QString& text) {
    // One box at a time: a second failure while the first is unanswered adds nothing.
    const QString boxName = s("PendrelErrorBox");
    if (findChild<QMessageBox*>(boxName))
        return;
    QMessageBox box(QMessageBox::Critical, s("Pendrel"), text, QMessageBox::Ok, this);
    box.setObjectName(boxName);
    box.setFont(font());
    box.exec();
}

void TCalcForm::Quit1Click() {
    MediaPlayer1->close();
    close();
}

void TCalcForm::buildSyncMenu(QMenuBar* bar) {
    QMenu* sync = bar->addMenu(s("&Sync"));
    sync->setObjectName(s("Sync1"));
    FollowJack1 = sync->addAction(s("Follow JACK Tempo"));
    FollowJack1->setObjectName(s("FollowJack1"));
    FollowJack1->setCheckable(true);
    connect(FollowJack1, &QAction::triggered, this, &TCalcForm::FollowJack1Click);
    Link1 = sync->addAction(s("Link"));
    Link1->setObjectName(s("Link1"));
    Link1->setCheckable(true);
    connect(Link1, &QAction::triggered, this, &TCalcForm::Link1Click);
    QAction* linkStartStop = sync->addAction(s("Link Start/Stop"));
    linkStartStop->setObjectName(s("LinkStartStop1"));
    linkStartStop->setCheckable(true);
    connect(linkStartStop, &QAction::triggered, m_sync, &SyncController::shareStartStop);
    Listen1 = sync->addAction(s("Listen"));
    Listen1->setObjectName(s("Listen1"));
    Listen1->setCheckable(true);
    connect(Listen1, &QAction::triggered, this,
            [this](bool on) { m_sync->setListening(on, m_listenSource); });
    buildListenMenu(sync);
    QAction* tapTempo = sync->addAction(s("Tap Tempo"));
    tapTempo->setObjectName(s("TapTempo1"));
    m_sync->tapInput()->addMenuItem(tapTempo);
    for (ui::TempoHeader* header : sharedTempoHeaders()) {
        if (header->notePicture())
            m_sync->tapInput()->addPicture(header->notePicture());
    }

    connect(m_sync, &SyncController::tempoToShow, this, &TCalcForm::showTempo);
    connect(m_sync, &SyncController::noteChanged, this, &TCalcForm::setFollowingNote);
    connect(m_sync, &SyncController::followingChanged, FollowJack1, &QAction::setChecked);
    connect(m_sync, &SyncController::linkChanged, Link1, &QAction::setChecked);
    connect(m_sync, &SyncController::listeningChanged, Listen1, &QAction::setChecked);
    connect(m_sync, &SyncController::error, this, &TCalcForm::showError);
    connect(m_sync, &SyncController::jackClicked, page<ui::MetronomePage>(),
            &ui::MetronomePage::jackClickHeard);
    connect(m_sync, &SyncController::startAsked, page<ui::MetronomePage>(), &ui::MetronomePage::Button1Click);
    connect(m_sync, &SyncController::stopAsked, page<ui::MetronomePage>(), &ui::MetronomePage::Button2Click);
}

void TCalcForm::FollowJack1Click(bool checked) {
    QString error;
    if (!m_sync->followJack(checked, &error)) {
        FollowJack1->setChecked(false);
        showError(error);
    }
}

void TCalcForm::Link1Click(bool checked) {
    m_sync->setLink(checked, static_cast<int>(m_tempo.CurTempo));
}

void TCalcForm::buildListenMenu(QMenu* sync) {
    m_listenTo = sync->addMenu(s("Listen To"));
    m_listenTo->setObjectName(s("ListenTo1"));
    m_listenTo->setFont(font());
    m_listenSources = new QActionGroup(this);
    m_listenSources->setExclusive(true);
    // The list is asked for each time the menu opens, so an input plugged in since is there.
    connect(m_listenTo, &QMenu::aboutToShow, m_sync->listenInput(), &ListenInput::listSources);
    connect(m_sync->listenInput(), &ListenInput::sourcesListed, this, &TCalcForm::listSources);
    listSources({});
}

void TCalcForm::listSources(const QList<ListenSource>& sources) {
    // The menu's own items go with it (and leave the group as they go).
    m_listenTo->clear();
    QList<ListenSource> items{{QString(), s("What the Desktop Plays")}};
    items.append(sources);
    for (const ListenSource& source : items) {
        QAction* item =
            m_listenTo->addAction(source.description.isEmpty() ? source.name : source.description);
        item->setCheckable(true);
        item->setChecked(source.name == m_listenSource);
        m_listenSources->addAction(item);
        if (source.name.isEmpty())
            item->setObjectName(s("ListenDesktop1"));
        // Choosing a source listens to it, at once.
        connect(item, &QAction::triggered, this, [this, name = source.name] {
            m_listenSource = name;
            m_sync->setListening(true, name);
        });
    }
}

std::vector<ui::TempoHeader*> TCalcForm::sharedTempoHeaders() const {
    std::vector<ui::TempoHeader*> headers;
    const std::span<const PageRow> rows = pageTable();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].mirrorStep == 0)
            continue;
        for (ui::TempoHeader* header :
             PageControl1->widget(static_cast<int>(i))->findChildren<ui::TempoHeader*>())
            headers.push_back(header);
    }
    return headers;
}

void TCalcForm::setFollowingNote(const QString& note) {
    for (ui::TempoHeader* header : sharedTempoHeaders())
        header->setFollowingNote(note);
}

} // namespace pendrel

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MetronomePage.h"

#include "audio/ClickPlayer.h"
#include "ui/AccentPatternDialog.h"
#include "ui/Controls.h"
#include "ui/TempoHeader.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace pendrel::ui {

namespace {
// The lists' column, below Stop and clear of the metronome's frames.
constexpr int listLabelLeft = 283;
constexpr int listLeft = 338;
constexpr int listWidth = 72;
constexpr int listHeight = 20;
constexpr int listGap = 0;
constexpr int listTop = 170;
} // namespace

MetronomePage::MetronomePage(const MetronomeTargets& targets, QWidget* parent)
    : QWidget(parent), m_targets(targets) {
    m_header = new TempoHeader(this, {.caption = QStringLiteral("Label25"),
                                      .edit = QStringLiteral("Tempo5"),
                                      .spin = QStringLiteral("UpDownTempo5"),
                                      .trackBar = QStringLiteral("TrackBar5"),
                                      .lowLabel = QStringLiteral("Label23"),
                                      .highLabel = QStringLiteral("Label24"),
                                      .emblem = QStringLiteral("Image21"),
                                      .emblemResource = QStringLiteral(":/pictures/click.svg")});

    // Four frames, one inside the other, around the metronome.
    makeBevel(this, QStringLiteral("Bevel2"), 40, 44, 233, 177);
    makeBevel(this, QStringLiteral("Bevel3"), 57, 60, 200, 145);
    makeBevel(this, QStringLiteral("Bevel5"), 74, 76, 166, 113);
    makeBevel(this, QStringLiteral("Bevel4"), 90, 92, 133, 81);
    Metro1 = makePicture(this, QStringLiteral("Metro1"), QStringLiteral(":/pictures/metronome-left.svg"), 136,
                         112, 40, 40);
    Metro2 = makePicture(this, QStringLiteral("Metro2"), QStringLiteral(":/pictures/metronome-right.svg"),
                         136, 112, 40, 40);
    Metro1->hide();
    Metro2->hide();
    Metro0 = makePicture(this, QStringLiteral("Metro0"), QStringLiteral(":/pictures/metronome-left.svg"), 136,
                         112, 40, 40);

    QPushButton* start =
        makeButton(this, QStringLiteral("Button1"), QStringLiteral("Start"), 310, 92, 90, 26);
    QPushButton* stopButton =
        makeButton(this, QStringLiteral("Button2"), QStringLiteral("Stop"), 310, 140, 90, 26);
    // Bars, steps a beat and a count-in, in the column below Stop, each list after its label.
    QStringList beats{QStringLiteral("Off")};
    for (int n = 2; n <= tempo::Meter::maxBeatsPerBar; ++n)
        beats << QString::number(n);
    const struct {
        QComboBox** list;
        const char* name;
        const char* label;
        const char* caption;
        QStringList items;
    } lists[] = {
        {&BeatsPerBar, "BeatsPerBar", "LabelBeatsPerBar", "&Bar:", beats},
        {&Subdivision,
         "Subdivision",
         "LabelSubdivision",
         "S&ubdiv.:",
         {QStringLiteral("Off"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}},
        {&CountIn,
         "CountIn",
         "LabelCountIn",
         "Cou&nt-in:",
         {QStringLiteral("Off"), QStringLiteral("1 bar"), QStringLiteral("2 bars")}},
    };
    int y = listTop;
    for (const auto& row : lists) {
        QLabel* label =
            makeLabel(this, QLatin1String(row.label), QLatin1String(row.caption), listLabelLeft, y + 3);
        *row.list =
            makeComboBox(this, QLatin1String(row.name), row.items, listLeft, y, listWidth, listHeight);
        label->setBuddy(*row.list);
        connect(*row.list, &QComboBox::currentIndexChanged, this, [this] {
            // A count-in counts bars: with no bar there is none.
            CountIn->setEnabled(hasBar());
            emit barChanged(hasBar());
            if (m_targets.meter)
                m_targets.meter(meter());
        });
        y += listHeight + listGap;
    }
    CountIn->setEnabled(false);

    connect(start, &QPushButton::clicked, this, &MetronomePage::Button1Click);
    connect(stopButton, &QPushButton::clicked, this, &MetronomePage::Button2Click);
    connect(m_targets.MediaPlayer1, &audio::ClickPlayer::clickAudible, this, &MetronomePage::clickHeard);
}

bool MetronomePage::hasBar() const {
    return BeatsPerBar->currentIndex() > 0;
}

tempo::Meter MetronomePage::meter() const {
    const int bar = hasBar() ? BeatsPerBar->currentIndex() + 1 : 0;
    tempo::Meter m =
        tempo::Meter::bar(bar, Subdivision->currentIndex() + 1, bar > 0 ? CountIn->currentIndex() : 0);
    m.pattern = m_pattern;
    return m;
}

QMenu* MetronomePage::addMenu(QMenuBar* bar, QAction* before) {
    auto* menu = new QMenu(QStringLiteral("&Metronome"), bar);
    menu->setObjectName(QStringLiteral("Metronome2"));
    QAction* pattern = menu->addAction(QStringLiteral("&Accent Pattern\u2026"));
    pattern->setObjectName(QStringLiteral("AccentPattern1"));
    pattern->setEnabled(hasBar());
    connect(pattern, &QAction::triggered, this, &MetronomePage::editAccentPattern);
    connect(this, &MetronomePage::barChanged, pattern, &QAction::setEnabled);
    QAction* sounds = menu->addAction(QStringLiteral("Click &Sounds\u2026"));
    sounds->setObjectName(QStringLiteral("ClickSounds1"));
    connect(sounds, &QAction::triggered, this, &MetronomePage::chooseSounds);
    bar->insertMenu(before, menu);
    return menu;
}

void MetronomePage::editAccentPattern() {
    if (!hasBar())
        return;
    AccentPatternDialog dialog(meter().beatsPerBar, m_pattern, this);
    dialog.setFont(font());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_pattern = dialog.pattern();
    if (m_targets.meter)
        m_targets.meter(meter());
}

void MetronomePage::chooseSounds() {
    ClickSoundsDialog dialog(m_sounds, this);
    dialog.setFont(font());
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_sounds = dialog.choice();
    if (m_targets.sounds)
        m_targets.sounds(m_sounds.sounds);
}

void MetronomePage::Button1Click() {
    audio::ClickPlayer* player = m_targets.MediaPlayer1;
    // The sound may have come back since start-up or since the device failed: try once more. If it
    // still cannot sound, say so once and stay stopped, rather than swing in silence.
    if (!player->isOpen() && !player->open()) {
        Button2Click();
        m_targets.showError(player->errorString());
        return;
    }

    const bool fromStopped = !m_targets.TimerMetro->isActive();
    MetroPhase = 1;
    if (fromStopped)
        m_targets.TimerMetro->start();
    // From idle the silent beat is already running: the first click falls on its next beat. From
    // stopped a fresh beat starts, its first click one beat after the press. A player opened again
    // while running picks the beats up by itself.
    if (!MetroRunning && m_targets.start)
        m_targets.start(fromStopped);
    MetroRunning = true;
}

void MetronomePage::Button2Click() {
    m_targets.TimerMetro->stop();
    MetroRunning = false;
    if (m_targets.stop)
        m_targets.stop();
    copyPicture(Metro0, Metro1);
}

void MetronomePage::clickHeard() {
    // A click still on its way when Stop was pressed moves nothing.
    if (!MetroRunning)
        return;
    if (MetroPhase != 0) {
        copyPicture(Metro0, Metro2);
        MetroPhase = 0;
    } else {
        copyPicture(Metro0, Metro1);
        MetroPhase = 1;
    }
}

} // namespace pendrel::ui

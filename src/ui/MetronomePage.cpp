// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MetronomePage.h"

#include "audio/ClickPlayer.h"
#include "ui/Controls.h"
#include "ui/TempoHeader.h"

#include <QPushButton>
#include <QTimer>

namespace pendrel::ui {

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
    connect(start, &QPushButton::clicked, this, &MetronomePage::Button1Click);
    connect(stopButton, &QPushButton::clicked, this, &MetronomePage::Button2Click);
    connect(m_targets.MediaPlayer1, &audio::ClickPlayer::clickAudible, this, &MetronomePage::clickHeard);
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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/CmTimePage.h"

#include "calc/CmTime.h"
#include "ui/BarInputs.h"
#include "ui/Controls.h"
#include "ui/RadioGroup.h"
#include "ui/TempoHeader.h"
#include "ui/TimeField.h"
#include "ui/TrackBar.h"
#include "ui/UpDownSpin.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace pendrel::ui {
namespace {

// The playing time's fields, each with its unit after it.
constexpr std::array<TimeField, 4> timeFields = {{
    {"UpDownCmMin", "cmMin", "UpDown Min", "Label28", "min", 12, 34, calc::playingMinutesInput.high},
    {"UpDownCmSec", "cmSec", "UpDown Sec", "Label29", "sec", 100, 26, calc::playingSecondsInput.high},
    {"UpDownCmFrame", "cmFrame", "UpDown Frame", "Label30", "frame (30ndf)", 180, 26,
     calc::playingFramesInput.high},
    {"UpDownCmBit", "cmBit", "UpDown Bit", "Label31", "bit (80bit)", 306, 26, calc::playingBitsInput.high},
}};

// A solved whole number into a spin button. Where its range cannot hold the
// number, the spin button stands at the nearer limit, so its arrows step from
// there, while the edit shows the number computed.
void showSolved(UpDownSpin* spin, const calc::Integer& value) {
    const int position = calc::clampPosition(value, spin->minimum(), spin->maximum());
    spin->setPosition(position);
    if (position == value)
        spin->clearShownText();
    else
        spin->setShownText(QString::fromStdString(calc::formatInteger(value)));
}

} // namespace

CmTimePage::CmTimePage(const calc::Separators& separators, QWidget* parent)
    : QWidget(parent), m_separators(separators) {
    m_header = new TempoHeader(this, {.caption = QStringLiteral("Label26"),
                                      .edit = QStringLiteral("cmTempo"),
                                      .spin = QStringLiteral("UpDownCmTempo"),
                                      .trackBar = QStringLiteral("TrackBarCm"),
                                      .lowLabel = QStringLiteral("Label32"),
                                      .highLabel = QStringLiteral("Label33"),
                                      .notePicture = QStringLiteral("Image22"),
                                      .emblem = QStringLiteral("Image26"),
                                      .emblemResource = QStringLiteral(":/pictures/cm-time.svg")});
    // Wider than the other tempo edits: a solved tempo carries two decimals ("130.17").
    m_header->spin()->setGeometry(79, 11, 66, 20);
    // The page's own tempo pair keeps itself in step and touches nothing else.
    connect(m_header->trackBar(), &QSlider::valueChanged, this, &CmTimePage::TrackBarCmChange);
    connect(m_header->spin(), &UpDownSpin::changing, this, &CmTimePage::UpDownCmTempoChanging);
    connect(m_header->spin(), &UpDownSpin::clicked, this, &CmTimePage::UpDownCmTempoClick);

    const BarInputs bars = makeBarInputs(this, {.beatGroup = QStringLiteral("GroupBox14"),
                                                .beatLeft = 9,
                                                .beatWidth = 104,
                                                .beatPicture = QStringLiteral("Image27"),
                                                .beatSpin = QStringLiteral("UpDownCmBeat"),
                                                .beatEdit = QStringLiteral("cmBeat"),
                                                .beatSpinLeft = 58,
                                                .beatType = calc::beatTypeInput.start,
                                                .measureGroup = QStringLiteral("GroupBox16"),
                                                .measureLeft = 119,
                                                .measureWidth = 130,
                                                .measurePicture = QStringLiteral("Image28"),
                                                .measurePictureWidth = 114,
                                                .measureSpin = QStringLiteral("UpDownCmMes"),
                                                .measureEdit = QStringLiteral("cmMesure"),
                                                .measureSpinLeft = 10,
                                                .measureEditWidth = 48,
                                                .measure = calc::cmMeasureInput,
                                                .measureCount = calc::cmMeasureInput.start,
                                                .barLabel = QStringLiteral("Label27"),
                                                .barLabelLeft = 78});
    UpDownCmBeat = bars.beatType;
    UpDownCmMes = bars.measure;

    cmSelect = makeRadioGroup(this, QStringLiteral("cmSelect"), QStringLiteral("Calculate Target? "),
                              itemsOf(calc::cmTargetNames), calc::cmTargetInput.start, 255, 44, 106, 78);
    cmSelect->setToolTip(QStringLiteral("Select Target"));

    QPushButton* calc = makeButton(this, QStringLiteral("CMBtn1"), QStringLiteral("Calc."), 367, 70, 67, 25);
    calc->setToolTip(QStringLiteral("Do Calculate"));
    connect(calc, &QPushButton::clicked, this, &CmTimePage::CalcCMTime);

    QGroupBox* timeBox = makeGroupBox(this, QStringLiteral("GroupBox17"),
                                      QStringLiteral(" playing time ??  ( 30NDF 80BIT ) "), 9, 128, 425, 96);
    for (std::size_t i = 0; i < timeFields.size(); ++i)
        m_time[i] = makeTimeField(timeBox, timeFields[i], 42).spin;
    fitSolvedTexts(m_header->notePicture());
}

// The longest figures a solve writes: the tempo of 500 bars of eight beats in
// one bit, the bars of two beats in a full hour at 240 bpm, the minutes of 500
// bars of eight beats at 1 bpm. Each edit takes the face its figure needs; the
// four time fields alike.
void CmTimePage::fitSolvedTexts(QWidget* note) {
    const auto solved = [this](const calc::CmTimeInputs& inputs) {
        return calc::calcCmTime(inputs, m_separators);
    };
    const calc::CmTimeResult tempo =
        solved({.target = 0, .tempoText = "1", .beatType = 8, .measureText = "500", .bits = 1});
    const calc::CmTimeResult measure = solved({.target = 1,
                                               .tempoText = "240",
                                               .beatType = 2,
                                               .measureText = "1",
                                               .minutes = 59,
                                               .seconds = 59,
                                               .frames = 29,
                                               .bits = 79});
    const calc::CmTimeResult time =
        solved({.target = 2, .tempoText = "1", .beatType = 8, .measureText = "500"});
    if (const auto* solve = std::get_if<calc::CmTimeSolved>(&time)) {
        fitTexts({{m_time[0]->edit(), {QString::fromStdString(calc::formatInteger(solve->minutes))}},
                  {m_time[1]->edit(), {QString::number(m_time[1]->maximum())}},
                  {m_time[2]->edit(), {QString::number(m_time[2]->maximum())}},
                  {m_time[3]->edit(), {QString::number(m_time[3]->maximum())}}});
    }
    if (const auto* solve = std::get_if<calc::CmMeasureSolved>(&measure))
        fitTexts({{UpDownCmMes->edit(), {QString::fromStdString(solve->text)}}});
    if (const auto* solve = std::get_if<calc::CmTempoSolved>(&tempo)) {
        // Nine whole digits fit no face in the tempo edit's width: it grows to
        // the right, over the blank left edge of the note picture beside it,
        // and the picture steps right only as far as the edit would reach its drawing.
        UpDownSpin* spin = m_header->spin();
        growToFit(spin, {spin->edit(), {QString::fromStdString(solve->text)}});
        constexpr int noteBlankLeft = 9;
        const int reach = spin->geometry().right() + 2 - (note->x() + noteBlankLeft);
        if (reach > 0)
            note->move(note->x() + reach, note->y());
    }
}

void CmTimePage::TrackBarCmChange(int position) {
    m_header->spin()->setPosition(position);
}

// Before the step the track bar takes the old tempo, after it the new one.
void CmTimePage::UpDownCmTempoChanging() {
    m_header->trackBar()->setPosition(m_header->spin()->position());
}

void CmTimePage::UpDownCmTempoClick() {
    m_header->trackBar()->setPosition(m_header->spin()->position());
}

void CmTimePage::CalcCMTime() {
    // The tempo and the bars are read from their texts, which can carry the
    // two decimals of an earlier solve.
    const std::string tempoText = m_header->spin()->edit()->text().toStdString();
    const std::string measureText = UpDownCmMes->edit()->text().toStdString();
    const calc::CmTimeInputs inputs{.target = cmSelect->ItemIndex(),
                                    .tempoText = tempoText,
                                    .beatType = UpDownCmBeat->position(),
                                    .measureText = measureText,
                                    .minutes = m_time[0]->position(),
                                    .seconds = m_time[1]->position(),
                                    .frames = m_time[2]->position(),
                                    .bits = m_time[3]->position()};
    const calc::CmTimeResult result = calc::calcCmTime(inputs, m_separators);

    if (const auto* tempo = std::get_if<calc::CmTempoSolved>(&result)) {
        UpDownSpin* spin = m_header->spin();
        spin->setPosition(calc::clampPosition(tempo->position, spin->minimum(), spin->maximum()));
        spin->setShownText(QString::fromStdString(tempo->text));
        m_header->trackBar()->setPosition(spin->position());
    } else if (const auto* measure = std::get_if<calc::CmMeasureSolved>(&result)) {
        UpDownCmMes->setPosition(
            calc::clampPosition(measure->position, UpDownCmMes->minimum(), UpDownCmMes->maximum()));
        UpDownCmMes->setShownText(QString::fromStdString(measure->text));
    } else if (const auto* time = std::get_if<calc::CmTimeSolved>(&result)) {
        showSolved(m_time[0], time->minutes);
        showSolved(m_time[1], time->seconds);
        showSolved(m_time[2], time->frames);
        showSolved(m_time[3], time->bits);
    } else if (const auto* message = std::get_if<calc::CmTimeMessage>(&result)) {
        showNoValue(QString::fromStdString(message->text));
    }
}

void CmTimePage::showNoValue(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Pendrel"), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("CmTimeMessage"));
    // A box is a window of its own, which takes the desktop's type unless told.
    box.setFont(font());
    box.exec();
}

} // namespace pendrel::ui

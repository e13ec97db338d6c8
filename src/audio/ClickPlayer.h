// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAudioFormat>
#include <QObject>
#include <QString>

#include <cstdint>

class QThread;

namespace pendrel::audio {

class SinkFeeder;

// The metronome's click: one continuous 16-bit stream on the default output device, silent or with the
// click at exact beat positions. The beat grid always runs while the player is open; setSounding() only
// decides whether its beats are heard, so the window can map its states onto it:
//   idle (after start-up)      open(), setTempo(): the grid runs silently;
//   Start from idle            setSounding(true): first click at the next point of the running grid;
//   Start from stopped         restartBeat(), setSounding(true): first click one beat after the press;
//   Stop                       setSounding(false);
//   tempo change               setTempo(bpm): next beat one new beat after the change.
// Commands are taken as happening at the moment the listener is hearing, not at the (slightly later)
// point up to which the stream is already rendered.
class ClickPlayer : public QObject {
    Q_OBJECT
public:
    explicit ClickPlayer(QObject* parent = nullptr);
    ~ClickPlayer() override;

    // A bare name is looked for in the current folder, next to the executable and in the installed data
    // folder. On failure errorString() says which file or device and why; nothing else is reported.
    bool open(const QString& fileName = QStringLiteral("click.wav"));
    bool isOpen() const;
    QString errorString() const;
    void close();

    void setTempo(int bpm);
    void restartBeat();
    void setSounding(bool on);
    void play();

    int tempo() const { return m_bpm; }
    bool isSounding() const { return m_sounding; }
    // The device format in use while open (16-bit, the device's preferred rate and channel count).
    QAudioFormat format() const { return m_format; }
    // Underruns of the device since open(): each one delays every later click.
    std::int64_t underrunCount() const;

signals:
    // Emitted on the GUI thread when a click starts to be heard; beatIndex counts beats from the last
    // tempo change or restart (1 = the first), or is -1 for a click of play(). A beat that finds the
    // previous click still sounding plays nothing and emits nothing.
    void clickAudible(qint64 beatIndex);
    // The running device failed. Emitted once; the player is closed by then and stays silent until
    // open() succeeds again.
    void deviceFailed(const QString& error);

private:
    template <typename Command> void post(Command&& command);
    void onFeederFailed(const QString& error);

    QThread* m_thread = nullptr;
    SinkFeeder* m_feeder = nullptr;
    QString m_error;
    QAudioFormat m_format;
    int m_bpm = 120;
    bool m_sounding = false;
};

} // namespace pendrel::audio

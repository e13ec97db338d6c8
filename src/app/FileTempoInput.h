// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <thread>

class QAction;
class QProgressDialog;
class QWidget;

namespace pendrel {

// File > Tempo from Recording…, and a sound file dropped anywhere on the window: the file's tempo,
// heard by hear::tempoOfFile on a worker thread while a progress dialog (not modal: the window stays
// live) shows how far it has come and can cancel it. One file at a time: while one is heard, the menu
// item is greyed and a drop is refused.
class FileTempoInput : public QObject {
    Q_OBJECT
public:
    // The sound files the dialog offers and a drop takes, by their endings.
    static const QStringList& soundFilePatterns();

    explicit FileTempoInput(QWidget* window);
    ~FileTempoInput() override;

    // The menu item that asks for a file.
    void addMenuItem(QAction* item);
    // Hears the tempo of the file at `path`; nothing while another is being heard.
    void hearFile(const QString& path);
    bool isBusy() const { return m_worker.joinable(); }

signals:
    // The file's tempo, exact; `fileName` without its folder.
    void tempoFound(double bpm, const QString& fileName);
    // The file has no steady beat, or cannot be read: what to tell the user. The tempo stays.
    void failed(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseFile();
    // The local sound file a drag carries, or an empty text.
    QString droppedSoundFile(const QEvent* event) const;
    void finished(std::uint64_t job, int status, double bpm, const QString& error);
    void endJob();

    QWidget* m_window;
    QAction* m_item = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_permille{0}; // the share done, from the worker
    std::uint64_t m_job = 0;
    QString m_fileName;
    QPointer<QProgressDialog> m_progress;
    QTimer m_progressTimer;
};

} // namespace pendrel

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileTempoInput.h"

#include "hear/TempoEstimate.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressDialog>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pendrel {

namespace {

// A file heard in less than this shows no dialog at all.
constexpr int progressAfterMs = 300;
constexpr int progressSteps = 1000;

} // namespace

const QStringList& FileTempoInput::soundFilePatterns() {
    // What libsndfile decodes for the estimator.
    static const QStringList patterns{
        QStringLiteral("*.wav"),  QStringLiteral("*.wave"), QStringLiteral("*.aif"), QStringLiteral("*.aiff"),
        QStringLiteral("*.aifc"), QStringLiteral("*.flac"), QStringLiteral("*.ogg"), QStringLiteral("*.oga"),
        QStringLiteral("*.opus"), QStringLiteral("*.mp3")};
    return patterns;
}

FileTempoInput::FileTempoInput(QWidget* window) : QObject(window), m_window(window) {
    // A drop is offered only to a widget that takes drops; the window does, and this filter catches a
    // sound file over any of its controls before an edit takes its name as text.
    m_window->setAcceptDrops(true);
    qApp->installEventFilter(this);
    m_progressTimer.setInterval(50);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_progress && !m_progress->wasCanceled())
            m_progress->setValue(m_permille.load());
    });
}

FileTempoInput::~FileTempoInput() {
    qApp->removeEventFilter(this);
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

void FileTempoInput::addMenuItem(QAction* item) {
    m_item = item;
    connect(item, &QAction::triggered, this, &FileTempoInput::chooseFile);
}

void FileTempoInput::chooseFile() {
    QFileDialog files(m_window, QStringLiteral("Tempo from Recording"), QString(),
                      QStringLiteral("Sound files (%1);;All files (*)").arg(soundFilePatterns().join(u' ')));
    files.setObjectName(QStringLiteral("TempoFileDialog"));
    files.setFileMode(QFileDialog::ExistingFile);
    if (files.exec() == QDialog::Accepted && !files.selectedFiles().isEmpty())
        hearFile(files.selectedFiles().constFirst());
}

void FileTempoInput::hearFile(const QString& path) {
    if (isBusy())
        return;
    m_fileName = QFileInfo(path).fileName();
    m_cancel = false;
    m_permille = 0;
    const std::uint64_t job = ++m_job;
    if (m_item)
        m_item->setEnabled(false);

    m_progress = new QProgressDialog(QStringLiteral("Hearing the tempo of %1\u2026").arg(m_fileName),
                                     QStringLiteral("Cancel"), 0, progressSteps, m_window);
    m_progress->setObjectName(QStringLiteral("TempoProgress"));
    m_progress->setWindowTitle(QStringLiteral("Tempo from Recording"));
    m_progress->setFont(m_window->font());
    // Not modal: the pages, the metronome and the tap go on while the file is heard.
    m_progress->setWindowModality(Qt::NonModal);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(progressAfterMs);
    m_progress->setValue(0);
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        m_cancel = true;
        if (m_progress)
            m_progress->hide();
    });
    m_progressTimer.start();

    // The name as the file system spells it, whatever the locale.
    const std::string file = QFile::encodeName(path).toStdString();
    m_worker = std::thread([this, job, file] {
        const hear::FileTempo heard = hear::tempoOfFile(file, [this](double share) {
            if (std::isfinite(share))
                m_permille = int(std::lround(std::clamp(share, 0.0, 1.0) * progressSteps));
            return !m_cancel.load();
        });
        QMetaObject::invokeMethod(
            this,
            [this, job, status = int(heard.status), bpm = heard.estimate.bpm,
             error = QString::fromStdString(heard.error)] { finished(job, status, bpm, error); },
            Qt::QueuedConnection);
    });
}

void FileTempoInput::endJob() {
    if (m_worker.joinable())
        m_worker.join();
    m_progressTimer.stop();
    if (m_progress)
        m_progress->deleteLater();
    m_progress = nullptr;
    if (m_item)
        m_item->setEnabled(true);
}

void FileTempoInput::finished(std::uint64_t job, int status, double bpm, const QString& error) {
    if (job != m_job)
        return;
    endJob();
    using Status = hear::FileTempo::Status;
    // A Cancel that came as the file was done still means: leave the tempo.
    if (m_cancel.load() || Status(status) == Status::Cancelled)
        return;
    const bool tempo = Status(status) == Status::Tempo && std::isfinite(bpm) && bpm > 0.0;
    if (tempo)
        emit tempoFound(bpm, m_fileName);
    else if (Status(status) == Status::Unreadable)
        emit failed(QStringLiteral("%1 could not be read (%2). The tempo stays as it was.")
                        .arg(m_fileName, error.isEmpty() ? QStringLiteral("not a sound file") : error));
    else
        emit failed(
            QStringLiteral("No steady beat was heard in %1. The tempo stays as it was.").arg(m_fileName));
}

QString FileTempoInput::droppedSoundFile(const QEvent* event) const {
    const QMimeData* data = static_cast<const QDropEvent*>(event)->mimeData();
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    return QDir::match(soundFilePatterns(), QFileInfo(path).fileName()) ? path : QString();
}

bool FileTempoInput::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    const QString path = droppedSoundFile(event);
    if (path.isEmpty())
        return false;
    // A sound file is this class's alone: while another is heard it is refused, never left to an
    // edit that would take its name as a typed tempo.
    auto* drop = static_cast<QDropEvent*>(event);
    if (isBusy()) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop)
        hearFile(path);
    return true;
}

} // namespace pendrel

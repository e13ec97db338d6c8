// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/CalcForm.h"
#include "audio/ClickSound.h"

#include <QFont>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace pendrel::test {

// Gives each test a fresh main window, built the way the program builds it,
// and fails the test at once when a modal dialog turns up that the test did not
// expect, naming it: that dialog and every modal loop under it are closed, so
// the run never waits on a box nobody will answer.
class UiFixture : public QObject {
    Q_OBJECT
public:
    // Called by a test that expects dialogs: they are closed and counted.
    void expectDialogs() { m_dialogsExpected = true; }
    // Called by a test that drives a box itself from inside the box's modal loop: the watch leaves
    // modal widgets of this object name to the test.
    void expectBox(const QString& objectName) { m_expectedBox = objectName; }
    const QStringList& dialogTexts() const { return m_dialogTexts; }
    // The type each expected dialog was drawn in.
    const QList<QFont>& dialogFonts() const { return m_dialogFonts; }

protected:
    // Builds the window; by default with "." for decimals and "," for thousands.
    TCalcForm& openWindow();
    TCalcForm& openWindow(const calc::Separators& separators);
    TCalcForm& window() { return *m_form; }

    template <typename T> T* control(const char* name) {
        T* found = m_form->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qWarning("no control named %s", name);
        return found;
    }
    QString textOf(const char* name);
    // Every tempo header's edit that follows the shared tempo, and the OffShift page's echo, shows bpm.
    bool everyPageShows(int bpm);

    // For QtTest's per-test hooks in the derived classes.
    void fixtureInit();
    void fixtureCleanup();

private:
    void closeModalDialogs();
    void failOnUnexpected(QWidget* modal);

    std::unique_ptr<TCalcForm> m_form;
    QTimer m_watch;
    bool m_dialogsExpected = false;
    QStringList m_dialogTexts;
    QList<QFont> m_dialogFonts;
    QString m_expectedBox;
};

// The program's click.wav, found where the window finds it; nothing, with the reason in *error, if not.
std::optional<audio::ClickSound> programClick(QString* error);

} // namespace pendrel::test

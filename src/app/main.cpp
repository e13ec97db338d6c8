// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutBox.h"
#include "app/CalcForm.h"
#include "app/CommandLine.h"
#include "app/ExitGuard.h"
#include "app/SessionInstance.h"
#include "app/SystemSeparators.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <iostream>
#include <optional>

int main(int argc, char* argv[]) {
    // Read before Qt starts: --help, --version and a mistake are answered without
    // a display or a window.
    const pendrel::CommandLine line = pendrel::readCommandLine(argc, argv);
    if (line.action != pendrel::CommandLine::Action::Start) {
        (line.action == pendrel::CommandLine::Action::Refuse ? std::cerr : std::cout) << line.text;
        return pendrel::exitStatus(line);
    }

    // Made first so that it outlives everything below: once the window has
    // closed, the process ends within two seconds even if the JACK or sound
    // server does not answer as the window lets go of it.
    std::optional<pendrel::ExitGuard> guard;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));
    // Ties the windows to the installed desktop entry, and so to its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(pendrel::applicationId));
    // The bus answers on a thread of its own while the window is being built.
    pendrel::SessionInstance instance;
    if (!line.newWindow)
        instance.askForName();
    try {
        pendrel::TCalcForm CalcForm(pendrel::systemSeparators());
        if (instance.raisedRunningInstance())
            return 0;
        instance.setRaise([&CalcForm] {
            CalcForm.setWindowState(CalcForm.windowState() & ~Qt::WindowMinimized);
            CalcForm.show();
            CalcForm.raise();
            CalcForm.activateWindow();
        });
        // The version box waits hidden until Help > "Version Information".
        pendrel::TAboutBox AboutBox(&CalcForm);
        CalcForm.setAboutBox(&AboutBox);
        CalcForm.show();
        app.exec();
        guard.emplace(std::chrono::seconds(2));
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Pendrel"), QString::fromUtf8(e.what()));
    }
    return 0;
}

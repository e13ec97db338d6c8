// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutBox.h"
#include "app/CalcForm.h"
#include "app/ExitGuard.h"
#include "app/SystemSeparators.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <optional>

int main(int argc, char* argv[]) {
    // Made first so that it outlives everything below: once the window has closed, the process ends
    // within two seconds even if the JACK or sound server does not answer as the window lets go of it.
    std::optional<pendrel::ExitGuard> guard;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));
    // Ties the windows to the installed desktop entry, and so to its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Pendrel"));
    try {
        pendrel::TCalcForm CalcForm(pendrel::systemSeparators());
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

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutBox.h"
#include "app/CalcForm.h"
#include "app/SystemSeparators.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

int main(int argc, char* argv[]) {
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
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Pendrel"), QString::fromUtf8(e.what()));
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CalcForm.h"
#include "app/SystemSeparators.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));
    try {
        pendrel::TCalcForm CalcForm(pendrel::systemSeparators());
        CalcForm.show();
        app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Pendrel"), QString::fromUtf8(e.what()));
    }
    return 0;
}

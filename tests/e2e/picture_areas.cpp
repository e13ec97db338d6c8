// SPDX-License-Identifier: GPL-3.0-or-later
// Prints, one line each, where every page's pictures stand in the main window,
// in the window's own (unscaled) pixels: "<sheet> <picture> <x> <y> <width> <height>".
// The window is built as the program builds it, on the offscreen platform.
#include "app/CalcForm.h"
#include "app/SystemSeparators.h"

#include <QApplication>
#include <QSvgWidget>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // An error box at start-up (no sound device) must not hold the run up.
    QTimer::singleShot(3000, &app, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    pendrel::TCalcForm form(pendrel::systemSeparators());
    form.show();
    QCoreApplication::processEvents();
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    if (!pages)
        return 1;
    for (int i = 0; i < pages->count(); ++i) {
        QWidget* page = pages->widget(i);
        for (const QSvgWidget* picture : page->findChildren<QSvgWidget*>()) {
            if (!picture->isVisibleTo(page))
                continue;
            const QPoint at = picture->mapTo(&form, QPoint(0, 0));
            std::printf("%s %s %d %d %d %d\n", qPrintable(page->objectName()),
                        qPrintable(picture->objectName()), at.x(), at.y(), picture->width(),
                        picture->height());
        }
    }
    return 0;
}

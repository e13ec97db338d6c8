// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for Pendrel's start-up: the least a Qt window of the same shape needs, a menu bar and
// fifteen empty tabs, built with the same Qt and the same flags.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabWidget>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    QMenuBar* bar = window.menuBar();
    bar->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Exit"));
    QMenu* pages = bar->addMenu(QStringLiteral("&Page"));
    auto* tabs = new QTabWidget(&window);
    for (int i = 0; i < 15; ++i) {
        const QString name = QStringLiteral("Page %1").arg(i + 1);
        tabs->addTab(new QWidget(tabs), name);
        pages->addAction(name);
    }
    bar->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("About"));
    tabs->setFixedSize(453, 259);
    window.setCentralWidget(tabs);
    window.show();
    return app.exec();
}

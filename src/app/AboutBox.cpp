// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutBox.h"

#include "calc/Version.h"
#include "ui/Controls.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace pendrel {

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Version Infomation"));
    // A window does not inherit its parent's font; the box uses the main window's.
    if (parent)
        setFont(parent->font());
    QPalette face = QApplication::palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    Panel1 = ui::makePanel(this, QStringLiteral("Panel1"), 10, 16, 273, 89);
    // Both labels keep their designed boxes rather than the size of their text.
    Label1 = ui::makeBoldLabel(Panel1, QStringLiteral("Label1"), QString::fromStdString(calc::programTitle()),
                               24, 24);
    Label1->resize(229, 12);
    Label2 = ui::makeLabel(Panel1, QStringLiteral("Label2"),
                           QStringLiteral("(C) 2026 The Pendrel developers"), 16, 64);
    Label2->resize(236, 12);

    BitBtn1 = ui::makeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("OK"), 103, 126, 75, 25);
    // The default button: Enter closes the box as OK does.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(292, 159);
    move(331, 165);
}

void TAboutBox::showEvent(QShowEvent* event) {
    // The check mark is drawn when the box is first shown, not while the
    // program starts and the box waits hidden.
    if (BitBtn1->icon().isNull())
        BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    QDialog::showEvent(event);
}

} // namespace pendrel

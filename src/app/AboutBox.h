// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace pendrel {

// The maker's web site, opened from Help > "Oxbarrow Web Site".
inline constexpr char MakerSiteAddress[] = "https://pendrel.example.org/";

// The version box: the program's name, version and credit line over an OK
// button. It is built once, hidden, and shown modally as often as asked; it
// keeps nothing between showings.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // The box takes the main window's font; with a parent it also stands above it.
    explicit TAboutBox(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

} // namespace pendrel

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/Format.h"

#include <QWidget>

#include <array>

class QLabel;

namespace pendrel::tempo {
class SharedTempo;
}

namespace pendrel::ui {

class TempoHeader;

// The NotePan page: the rate in hertz of a modulation whose cycle lasts each of
// twelve note values at the shared tempo.
class NotePanPage : public QWidget {
    Q_OBJECT
public:
    NotePanPage(const tempo::SharedTempo& tempo, const calc::Separators& separators,
                QWidget* parent = nullptr);

    TempoHeader* header() const { return m_header; }

    void CalcNotePan();

private:
    const tempo::SharedTempo& m_tempo;
    const calc::Separators m_separators;
    TempoHeader* m_header = nullptr;
    std::array<QLabel*, 12> m_results{};
};

} // namespace pendrel::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <array>

class QLabel;

namespace pendrel::tempo {
class SharedTempo;
}

namespace pendrel::ui {

class TempoHeader;

// The dl-TC page: the length of twelve note values at the shared tempo in
// seconds, frames and bits of 30-frame, 80-bit timecode.
class DelayTcPage : public QWidget {
    Q_OBJECT
public:
    explicit DelayTcPage(const tempo::SharedTempo& tempo, QWidget* parent = nullptr);

    TempoHeader* header() const { return m_header; }

    void CalcDelayTC();

private:
    const tempo::SharedTempo& m_tempo;
    TempoHeader* m_header = nullptr;
    std::array<QLabel*, 12> m_results{};
};

} // namespace pendrel::ui

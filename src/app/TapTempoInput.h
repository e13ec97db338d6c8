// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tempo/TapTempo.h"

#include <QObject>

#include <optional>
#include <vector>

class QAction;
class QInputEvent;
class QWidget;

namespace pendrel {

// Where the user taps a tempo: the tap key from any page, a click on a tempo header's note picture, and
// the Sync menu's item. The times come from the input events themselves (the window system's
// milliseconds), so a window busy when a tap arrives does not bend the tempo; the same times, mapped
// onto the monotonic clock, tell the click where the last tap fell.
//
// The key is Esc: a corner key found without looking, and one that no page uses. It taps also while a
// tempo edit has the focus, and never reaches the edit. Menus, drop-down lists and boxes over the
// window keep their own Esc, which closes them.
class TapTempoInput : public QObject {
    Q_OBJECT
public:
    static constexpr int tapKey = Qt::Key_Escape;

    // Taps go to `window`'s tempo while it is the active window.
    explicit TapTempoInput(QWidget* window);
    ~TapTempoInput() override;

    // The menu item that taps, showing the key.
    void addMenuItem(QAction* item);
    // A picture a click on which taps; its tool tip says so.
    void addPicture(QWidget* picture);

    // A tap at `eventMs` on the input events' clock; a tap whose time is unknown (the menu's) passes
    // nothing and is taken at once.
    void tap(std::optional<unsigned long> eventMs);

signals:
    // From the second tap of a series on: the estimate, and the last tap on the beat's clock
    // (tempo::monotonicNs).
    void tempoTapped(const tempo::TappedTempo& tapped, qint64 lastTapNs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool tapKeyFor(const QEvent* event) const;

    QWidget* m_window;
    std::vector<const QObject*> m_pictures;
    tempo::TapSeries m_series;
    // How far the monotonic clock is ahead of the events' clock, in ms: the least seen over the series,
    // since an event is handled after it happened, never before.
    std::optional<double> m_offsetMs;
    // The time of the last tap key that was left to a list, menu or box.
    std::optional<quint64> m_passedOnMs;
};

} // namespace pendrel

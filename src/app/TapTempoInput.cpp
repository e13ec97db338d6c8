// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TapTempoInput.h"

#include "tempo/MonotonicClock.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pendrel {
namespace {

constexpr double sameClockWithinMs = 1000.0;

} // namespace

TapTempoInput::TapTempoInput(QWidget* window) : QObject(window), m_window(window) {
    qApp->installEventFilter(this);
}

TapTempoInput::~TapTempoInput() {
    qApp->removeEventFilter(this);
}

void TapTempoInput::addMenuItem(QAction* item) {
    // The key is handled here, before any control sees it; the item only shows it.
    item->setShortcut(QKeySequence(tapKey));
    item->setShortcutContext(Qt::WidgetShortcut);
    connect(item, &QAction::triggered, this, [this] { tap(std::nullopt); });
}

void TapTempoInput::addPicture(QWidget* picture) {
    picture->setToolTip(QStringLiteral("Click in time to tap the tempo (or press Esc)"));
    m_pictures.push_back(picture);
}

bool TapTempoInput::tapKeyFor(const QEvent* event) const {
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != tapKey || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Only over the window itself: an open menu, list or box keeps its Esc.
    return QApplication::activeWindow() == m_window && !QApplication::activePopupWidget() &&
           !QApplication::activeModalWidget();
}

bool TapTempoInput::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed, so that the focused control neither acts on the key nor lets a shortcut take it;
        // the key press then comes here.
        if (tapKeyFor(event)) {
            event->accept();
            return true;
        }
        // A list or menu may close on the question alone; its key press is then still its own.
        if (static_cast<const QKeyEvent*>(event)->key() == tapKey)
            m_passedOnMs = static_cast<const QKeyEvent*>(event)->timestamp();
        break;
    case QEvent::KeyPress:
        if (tapKeyFor(event) && static_cast<const QKeyEvent*>(event)->timestamp() != m_passedOnMs) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                tap(key->timestamp());
            return true;
        }
        break;
    case QEvent::KeyRelease:
        return tapKeyFor(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            std::find(m_pictures.begin(), m_pictures.end(), watched) != m_pictures.end()) {
            // A quick second click comes as a press and then a double click, with one time: one tap.
            if (event->type() == QEvent::MouseButtonPress)
                tap(static_cast<QMouseEvent*>(event)->timestamp());
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void TapTempoInput::tap(std::optional<unsigned long> eventMs) {
    const auto nowMs = static_cast<double>(tempo::monotonicMs());
    // A tap without an event time is taken now, on the events' clock as far as it is known.
    const double atMs = eventMs ? double(*eventMs) : nowMs - m_offsetMs.value_or(0.0);
    if (!m_series.tap(atMs / 1000.0))
        return;
    if (m_series.size() == 1) // a new series: the clocks' offset is measured afresh
        m_offsetMs.reset();
    m_offsetMs = std::min(m_offsetMs.value_or(nowMs - atMs), nowMs - atMs);
    const auto tapped = m_series.estimate();
    if (!tapped)
        return;
    // The window systems' milliseconds (X11's, Wayland's) are the monotonic clock's own: an offset under
    // a second says so, and the tap is then taken at its event time exactly, without the delay of its
    // delivery that even the least offset still holds. Another clock is mapped by that least offset.
    const bool sameClock = *m_offsetMs >= 0.0 && *m_offsetMs < sameClockWithinMs;
    const double lastTapMs = atMs + (sameClock ? 0.0 : *m_offsetMs);
    emit tempoTapped(*tapped, std::llround(lastTapMs * 1e6));
}

} // namespace pendrel

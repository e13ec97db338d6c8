// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TrackBar.h"

#include <QPainter>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleOptionSlider>

namespace pendrel::ui {
namespace {

// The thumb is 20 pixels long whatever the desktop style prefers.
class ThumbLengthStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SliderLength)
            return 20;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

TrackBar::TrackBar(QWidget* parent, const QString& name, int minimum, int maximum, int position)
    : QSlider(Qt::Horizontal, parent) {
    setObjectName(name);
    auto* style = new ThumbLengthStyle();
    style->setParent(this);
    setStyle(style);
    setRange(minimum, maximum);
    setValue(position);
    setSingleStep(1);
    setPageStep(10);
    setTickPosition(QSlider::TicksBothSides);
    // One interval spanning the whole range puts a tick at each end and nowhere else.
    setTickInterval(maximum - minimum);
    setFocusPolicy(Qt::StrongFocus);
}

void TrackBar::setSelection(int start, int end) {
    m_selectionStart = start;
    m_selectionEnd = end;
    update();
}

void TrackBar::setPosition(int position) {
    const QSignalBlocker quiet(this);
    setValue(position);
}

void TrackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);

    // Groove and ticks first, then the band on the groove, then the thumb over both.
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);

    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int thumb = style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
    const int span = groove.width() - thumb;
    const int x0 = groove.left() + thumb / 2 +
                   QStyle::sliderPositionFromValue(minimum(), maximum(), m_selectionStart, span);
    const int x1 = groove.left() + thumb / 2 +
                   QStyle::sliderPositionFromValue(minimum(), maximum(), m_selectionEnd, span);
    QColor band = palette().color(QPalette::Highlight);
    const int mid = groove.center().y();
    painter.fillRect(QRect(QPoint(x0, mid - 1), QPoint(x1, mid + 1)), band);

    option.subControls = QStyle::SC_SliderHandle;
    if (isSliderDown())
        option.activeSubControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

} // namespace pendrel::ui

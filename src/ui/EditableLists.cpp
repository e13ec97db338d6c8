// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EditableLists.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QWheelEvent>
#include <QWidget>

#include <utility>

namespace pendrel::ui {
namespace {

// The grey of the classic desktop's unavailable text: it still reads on the
// window's grey 191, where the style's own disabled grey would not.
const QColor greyedText(128, 128, 128);

// Which way a key or a turn of the wheel steps through the list, as the list
// itself would step: -1 up, +1 down, 0 for any other event.
int stepOf(const QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return 0;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            return -1;
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            return 1;
        default:
            return 0;
        }
    }
    if (event->type() == QEvent::Wheel) {
        const int delta = static_cast<const QWheelEvent*>(event)->angleDelta().y();
        return delta > 0 ? -1 : delta < 0 ? 1 : 0;
    }
    return 0;
}

} // namespace

EditableLists::EditableLists(QWidget* page, QList<QWidget*> results)
    : QObject(page), m_results(std::move(results)) {}

void EditableLists::add(QComboBox* list) {
    m_lists.push_back(list);
    // Completing as the user types would put words in their mouth; the text
    // stands as typed.
    list->setCompleter(nullptr);
    list->installEventFilter(this);
    m_computedFor = entries();
    connect(list, &QComboBox::currentIndexChanged, this, &EditableLists::announce);
    // Picking the entry the list already stood on, after typing, names it again.
    connect(list, &QComboBox::activated, this, &EditableLists::announce);
    connect(list->lineEdit(), &QLineEdit::textEdited, this,
            [this, list](const QString& text) { edited(list, text); });
}

int EditableLists::position(const QComboBox* list) {
    const int index = list->currentIndex();
    return index >= 0 && list->currentText() == list->itemText(index) ? index : -1;
}

void EditableLists::edited(QComboBox* list, const QString& text) {
    const int match = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Text that names no entry leaves the list on the entry it had.
    if (match >= 0 && match != list->currentIndex())
        list->setCurrentIndex(match); // announced through currentIndexChanged
    else
        announce();
}

bool EditableLists::eventFilter(QObject* watched, QEvent* event) {
    const int step = stepOf(event);
    auto* list = qobject_cast<QComboBox*>(watched);
    if (step == 0 || !list || position(list) >= 0 || list->currentIndex() < 0)
        return false;
    // Within the list the step itself names the next entry; at an end, where
    // the list would not move, the entry it stood on comes back instead.
    const int next = list->currentIndex() + step;
    if (next >= 0 && next < list->count())
        return false;
    list->setEditText(list->itemText(list->currentIndex()));
    announce();
    event->accept();
    return true;
}

void EditableLists::announce() {
    emit changed();
    showWhetherCurrent();
}

QStringList EditableLists::entries() const {
    QStringList texts;
    for (const QComboBox* list : m_lists)
        texts << list->itemText(list->currentIndex()).trimmed();
    return texts;
}

void EditableLists::showWhetherCurrent() {
    QStringList unnamed;
    for (const QComboBox* list : m_lists) {
        if (position(list) < 0)
            unnamed << QStringLiteral("\"%1\" names no entry of the list.").arg(list->currentText());
    }
    if (unnamed.isEmpty()) {
        // The page has just computed from these.
        m_computedFor = entries();
        if (!m_greyed)
            return;
        m_greyed = false;
        for (qsizetype i = 0; i < m_results.size(); ++i) {
            m_results[i]->setPalette(m_palettes[static_cast<std::size_t>(i)]);
            m_results[i]->setToolTip(m_toolTips[static_cast<std::size_t>(i)]);
        }
        return;
    }
    if (!m_greyed) {
        m_greyed = true;
        m_palettes.clear();
        m_toolTips.clear();
        for (QWidget* result : m_results) {
            m_palettes.push_back(result->palette());
            m_toolTips.push_back(result->toolTip());
            QPalette greyed = result->palette();
            for (const auto group : {QPalette::Active, QPalette::Inactive})
                greyed.setColor(group, QPalette::WindowText, greyedText);
            result->setPalette(greyed);
        }
    }
    const QString why =
        unnamed.join(QLatin1Char('\n')) + QLatin1Char('\n') +
        (m_lists.size() == 1
             ? QStringLiteral(
                   "These figures were computed for %1, the last entry chosen, and are not computed "
                   "again until the list names an entry.")
             : QStringLiteral(
                   "These figures were computed for %1, the last entries chosen, and are not computed "
                   "again until every list names an entry."))
            .arg(m_computedFor.join(QStringLiteral(", ")));
    for (QWidget* result : m_results)
        result->setToolTip(why);
}

} // namespace pendrel::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/access/Accessible.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <optional>

namespace pendrel::ui {
namespace {

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Marks a result label for the accessible interface below, with the separators
// its figure is written in.
const char* const resultProperty = "pendrelResult";
const char* const decimalProperty = "pendrelDecimal";
const char* const thousandsProperty = "pendrelThousands";

// The figure in a result's text, for a screen reader's value: the leading
// number, read with the separators it was written in. Timecode texts such as
// "0s 15f 0b" are no single number and have none.
std::optional<double> figureOf(const QLabel* label) {
    QString text = label->text().trimmed();
    const QString thousands = label->property(thousandsProperty).toString();
    const QString decimal = label->property(decimalProperty).toString();
    if (!thousands.isEmpty())
        text.remove(thousands);
    // A unit may follow the number ("1.000 Hz"); nothing else may.
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space > 0 && !text.mid(space + 1).contains(QRegularExpression(QStringLiteral("[0-9]"))))
        text.truncate(space);
    if (!decimal.isEmpty() && decimal != QStringLiteral("."))
        text.replace(decimal, QStringLiteral("."));
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// A result label as a screen reader meets it: named for what it is, reading out
// its text, and offering its figure as a value so that a change is announced as
// one. The text stays selectable as on screen.
class ResultAccessible : public QAccessibleWidget,
                         public QAccessibleTextInterface,
                         public QAccessibleValueInterface {
public:
    explicit ResultAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QLabel* label() const { return static_cast<QLabel*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::ValueInterface && figureOf(label()))
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return label()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.selectableText = true;
        return state;
    }

    // The text, read only.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && label()->hasSelectedText()) {
            *startOffset = label()->selectionStart();
            *endOffset = *startOffset + static_cast<int>(label()->selectedText().size());
        }
    }
    int selectionCount() const override { return label()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { label()->setSelection(0, 0); }
    void setSelection(int, int startOffset, int endOffset) override {
        label()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        return label()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(label()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

    // The figure, read only.
    QVariant currentValue() const override {
        const auto figure = figureOf(label());
        return figure ? QVariant(*figure) : QVariant();
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return currentValue(); }
    QVariant minimumValue() const override { return currentValue(); }
    QVariant minimumStepSize() const override { return 0.0; }
};

QAccessibleInterface* resultAccessibleFactory(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (label && label->property(resultProperty).toBool())
        return new ResultAccessible(label);
    return nullptr;
}

// Makes sure the label is met through ResultAccessible, even if an interface of
// the stock kind was made for it before it was marked.
void useResultAccessible(QLabel* label) {
    QAccessible::installFactory(resultAccessibleFactory);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    if (iface && !dynamic_cast<ResultAccessible*>(iface)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        QAccessible::queryAccessibleInterface(label);
    }
}

// Qt on Linux names a drop-down list by its current item and takes what it is
// for from a label standing for it; a list with no visible label gets one that
// is never shown.
void nameList(QComboBox* list, const QString& name) {
    auto* tag = new QLabel(name, list->parentWidget());
    tag->setObjectName(list->objectName() + QStringLiteral("Name"));
    tag->hide();
    tag->setBuddy(list);
}

} // namespace

void ResultWatch::announce(QLabel* label, const QString& before, const QString& after) {
    if (!QAccessible::isActive())
        return;
    if (const auto figure = figureOf(label)) {
        QAccessibleValueChangeEvent value(label, *figure);
        QAccessible::updateAccessibility(&value);
    }
    QAccessibleTextUpdateEvent text(label, 0, before, after);
    QAccessible::updateAccessibility(&text);
}

void watchInput(QWidget* input, ResultWatch* watch) {
    const auto changed = [watch] { watch->schedule(); };
    if (auto* slider = qobject_cast<QAbstractSlider*>(input)) {
        QObject::connect(slider, &QAbstractSlider::valueChanged, watch, changed);
    } else if (auto* spin = qobject_cast<QSpinBox*>(input)) {
        QObject::connect(spin, &QSpinBox::valueChanged, watch, changed);
    } else if (auto* edit = qobject_cast<QLineEdit*>(input)) {
        QObject::connect(edit, &QLineEdit::textChanged, watch, changed);
    } else if (auto* combo = qobject_cast<QComboBox*>(input)) {
        QObject::connect(combo, &QComboBox::currentIndexChanged, watch, changed);
        QObject::connect(combo, &QComboBox::editTextChanged, watch, changed);
    } else if (auto* button = qobject_cast<QAbstractButton*>(input)) {
        QObject::connect(button, &QAbstractButton::clicked, watch, changed);
    } else if (auto* group = qobject_cast<QGroupBox*>(input)) {
        for (QRadioButton* item : group->findChildren<QRadioButton*>())
            QObject::connect(item, &QRadioButton::toggled, watch, changed);
    }
}

void makeAccessibleResult(QLabel* label, const calc::Separators& separators) {
    label->setProperty(resultProperty, true);
    label->setProperty(decimalProperty, QString::fromStdString(separators.decimal));
    label->setProperty(thousandsProperty, QString::fromStdString(separators.thousands));
    useResultAccessible(label);
}

void describe(QWidget* control, const ControlDescription& description) {
    const QString spoken = QString::fromStdString(spokenName(description));
    control->setAccessibleName(spoken);
    if (!description.description.empty())
        control->setAccessibleDescription(qs(description.description));
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        // The edit is found by its own name too; both say what the value is.
        if (auto* edit = spin->findChild<QLineEdit*>(); edit && edit->accessibleName().isEmpty())
            edit->setAccessibleName(spoken);
    }
    if (auto* list = qobject_cast<QComboBox*>(control))
        nameList(list, spoken);
}

} // namespace pendrel::ui

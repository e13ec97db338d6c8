// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/RadioGroup.h"
#include "ui/UpDownSpin.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

// What a user does to the pages' inputs, one gesture at a time.
namespace pendrel::test {

// Opens the list with its key and clicks the item, scrolling to it first as a
// user would with a long list.
inline void pickFromList(QComboBox* list, int index) {
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F4);
    QAbstractItemView* view = list->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex item = view->model()->index(index, list->modelColumn());
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(list->currentIndex(), index);
}

// Moves through a fixed list with the arrow keys, from where it stands.
inline void selectWithKeys(QComboBox* list, int index) {
    list->setFocus();
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
}

// Replaces the text of an editable list by typing.
inline void typeInto(QComboBox* list, const QString& text) {
    QLineEdit* edit = list->lineEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

inline void clickItem(ui::RadioGroup* group, int index) {
    QRadioButton* button = group->item(index);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    QCOMPARE(group->ItemIndex(), index);
}

// Steps a spin button with the arrow keys until it shows `position`.
inline void stepTo(ui::UpDownSpin* spin, int position) {
    spin->setFocus();
    while (spin->position() < position)
        QTest::keyClick(spin, Qt::Key_Up);
    while (spin->position() > position)
        QTest::keyClick(spin, Qt::Key_Down);
}

} // namespace pendrel::test

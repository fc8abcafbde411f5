// Input as a person gives it: through the top-level window at the control's
// place, so a control hidden, covered or transparent for the mouse does not get it.
#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>
#include <gtest/gtest.h>

// A click at `at` (in the control's coordinates).
inline void ClickAsUserAt(QWidget *control, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // Pages just shown lay themselves out in the event loop first.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QWidget *top = control->window();
    QTest::mouseClick(top->windowHandle(), button, Qt::NoModifier, control->mapTo(top, at));
}

inline void ClickAsUser(QWidget *control, Qt::MouseButton button = Qt::LeftButton)
{
    // Pages just shown lay themselves out in the event loop first.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QWidget *top = control->window();
    QWindow *window = top->windowHandle();
    const QPoint at = control->mapTo(top, control->rect().center());
    QTest::mouseClick(window, button, Qt::NoModifier, at);
}

// A double click at `at` (in the control's coordinates), through the window.
inline void DoubleClickAsUserAt(QWidget *control, QPoint at)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QWidget *top = control->window();
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, control->mapTo(top, at));
}

// True when `call` returned without running the event loop, that is without
// a pause or a busy wait: an event posted before it has not been delivered.
inline bool ReturnsWithoutPause(const std::function<void()> &call)
{
    QObject guard;   // its end drops the probe
    bool probeRan = false;
    QTimer::singleShot(0, &guard, [&] { probeRan = true; });
    call();
    return !probeRan;
}

// A click as ClickAsUser gives it. True when the button's handler returned
// without running the event loop, that is without a pause or a busy wait: an
// event posted as the button went down had not been delivered when it ended.
inline bool ClickReturnsWithoutPause(QAbstractButton *button)
{
    QObject guard;   // its end drops the probe and the connections
    bool probeRan = false, handled = false, paused = false;
    QObject::connect(button, &QAbstractButton::pressed, &guard, [&] {
        probeRan = false;
        QTimer::singleShot(0, &guard, [&] { probeRan = true; });
    });
    // Connected after the page's own handler, so it runs when that one returned.
    QObject::connect(button, &QAbstractButton::clicked, &guard, [&] {
        handled = true;
        paused = probeRan;
    });
    ClickAsUser(button);
    return handled && !paused;
}

// A button pressed as a person presses it: on the window's screen, on the page
// that is open. A button hidden, on a closed page or in a hidden window fails.
inline void PressAsUser(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << "cannot press a hidden button: " << button->objectName().toStdString();
    ASSERT_TRUE(button->isEnabled()) << "cannot press a disabled button: " << button->objectName().toStdString();
    ClickAsUser(button);
}

// A radio button or check box takes clicks on its indicator and caption only.
inline void CheckAsUser(QAbstractButton *box)
{
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible()) << "cannot check a hidden box: " << box->objectName().toStdString();
    ClickAsUserAt(box, QPoint(6, box->height() / 2));
}

// A menu item chosen with the mouse: its menu opened from the window's menu
// bar (through any submenus on the way), then the item clicked. A menu or
// item that is hidden or disabled fails.
inline void ChooseMenuItemAsUser(QMainWindow *window, QAction *item)
{
    ASSERT_NE(item, nullptr);
    QMenuBar *bar = window->menuBar();
    auto menuHolding = [](QAction *action) -> QMenu * {
        for (QObject *o : action->associatedObjects())
            if (auto *m = qobject_cast<QMenu *>(o))
                return m;
        return nullptr;
    };
    // The menus from the bar down to the item's own.
    std::vector<QMenu *> path;
    for (QMenu *m = menuHolding(item); m; m = menuHolding(m->menuAction())) {
        path.insert(path.begin(), m);
        if (bar->actions().contains(m->menuAction()))
            break;
    }
    ASSERT_FALSE(path.empty()) << "the item is in no menu: " << item->text().toStdString();
    ASSERT_TRUE(bar->actions().contains(path.front()->menuAction()))
        << "not under the menu bar: " << path.front()->title().toStdString();
    ASSERT_TRUE(window->isVisible()) << "the window is not shown";
    auto waitFor = [](const std::function<bool()> &pred) {
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < 5000)
            QTest::qWait(5);
        return pred();
    };
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (size_t i = 0; i < path.size(); ++i) {
        QAction *opener = path[i]->menuAction();
        ASSERT_TRUE(opener->isVisible()) << "hidden menu: " << path[i]->title().toStdString();
        ASSERT_TRUE(opener->isEnabled()) << "disabled menu: " << path[i]->title().toStdString();
        if (i == 0)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(opener).center());
        else
            QTest::mouseClick(path[i - 1], Qt::LeftButton, {}, path[i - 1]->actionGeometry(opener).center());
        ASSERT_TRUE(waitFor([&] { return path[i]->isVisible(); }))
            << "menu did not open: " << path[i]->title().toStdString();
    }
    QMenu *menu = path.back();
    ASSERT_TRUE(item->isVisible()) << "hidden item: " << item->text().toStdString();
    ASSERT_TRUE(item->isEnabled()) << "disabled item: " << item->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    ASSERT_TRUE(waitFor([&] { return !path.front()->isVisible(); }))
        << "menu did not close: " << path.front()->title().toStdString();
}

// An item of a closed combo box chosen with the arrow keys, as a person does
// with the keyboard; each step is one choice the box reports.
inline void ChooseComboItemAsUser(QComboBox *combo, int index)
{
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isVisible()) << "cannot choose in a hidden box: " << combo->objectName().toStdString();
    ASSERT_TRUE(combo->isEnabled()) << "cannot choose in a disabled box: " << combo->objectName().toStdString();
    ASSERT_TRUE(index >= 0 && index < combo->count());
    combo->setFocus();
    while (combo->currentIndex() != index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(combo->currentIndex(), before) << "the box does not move to " << index;
    }
}

// A field's text replaced by typing, as a person selects all and types.
inline void TypeAsUser(QLineEdit *edit, const QString &text)
{
    ClickAsUser(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// Every one of `lines` stands in `text` (a PDF's text, a memo).
inline void ExpectLines(const QString &text, const QStringList &lines)
{
    for (const QString &line : lines)
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
}

// An item of a combo box chosen from its opened list with the mouse.
inline void ChooseListItemAsUser(QComboBox *combo, int item)
{
    ClickAsUser(combo);
    QAbstractItemView *view = combo->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000)) << "the list did not open";
    const QModelIndex index = view->model()->index(item, 0);
    view->scrollTo(index);
    ClickAsUserAt(view->viewport(), view->visualRect(index).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 2000)) << "the list did not close";
}

// What an assistive tool (a screen reader over at-spi) does with a control:
// its accessible action, which reaches the control without any input event.
// A push button's press clicks it a moment later, a box's toggle at once.
inline void AccessibleActionOn(QWidget *control, const QString &action)
{
    ASSERT_NE(control, nullptr);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr) << control->objectName().toStdString();
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr) << control->objectName().toStdString();
    ASSERT_TRUE(actions->actionNames().contains(action))
        << control->objectName().toStdString() << " has no " << action.toStdString();
    actions->doAction(action);
}

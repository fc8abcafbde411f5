// Input as a person gives it: through the top-level window at the control's
// place, so a control hidden, covered or transparent for the mouse does not get it.
#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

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

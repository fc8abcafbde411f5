// Input as a person gives it: through the top-level window at the control's
// place, so a control hidden, covered or transparent for the mouse does not get it.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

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

// The test-protocol window with its dialogs, driven as the operator does.
#pragma once

#include "support/app_fixture.h"
#include "support/qstring_print.h"
#include "support/user_input.h"

#include "protocols/Abweichung.h"
#include "protocols/Hilfe.h"
#include "protocols/ManEingabe.h"
#include "protocols/TestProtokoll.h"
#include "protocols/core/article_numbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>

// Once `dialog` is the modal window on top, runs `inside`, then `close`
// (unless `inside` closed it already). Polls, so it never waits inside a click;
// the poll ends with the dialog, or when the caller deletes it.
inline QTimer *WhenModal(QWidget *dialog, std::function<void()> inside, std::function<void()> close)
{
    auto *poll = new QTimer(dialog);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        if (!dialog->isVisible() || QApplication::activeModalWidget() != dialog)
            return;
        poll->stop();
        poll->deleteLater();
        inside();
        if (dialog->isVisible())
            close();
    });
    poll->start();
    return poll;
}

// Opens the protocol window `w` by a page button; `inside` runs while it is
// shown, then its "Close" ends it. False when the window never came up.
inline bool OpenProtocolWindowBy(TTestProtokoll *w, QAbstractButton *opener, const std::function<void()> &inside)
{
    bool ran = false;
    const QPointer<QTimer> poll = WhenModal(
        w,
        [&] {
            ran = true;
            inside();
        },
        [&] { ClickAsUser(w->Button1); });
    ClickAsUser(opener);
    delete poll.data();
    return ran;
}

inline bool TabShown(QTabWidget *tabs, QWidget *tab)
{
    return tabs->isTabVisible(tabs->indexOf(tab));
}

// Clicks a tab of the window's page control, as the operator chooses it.
inline void ClickTab(QTabWidget *tabs, QWidget *tab)
{
    QTabBar *bar = tabs->tabBar();
    ClickAsUserAt(bar, bar->tabRect(tabs->indexOf(tab)).center());
}

// Chooses item `index` of a closed list with the keyboard: Home, then Down.
inline void ChooseItem(QComboBox *list, int index)
{
    ClickAsUser(list);   // opens the popup; Escape closes it again
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : list, Qt::Key_Escape);
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
}

inline QColor BaseColour(const QWidget *w)
{
    return w->palette().color(QPalette::Base);
}

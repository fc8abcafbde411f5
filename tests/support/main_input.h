// The main window's pages and menus used as a person uses them.
#pragma once

#include "support/user_input.h"

#include "app/Main.h"

#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

// Shows the window with `page` open, as its tree node opens it, and presses
// `button` there: a button that is not on that page, or hidden on it, fails.
inline void PressOnPage(TMainForm *main, QWidget *page, QAbstractButton *button)
{
    main->show();
    main->ShowPage(page);
    PressAsUser(button);
}

// Chooses `item` from its menu of the shown window's menu bar.
inline void ChooseFromMenu(TMainForm *main, QAction *item)
{
    main->show();
    ChooseMenuItemAsUser(main, item);
}

// Clicks a node of the device tree on its label, as a person opens its page.
inline void OpenNodeAsUser(TMainForm *main, QTreeWidgetItem *node)
{
    ASSERT_NE(node, nullptr);
    main->show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QRect label = main->TreeView1->visualItemRect(node);
    ASSERT_FALSE(label.isEmpty()) << "node not shown: " << node->text(0).toStdString();
    ClickAsUserAt(main->TreeView1->viewport(), QPoint(label.left() + 3, label.center().y()));
}

// Shows the window and lets it settle: its first showing may rebuild the
// tree, so nodes are looked up after it.
inline void ShowSettled(TMainForm *main)
{
    main->show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The identified device's "Data" page opened from its tree node.
inline void OpenDataPage(TMainForm *main)
{
    ShowSettled(main);
    ASSERT_NE(main->DataNode, nullptr) << "the device has no data page";
    OpenNodeAsUser(main, main->DataNode->child(0));
    ASSERT_EQ(main->PageControl1->currentWidget(), main->TabSheet5);
}

// Opens the page of the device node's child shown as `text`.
inline void OpenDeviceChild(TMainForm *main, const QString &text)
{
    ShowSettled(main);
    ASSERT_NE(main->DeviceNode, nullptr);
    for (int i = 0; i < main->DeviceNode->childCount(); ++i)
        if (main->DeviceNode->child(i)->text(0) == text) {
            OpenNodeAsUser(main, main->DeviceNode->child(i));
            return;
        }
    FAIL() << "no node " << text.toStdString();
}

// A button of the window itself (its status bar), pressed on whatever page is open.
inline void PressInWindow(TMainForm *main, QAbstractButton *button)
{
    main->show();
    PressAsUser(button);
}

// The page of the window's page control that holds `control`.
inline QWidget *PageOf(TMainForm *main, QWidget *control)
{
    for (int i = 0; i < main->PageControl1->count(); ++i)
        if (main->PageControl1->widget(i)->isAncestorOf(control))
            return main->PageControl1->widget(i);
    return nullptr;
}

// Presses `button` with its page open: a button on no page, or hidden on its
// page, fails.
inline void PressOnItsPage(TMainForm *main, QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    QWidget *page = PageOf(main, button);
    ASSERT_NE(page, nullptr) << "on no page: " << button->objectName().toStdString();
    PressOnPage(main, page, button);
}

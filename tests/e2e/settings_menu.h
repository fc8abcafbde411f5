// "Load" and "Save" of the "Configuration" menu chosen with the mouse, the file
// name answered by the scripted dialogs.
#pragma once

#include "support/app_fixture.h"

#include "app/Main.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

inline void ChooseConfigurationItem(TMainForm *main, QAction *item)
{
    QMenu *menu = main->Configuration1;
    QMenuBar *bar = main->menuBar();
    ASSERT_TRUE(menu->menuAction()->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000));
    ASSERT_TRUE(item->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    ASSERT_TRUE(WaitUntil([&] { return !menu->isVisible(); }, 2000));
}

inline void LoadByMenu(TMainForm *main, ScriptedDialogs &dialogs, const QString &file)
{
    dialogs.fileAnswers.push_back(file);
    ChooseConfigurationItem(main, main->Load1);
}

inline void SaveByMenu(TMainForm *main, ScriptedDialogs &dialogs, const QString &answer)
{
    dialogs.fileAnswers.push_back(answer);
    ChooseConfigurationItem(main, main->Save1);
}

// The one message "Load" shows for what the pages could not take.
inline QString NotLoadedMessage(const QString &file, const QStringList &lines)
{
    return "Not loaded from the settings file:\n" + file + "\n" + lines.join("\n");
}
inline QString LongLineNote(int line)
{
    return "Line longer than 254 characters, reading stopped at line " + QString::number(line);
}

// The real main window beside the scratch server, for the tests of the
// database's pages: the pages, the stand-in production tabs that the device
// pages will bring, and input through the window.
#pragma once

#include "support/app_fixture.h"
#include "support/user_input.h"

#include "db/db_env.h"

#include "database/Datenbank.h"
#include "database/core/records.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

class DbPages : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        env = TestDb();
        ASSERT_FALSE(env.host.isEmpty());
        UseTestDbSettings(env);
        ClearTables();
        ResetProductionRecords();
        RelaisRecord = {};
        std::fill(std::begin(LfActiveSet), std::end(LfActiveSet), 0.0f);
        Main()->show();
        db = Main()->findChild<TDatenbank *>();
        ASSERT_NE(db, nullptr);
    }

    void Click(QWidget *button)
    {
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // A radio button takes clicks on its indicator and caption only.
    static void ClickRadio(QWidget *radio) { ClickAsUserAt(radio, QPoint(6, radio->height() / 2)); }

    void ChooseMenuItem(QMenu *menu, QAction *item)
    {
        QMenuBar *bar = Main()->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    // The identified device and the fields the review page shows of it: the
    // page fills itself as it opens.
    void Review(int type, int firmware, const QString &serial, const QString &operatorName = "Operator")
    {
        Main()->DeviceType = type;
        Main()->FirmwareVersion = firmware;
        SerialEdit(type)->setText(serial);
        Main()->UserName = operatorName;
        Main()->Edit6->setText("2024-03-01");
        Main()->Edit2->setText("3.10");
        Main()->ShowPage(Main()->TabSheet1);
        Main()->ShowPage(db->TabSheet32);
    }

    // The device type's serial-number field, on a production tab of its own
    // when no tab brought it.
    QLineEdit *SerialEdit(int type)
    {
        const char *name = SerialFieldOf(type).edit;
        if (!Find<QLineEdit>(name))
            ProductionTab(QString("Tab_%1").arg(name).toUtf8().constData(), {name}, {});
        return Find<QLineEdit>(name);
    }

    // A production tab that a device page brings, with the given fields and buttons.
    void ProductionTab(const char *name, QStringList edits, QStringList buttons)
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        for (const QString &e : edits) {
            auto *edit = new QLineEdit;
            edit->setObjectName(e);
            layout->addWidget(edit);
        }
        for (const QString &b : buttons) {
            auto *button = new QPushButton(b);
            button->setObjectName(b);
            layout->addWidget(button);
        }
        Main()->AddPage(page, name, name);
        db->BindProductionButtons();
    }

    void UseSettings(const std::function<void(DatabaseSettings &)> &change)
    {
        DatabaseSettings s = DatabaseSettings::load();
        change(s);
        s.save();
    }

    QString Status() const { return Main()->statusBar()->currentMessage(); }
    QWidget *Current() const { return Main()->PageControl1->currentWidget(); }
    template <class W>
    W *Find(const char *name) const { return Main()->findChild<W *>(name); }

    DbEnv env;
    TDatenbank *db = nullptr;
};

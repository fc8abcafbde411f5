// The real main window beside the scratch server, for the tests of the
// database's pages: the pages, the devices' production pages, and input
// through the window.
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


class DbPages : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        env = TestDb();
        ASSERT_FALSE(env.host.isEmpty());
        UseTestDbSettings(env);
        StartAfresh();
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
        if (QLineEdit *edit = SerialEdit(type))
            edit->setText(serial);
        Main()->UserName = operatorName;
        Main()->Edit6->setText("2024-03-01");
        Main()->Edit2->setText("3.10");
        Main()->ShowPage(Main()->TabSheet1);
        Main()->ShowPage(db->TabSheet32);
    }

    // The device type's serial-number field as its device registered it;
    // nullptr for a type without one (no device identified).
    QLineEdit *SerialEdit(int type) { return db->SerialField(type); }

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

// Coefficient sets 10 s + i + 0.5, range-1 group 1..4 with TC 0.25, TF 0.125,
// counts 101..108 (R4, R2, R1, R3, R8, R6, R5, R7).
inline void FillConductivity(int rangeMounting)
{
    vellix &r = LfRecord;
    r.RangeMountingType = rangeMounting;
    for (int i = 0; i < 4; ++i)
        r.Range1Coefficients[i] = float(i + 1);
    r.TemperatureReference = 0.25f;
    r.TemperatureFactor = 0.125f;
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 6; ++i)
            r.CoefficientSets[s][i] = float(10 * s + i) + 0.5f;
    r.TemperatureA0 = 7.5f;
    r.TemperatureA1 = 8.5f;
    r.TdsFactor = 0.65f;
    r.SensorAssignment[0] = 1;
    r.SensorAssignment[1] = 5;
    r.SensorAssignment[2] = 0;
    r.Termination = 1;
    for (int i = 0; i < 8; ++i)
        r.LfCalibrationCounts[i] = uint16_t(101 + i);
}

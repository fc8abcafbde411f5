// A turbidity (109) or crude-oil (114) sensor on the simulator, identified and
// read by the program, with the main window shown so that clicks go through
// it. The oil-in-water fixture brings the request helpers and tree clicks.
#pragma once

#include "e2e/test_qj_oil_fixture.h"
#include "support/main_input.h"

#include "devices/turbidity_oil/Main_rohoel.h"
#include "devices/turbidity_oil/Main_turbidity.h"

#include <QCalendarWidget>
#include <QFile>
#include <QGroupBox>
#include <QLabel>

class TurbidityFixture : public QjOilFixture {
protected:
    // A sensor of this firmware (holding registers overridden), identified, its configuration read.
    void ConnectTurbidity(int firmware = 300, const std::map<int, uint16_t> &holding = {})
    {
        connectSensor("turbidity", firmware, holding, [this] { return ReadDone(Turb()->TabSheet25); });
    }
    void ConnectRohoel(int firmware = 310, const std::map<int, uint16_t> &holding = {})
    {
        connectSensor("rohoel", firmware, holding, [this] { return ReadDone(Rohoel()->TabSheet37); });
    }
    // The configuration read has run to its end (its last block read answered, the counter idle).
    bool ReadDone(QWidget *options, int reads = 1) { return ReadCount(32, 16) >= reads && Tag(options) == 0; }

    TTurbidityPages *Turb() const { return Main()->findChild<TTurbidityPages *>("TurbidityPages"); }
    TRohoelPages *Rohoel() const { return Main()->findChild<TRohoelPages *>("RohoelPages"); }

    // Holding registers with a float at `reg`.
    static std::map<int, uint16_t> WithFloat(std::map<int, uint16_t> holding, int reg, float value)
    {
        sim::putFloat(holding, reg, value);
        return holding;
    }

    // "Save" under `name` in the test folder; the file's text.
    QString SavedSettings(const QString &name)
    {
        dialogs->fileAnswers.push_back(dir.filePath(name));
        ChooseFromMenu(Main(), Main()->Save1);
        QFile f(dir.filePath(name + ".cfg"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // The settings block as "Save" writes it: the lines after the date's.
    QString SettingsFile(const QString &title, const QString &serial, const QString &termination,
                         const QString &rest)
    {
        const QDate day = Main()->CCalendar1()->selectedDate();
        return QString("%1\r\nSerial Number: %2\r\nSlave ID: 1\r\nTermination: %3\r\nDate: %4.%5.%6\r\n%7")
            .arg(title, serial, termination)
            .arg(day.year())
            .arg(day.month())
            .arg(day.day())
            .arg(rest);
    }
    void Load(const QString &file)
    {
        dialogs->fileAnswers.push_back(file);
        ChooseFromMenu(Main(), Main()->Load1);
    }
    QString WriteFile(const QString &name, const QByteArray &content)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }

private:
    void connectSensor(const char *profile, int firmware, const std::map<int, uint16_t> &holding,
                       const std::function<bool()> &readDone)
    {
        ASSERT_TRUE(dir.isValid());
        Main()->StartDirectory = dir.path();
        ConnectIdentified(profile, firmware, holding);
        ASSERT_TRUE(WaitUntil(readDone, kWaitMs));
        RecordTimes();
        Main()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    }
};

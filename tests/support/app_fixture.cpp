#include "support/app_fixture.h"

#include "app/core/transport.h"
#include "database/core/records.h"
#include "platform/localisation.h"
#include "platform/seriallink.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

QApplication &TestApp()
{
    static int argc = 1;
    static char name[] = "modbus-tool-test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        // Settings (the language choice) stay private to this test process.
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        return new QApplication(argc, argv);
    }();
    return *app;
}

bool WaitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void AppFixture::SetUp()
{
    TestApp();
    dialogs = std::make_shared<ScriptedDialogs>();
    Dialogs::setProvider(dialogs);
    Localisation::instance().setLanguage(1);
    CurrentSlaveId = 1;
    CommandBlock = TCommandBlock();
    CommandBlock.SlaveId = 1;
    CreateApplicationForms();
}

void AppFixture::TearDown()
{
    DestroyApplicationForms();
    if (device)
        device->stop();
    device.reset();
    Dialogs::setProvider(nullptr);
}

void AppFixture::Identify()
{
    PrepareRead(CommandBlock, RequestIdentify, 3, 0, 7);
    CommandBlock.SlaveId = CurrentSlaveId;
    MainForm->CmdTimerTimer();
}

void AppFixture::ConnectSimulator(sim::Profile profile)
{
    device = std::make_unique<sim::Simulator>(profile);
    ASSERT_TRUE(device->start());
    dialogs->portAnswers.push_back(QString::fromStdString(device->slavePath()));
    MainForm->Button3Click();
    ASSERT_TRUE(MainForm->ApdComPort1->isOpen());
}

void AppFixture::ConnectIdentified(const std::string &profile, int firmware, const std::map<int, uint16_t> &holding)
{
    sim::Profile p = sim::profileByName(profile);
    p.firmware = uint16_t(firmware);
    for (const auto &[reg, value] : holding)
        p.holding[reg] = value;
    ResetProductionRecords();
    ConnectSimulator(p);
    Identify();
    ASSERT_TRUE(WaitUntil([&] { return MainForm->FirmwareVersion == firmware; }, 2000));
}

void AppFixture::ConnectOnce(int firmware, const std::function<void()> &connect)
{
    if (firmware == connectedFirmware)
        return;
    if (connectedFirmware) {
        TearDown();
        SetUp();
    }
    connect();
    connectedFirmware = firmware;
}

std::vector<sim::Request> AppFixture::DeviceWrites() const
{
    std::vector<sim::Request> out;
    for (const sim::Request &r : device->requests())
        if (r.function == 6 || r.function == 16 || r.function == 0x60)
            out.push_back(r);
    return out;
}

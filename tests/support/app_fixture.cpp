#include "support/app_fixture.h"
#include "support/main_input.h"

#include "app/Application.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "platform/localisation.h"
#include "platform/seriallink.h"
#include "platform/wait.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QEventLoop>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

QApplication &TestApp()
{
    static int argc = 1;
    static char name[] = "modbus-tool-test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        // Settings (the language choice) stay private to this test process.
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        // The program's own application object, so events reach handlers as they do there.
        return new ModbusToolApplication(argc, argv);
    }();
    return *app;
}

bool WaitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    timeoutMs = std::max(timeoutMs, kWaitMs);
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
    // The program's own pauses shrink; a test that measures one sets 1 again.
    SetBusyWaitScale(kTestBusyWaitScale);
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
    SetBusyWaitScale(1.0);
}

void AppFixture::Identify()
{
    PrepareRead(CommandBlock, RequestIdentify, 3, 0, 7);
    CommandBlock.SlaveId = CurrentSlaveId;
    MainForm->CmdTimerTimer();
}

bool AppFixture::WaitForRequests(size_t n, int timeoutMs)
{
    return device && WaitUntil([&] { return device->requests().size() >= n; }, timeoutMs);
}

std::vector<sim::Request> AppFixture::SentSoFar()
{
    constexpr uint8_t kNobody = 247;
    constexpr uint16_t kMarkRegister = 0xFFF0;
    auto isMarker = [](const sim::Request &r) { return r.slave == kNobody && r.address == kMarkRegister; };
    TCommandBlock marker;
    marker.FunctionCode = 3;
    marker.SlaveId = kNobody;
    marker.setAddress(kMarkRegister);
    marker.setValue(1);
    uint8_t frame[TxFrameSize];
    const size_t n = BuildSingleFrame(marker, frame);
    EXPECT_TRUE(device && MainForm->ApdComPort1->isOpen() && n > 0);
    if (!device || !MainForm->ApdComPort1->isOpen() || n == 0)
        return {};
    MainForm->ApdComPort1->write(frame, qint64(n));
    std::vector<sim::Request> sent;
    EXPECT_TRUE(WaitUntil([&] {
        sent = device->requests();
        return std::any_of(sent.begin(), sent.end(), isMarker);
    })) << "the marker request never arrived";
    sent.erase(std::find_if(sent.begin(), sent.end(), isMarker), sent.end());
    return sent;
}

bool AppFixture::WaitForAnswersTo(const std::function<bool(const sim::Request &)> &isRequest,
                                  const std::function<int()> &dispatched)
{
    // The device answers a request before it takes the next one, so every answer
    // to what came before the marker has been sent.
    const std::vector<sim::Request> sent = SentSoFar();
    const int answered = int(std::count_if(sent.begin(), sent.end(),
                                           [&](const sim::Request &r) { return r.answered && isRequest(r); }));
    return WaitUntil([&] { return dispatched() >= answered; });
}

void AppFixture::ConnectSimulator(sim::Profile profile)
{
    // The port lets go of a previous device first: a pseudo-terminal freed while
    // the port's lock file still names it can go to a test running beside this
    // one, whose port then finds it locked.
    if (device) {
        MainForm->ApdComPort1->close();
        device->stop();
    }
    device = std::make_unique<sim::Simulator>(profile);
    ASSERT_TRUE(device->start());
    dialogs->portAnswers.push_back(QString::fromStdString(device->slavePath()));
    // "Change COM Port" pressed on the serial page; the page open before comes back.
    QWidget *open = MainForm->PageControl1->currentWidget();
    PressOnItsPage(MainForm, MainForm->Button3);
    MainForm->ShowPage(open);
    ASSERT_TRUE(MainForm->ApdComPort1->isOpen())
        << device->slavePath() << ": " << MainForm->ApdComPort1->port()->errorString().toStdString();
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

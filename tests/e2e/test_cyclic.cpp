// Cyclic reading and the monitor windows.
#include "support/app_fixture.h"

#include "app/Monitor.h"
#include "app/Tags.h"
#include "app/core/transport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

using CyclicTest = AppFixture;

TEST_F(CyclicTest, EachTypeGetsItsLiveRequest)
{
    ConnectSimulator();
    struct Case { int type; uint8_t code; uint16_t start, count; };
    const Case cases[] = {
        {101, 3, 0x0100, 18}, {102, 5, 0x0101, 14}, {103, 7, 0x0101, 14}, {104, 9, 0x0101, 14},
        {105, 13, 0x0101, 14}, {106, 11, 0x0101, 14}, {107, 32, 0x0101, 14}, {109, 16, 0x0100, 20},
        {111, 20, 0x0101, 14}, {112, 26, 0x0101, 14}, {114, 22, 0x0100, 20}, {115, 28, 0x0100, 25},
        {116, 30, 0x0100, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        device->clearRequests();
        Main()->DeviceType = c.type;
        Main()->ReadTimerTimer();
        EXPECT_EQ(CommandBlock.RequestCode, c.code);
        EXPECT_EQ(CommandBlock.ExpectedLength, 5 + 2 * c.count);
        ASSERT_TRUE(WaitForRequests(1));
        const sim::Request r = device->requests().at(0);
        EXPECT_EQ(r.function, 4);
        EXPECT_EQ(r.address, c.start);
        EXPECT_EQ(r.countOrValue, c.count);
    }
    for (int type : {108, 110, 113}) {
        device->clearRequests();
        Main()->DeviceType = type;
        Main()->ReadTimerTimer();
        Pump(150);
        EXPECT_TRUE(device->requests().empty()) << type;
    }
}

TEST_F(CyclicTest, RawValueVariantOfOldConductivityFirmware)
{
    ConnectSimulator();
    auto *speed17 = new QToolButton(Main());
    speed17->setObjectName("SpeedButton17");
    SetTag(speed17, 1);
    Main()->DeviceType = 101;
    for (auto [firmware, code, start, count] : {std::tuple{201, 18, 0x0125, 2}, std::tuple{202, 3, 0x0100, 18}}) {
        device->clearRequests();
        Main()->FirmwareVersion = firmware;
        Main()->ReadTimerTimer();
        EXPECT_EQ(CommandBlock.RequestCode, code);
        ASSERT_TRUE(WaitForRequests(1));
        EXPECT_EQ(device->requests().at(0).address, start);
        EXPECT_EQ(device->requests().at(0).countOrValue, count);
    }
}

TEST_F(CyclicTest, OneRequestPerTickUntilStopped)
{
    ConnectSimulator();
    Main()->DeviceType = 103;
    QElapsedTimer clock;
    clock.start();
    Main()->ReadTimer->start();
    std::vector<qint64> at;   // when each request was seen
    ASSERT_TRUE(WaitUntil([&] {
        while (at.size() < device->requests().size())
            at.push_back(clock.elapsed());
        return at.size() >= 2;
    }));
    SetTag(Main()->SpeedButton2, 1);
    Main()->StopCyclicReading();
    // One request per 1000 ms tick; a loaded machine delivers ticks late, never early.
    ASSERT_EQ(at.size(), 2u);
    EXPECT_GE(at[0], 995);
    EXPECT_LE(at[0], 1300);
    EXPECT_GE(at[1] - at[0], 950);
    EXPECT_LE(at[1] - at[0], 1300);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(Tag(Main()->SpeedButton2), 0);
    Pump(1100);   // longer than a tick
    EXPECT_EQ(device->requests().size(), 2u);
}

TEST_F(CyclicTest, ClosedPortShowsTheMessageEveryTick)
{
    Main()->DeviceType = 105;
    Main()->ReadTimerTimer();
    Main()->ReadTimerTimer();
    EXPECT_EQ(dialogs->messages(), QStringList({"COM Port not open !!!", "COM Port not open !!!"}));
}

TEST_F(CyclicTest, MonitorWindowsTitlesPointsAndClosing)
{
    Main()->DeviceType = 105;
    Main()->Button13Click();
    ASSERT_TRUE(Form2->isVisible());
    EXPECT_EQ(Form2->Title(), "Temperature [°C]");
    EXPECT_EQ(Form2->windowTitle(), "Real time chart");
    Form2->AddPoint(21.5);
    Form2->AddPoint(21.7);
    EXPECT_EQ(Form2->PointCount(), 2);

    Form2->close();
    EXPECT_EQ(Form2->PointCount(), 0);
    Form2->AddPoint(1.0);   // hidden windows take no points
    EXPECT_EQ(Form2->PointCount(), 0);
    Main()->Button13Click();
    EXPECT_EQ(Form2->Title(), "Temperature [°C]");
    EXPECT_EQ(Form2->PointCount(), 0);

    Main()->DeviceType = 109;
    Main()->Button14Click();
    EXPECT_EQ(Form3->Title(), "TSS [mg/l]");
    Main()->DeviceType = 114;
    Main()->Button13Click();   // no title for this window: it keeps the last one
    EXPECT_EQ(Form2->Title(), "Temperature [°C]");

    // The oxygen module names its unit from its own page.
    auto *unit = new QLabel("mg/l", Main());
    unit->setObjectName("Label74");
    Main()->DeviceType = 104;
    Main()->Button12Click();
    EXPECT_EQ(Form1->Title(), "O2 [mg/l]");
}

} // namespace

// Cyclic reading and the monitor windows.
#include "support/app_fixture.h"
#include "support/main_input.h"

#include "app/Monitor.h"
#include "app/Tags.h"
#include "app/core/transport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStyle>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

using CyclicTest = AppFixture;

// A tick's request, the answer length it waits for and the decoder its request
// code leads to must belong together, or the answer is dropped or decoded as
// another type's. Every type with a "Data" node reads; the others send nothing.
TEST_F(CyclicTest, EachTypesLiveAnswerReachesItsOwnDecoder)
{
    ConnectSimulator();
    int dispatchedLength = 0;
    Main()->DispatchObserver = [&](uint8_t, const uint8_t *, int length) { dispatchedLength = length; };
    std::vector<std::pair<int, int>> decoded;   // (type of the decoder's row, answer length)
    // Every type's decoder only records which type it was asked for.
    struct Recorder : Device {
        std::function<void(int)> seen;
        std::vector<DeviceTypeRow> Rows() const override { return {}; }
        bool Receive(int type, uint8_t, const RxFrame &) override
        {
            seen(type);
            return true;
        }
    } recorder;
    recorder.seen = [&](int type) { decoded.emplace_back(type, dispatchedLength); };
    for (DeviceTypeRow &row : Main()->DeviceTable.rows()) {
        row.device = &recorder;
        row.pending = false;
    }

    int reading = 0;
    for (const DeviceTypeRow &row : Main()->DeviceTable.rows()) {
        SCOPED_TRACE(row.code);
        device->clearRequests();
        decoded.clear();
        Main()->DeviceType = row.code;
        Main()->FirmwareVersion = 310;
        Main()->ReadTimerTimer();
        if (!row.dataRoot) {
            // The identification read goes out after anything the tick sent.
            Identify();
            ASSERT_TRUE(WaitForRequests(1));
            ASSERT_EQ(device->requests().size(), 1u);
            EXPECT_EQ(device->requests()[0].countOrValue, 7);
            continue;
        }
        ++reading;
        ASSERT_TRUE(WaitUntil([&] { return !decoded.empty(); }));
        const sim::Request r = device->requests().at(0);
        EXPECT_EQ(r.function, 4);
        EXPECT_GT(r.countOrValue, 0);
        EXPECT_EQ(decoded, (std::vector<std::pair<int, int>>{{row.code, 5 + 2 * r.countOrValue}}));
    }
    EXPECT_EQ(reading, 13);
}

TEST_F(CyclicTest, RawValueVariantOfOldConductivityFirmware)
{
    ConnectSimulator();
    // The production page shown and its read button pressed.
    Main()->ShowPage(Main()->Page("TabSheet29"));
    SetTag(Main()->findChild<QToolButton *>("SpeedButton17"), 1);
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
    QObject context;   // its end drops the connection
    std::vector<std::chrono::steady_clock::time_point> ticks;
    // Connected after the program's own handler: the tick's request has gone out.
    QObject::connect(Main()->ReadTimer, &QTimer::timeout, &context,
                     [&] { ticks.push_back(std::chrono::steady_clock::now()); });
    const auto started = std::chrono::steady_clock::now();
    Main()->ReadTimer->start();
    ASSERT_TRUE(WaitForRequests(2));
    SetTag(Main()->SpeedButton2, 1);
    Main()->StopCyclicReading();
    // One request per 1000 ms tick: the first tick against the start, both the
    // program's own; the pause between the requests as the device received
    // them. A loaded machine delivers ticks late, never early.
    ASSERT_GE(ticks.size(), 1u);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(ticks[0] - started).count(), 995);
    std::vector<std::chrono::steady_clock::time_point> at;
    for (const sim::Request &r : device->requests())
        at.push_back(r.received);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(at[1] - at[0]).count(), 1000 - kLateMs);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(Tag(Main()->SpeedButton2), 0);
    Pump(1100);   // longer than a tick
    EXPECT_EQ(device->requests().size(), 2u);
}

// Every read toggle of every page shows the style's play glyph while idle and
// its stop glyph while reading, whoever starts the reading, in every window the
// program makes (each test makes its own).
TEST_F(CyclicTest, ReadTogglesShowTheStylesGlyphOfTheReadingState)
{
    auto image = [](const QIcon &icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    const QImage play = image(QApplication::style()->standardIcon(QStyle::SP_MediaPlay));
    const QImage stop = image(QApplication::style()->standardIcon(QStyle::SP_MediaStop));
    ASSERT_NE(play, stop);
    std::vector<QToolButton *> toggles;
    for (QToolButton *b : Main()->findChildren<QToolButton *>())
        if (b->property("readCaptionBound").toBool())
            toggles.push_back(b);
    ASSERT_GE(toggles.size(), 10u);
    auto expectGlyph = [&](const QImage &glyph) {
        for (QToolButton *b : toggles) {
            SCOPED_TRACE(b->objectName().toStdString());
            EXPECT_EQ(image(b->icon()), glyph);
        }
    };
    expectGlyph(play);
    Main()->ReadTimer->start();
    expectGlyph(stop);
    Main()->StopCyclicReading();
    expectGlyph(play);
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
    // The data page of an identified device, as its tree node opens it.
    auto identified = [&](const char *profile) {
        const sim::Profile p = sim::profileByName(profile);
        ConnectSimulator(p);
        PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);   // a new search forgets the previous device
        PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);   // and stopping it leaves the port to us
        SentSoFar();   // a probe sent before the stop has been answered: no answer crosses the identification
        Identify();
        ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceNode != nullptr && Main()->DeviceType == p.deviceType; }));
        OpenDataPage(Main());
    };
    identified("ise");
    PressAsUser(Main()->Button13);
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
    PressAsUser(Main()->Button13);
    EXPECT_EQ(Form2->Title(), "Temperature [°C]");
    EXPECT_EQ(Form2->PointCount(), 0);

    identified("turbidity");
    PressAsUser(Main()->Button14);
    EXPECT_EQ(Form3->Title(), "TSS [mg/l]");
    // The crude-oil sensor has no temperature window: its button is hidden,
    // and the window keeps the last title.
    identified("rohoel");
    EXPECT_FALSE(Main()->Button13->isVisible());
    EXPECT_EQ(Form2->Title(), "Temperature [°C]");

    // The oxygen module names its unit from its own page.
    auto *unit = new QLabel("mg/l", Main());
    unit->setObjectName("Label74");
    identified("o2");
    PressAsUser(Main()->Button12);
    EXPECT_EQ(Form1->Title(), "O2 [mg/l]");
}

} // namespace

// Configuration reads that stall and start again, and the one reading state
// that every read toggle shows, against the simulator.
#include "e2e/test_plus_fixture.h"

#include "app/Main.h"
#include "app/core/transport.h"
#include "devices/conductivity/Main_lf.h"
#include "devices/turbidity_oil/Main_rohoel.h"
#include "devices/turbidity_oil/Main_turbidity.h"
#include "devices/turbidity_oil/core/plus_values.h"
#include "devices/turbidity_oil/core/turbidity_values.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

class ReadsTest : public PlusFixture {
protected:
    ReadsTest() : PlusFixture(0) {}

    // A device of the profile on the line, shown, not yet identified.
    void Attach(const std::string &profile, const std::map<int, uint16_t> &holding = {}, int firmware = 0)
    {
        ASSERT_TRUE(dir.isValid());
        Main()->StartDirectory = dir.path();
        sim::Profile p = sim::profileByName(profile);
        if (firmware)
            p.firmware = uint16_t(firmware);
        for (const auto &[reg, value] : holding)
            p.holding[reg] = value;
        ResetProductionRecords();
        ConnectSimulator(p);
        RecordTimes();
        Main()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    }

    // "Start" as the operator presses it; the search finds the device and the
    // question whether to read it is answered "yes".
    void PressStart()
    {
        // "Start" is on the serial page, which the root's first node opens.
        ClickNode(Main()->RootNode->child(0));
        ASSERT_TRUE(Main()->Button5->isVisible());
        ASSERT_EQ(Main()->Button5->text(), "Start");
        ClickAsUser(Main()->Button5);
    }

    // The configuration reads since the requests were last cleared (the search's probes left out).
    std::vector<std::pair<int, int>> ConfigReads() const { return Reads(); }

    // Function-4 reads: the cyclic reading of live values.
    size_t LiveReads() const
    {
        size_t n = 0;
        for (const sim::Request &r : device->requests())
            n += r.function == 4;
        return n;
    }

    static std::vector<std::pair<int, int>> PlusReads(PlusType type)
    {
        std::vector<std::pair<int, int>> out;
        for (int step = 1; PlusConfigReadOf(type, step); ++step)
            out.emplace_back(PlusConfigReadOf(type, step)->start, PlusConfigReadOf(type, step)->count);
        return out;
    }
    static std::vector<std::pair<int, int>> TurbidityReads()
    {
        std::vector<std::pair<int, int>> out;
        for (int step = 1; TurbidityConfigReadOf(step); ++step)
            out.emplace_back(TurbidityConfigReadOf(step)->start, TurbidityConfigReadOf(step)->count);
        return out;
    }

    bool ReadEnded()
    {
        return Main()->ConnectedRow() && Tag(Counter()) == 0 && Status() == "Configuration was read";
    }
};

using ReadList = std::vector<std::pair<int, int>>;

ReadList FirstSteps(const ReadList &all, int n)
{
    return ReadList(all.begin(), all.begin() + n);
}

QString NoAnswer(int step, int reg)
{
    return QString("No answer to configuration step %1 (register %2)").arg(step).arg(reg);
}

// A type-115 sensor that does not answer the second configuration request;
// "Start" again reads every step from the first, and its wiper configuration
// opens the Wiper page.
TEST_F(ReadsTest, OilSensorStalledAtStepTwoIsReadFromStepOneAfterStart)
{
    Attach("qjoil2", {{208, 1}});
    const auto expected = PlusReads(PlusType::Oil);
    ASSERT_EQ(expected.size(), 9u);
    device->dropAnswerToRead(211);
    PressStart();
    ASSERT_TRUE(WaitUntil([&] { return WasRead(*device, 211, 1); }));
    // The read waits on step 2: no "Configuration was read", and after 2 s the status names the step.
    ASSERT_TRUE(WaitUntil([&] { return Status() == NoAnswer(2, 211); }));
    EXPECT_EQ(Tag(Counter()), 2);
    EXPECT_EQ(ConfigReads(), FirstSteps(expected, 2));

    device->clearRequests();
    PressStart();
    ASSERT_TRUE(WaitUntil([&] { return ReadEnded(); }));
    EXPECT_EQ(ConfigReads(), expected);
    EXPECT_EQ(QjOil2Record.ConfigurationType, 1);
    OpenNode("Wiper");
    EXPECT_EQ(Current(), Wiper()->TabSheet63);
}

// A type-109 sensor that stalls at any of its steps is read in full by the next identification.
TEST_F(ReadsTest, TurbiditySensorStalledAtAnyStepIsReadByTheNextIdentification)
{
    Attach("turbidity");
    const auto expected = TurbidityReads();
    ASSERT_EQ(expected.size(), 3u);
    for (int stalled = 1; stalled <= int(expected.size()); ++stalled) {
        SCOPED_TRACE("stalled at step " + std::to_string(stalled));
        const int reg = expected[size_t(stalled - 1)].first;
        device->clearRequests();
        device->dropAnswerToRead(uint16_t(reg));
        PressStart();
        ASSERT_TRUE(WaitUntil([&] { return Status() == NoAnswer(stalled, reg); }));
        EXPECT_EQ(ConfigReads(), FirstSteps(expected, stalled));

        device->clearRequests();
        PressStart();
        ASSERT_TRUE(WaitUntil([&] { return ReadEnded(); }));
        EXPECT_EQ(ConfigReads(), expected);
    }
}

// The step is named once it has gone 2 s without an answer, counted from the
// time its request went out.
TEST_F(ReadsTest, StatusNamesAStepOnlyAfterTwoSecondsWithoutAnswer)
{
    Attach("turbidity2");
    const auto expected = PlusReads(PlusType::Turbidity);
    const auto [reg, count] = expected[4];
    device->dropAnswerToRead(uint16_t(reg));
    QObject context;   // its end drops the connections below
    Clock::time_point named{}, stepSent{};
    QObject::connect(Main()->statusBar(), &QStatusBar::messageChanged, &context, [&](const QString &text) {
        if (text == NoAnswer(5, reg))
            named = Clock::now();
    });
    // Connected after the program's own handler: the step's frame has just gone out.
    QObject::connect(Main()->CmdTimer, &QTimer::timeout, &context, [&, reg = reg] {
        if (stepSent == Clock::time_point{} && CommandBlock.FunctionCode == 3
            && ((CommandBlock.AddressHi << 8) | CommandBlock.AddressLo) == reg)
            stepSent = Clock::now();
    });
    PressStart();
    ASSERT_TRUE(WaitUntil([&] { return WasRead(*device, uint16_t(reg), uint16_t(count)); }));
    EXPECT_EQ(Status(), "Modbus Sensor with address 1 found");
    ASSERT_TRUE(WaitUntil([&] { return named != Clock::time_point{}; }));
    // Both times are the program's own: the step's send and the status.
    ASSERT_NE(stepSent, Clock::time_point{});
    EXPECT_GE(Ms(stepSent, named), 1900);
    // The line keeps its design: the step is not sent again.
    EXPECT_EQ(Status(), NoAnswer(5, reg));
    size_t sent = 0;
    for (const auto &read : SentSoFar())
        sent += read.function == 3 && read.address == reg;
    EXPECT_EQ(sent, 1u);
}

// ---------------------------------------------------------------- the one reading state

struct ToggleCase {
    const char *profile;
    int firmware;           // 0: the profile's
    const char *node;       // the page's tree node
    const char *button;     // its read toggle
    bool stopsOnShow;       // showing the page stops reading (production pages)
};

// Every page with a read toggle: "read", another page, back. The toggle shows
// what runs, and one press does what it shows.
TEST_F(ReadsTest, EveryReadToggleShowsTheOneReadingState)
{
    // The conductivity sensor's own production page (with its read button) is that of firmware below 3.00.
    const ToggleCase cases[] = {
        {"lf", 201, "Measuring", "SpeedButton1", false},       {"lf", 201, "Production", "SpeedButton17", true},
        {"qjoil", 0, "Measuring", "SpeedButton3", false},      {"qjoil", 0, "Production", "SpeedButton10", true},
        {"turbidity", 0, "Measuring", "SpeedButton9", false},  {"turbidity", 0, "Production", "SpeedButton16", true},
        {"rohoel", 0, "Measuring", "SpeedButton19", false},    {"rohoel", 0, "Production", "SpeedButton30", true},
        {"qjoil2", 0, "Measuring", "SpeedButton33", false},    {"qjoil2", 0, "Production", "SpeedButton34", false},
        {"turbidity2", 0, "Measuring", "SpeedButton35", false}, {"turbidity2", 0, "Production", "SpeedButton36", false},
        {"turbidity2", 0, "Data", "SpeedButton2", false},
    };
    std::string connected;
    for (const ToggleCase &c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.node + " " + c.button);
        if (connected != c.profile) {
            if (!connected.empty()) {
                TearDown();
                SetUp();
            }
            Attach(c.profile, {}, c.firmware);
            Identify();
            ASSERT_TRUE(WaitUntil([&] { return ReadEnded(); }));
            connected = c.profile;
        }
        auto open = [&] {
            if (QString(c.node) == "Data")
                ClickNode(Main()->DataNode->child(0));
            else
                OpenNode(c.node);
        };
        auto *toggle = Main()->findChild<QAbstractButton *>(c.button);
        ASSERT_NE(toggle, nullptr);
        // What the toggle shows: its caption for the production buttons, its state (and icon) for the others.
        auto showsReading = [&] {
            if (qobject_cast<QPushButton *>(toggle))
                return toggle->text().compare("stop", Qt::CaseInsensitive) == 0;
            return Tag(toggle) == 1;
        };
        auto polls = [&] {
            const size_t before = LiveReads();
            return WaitUntil([&] { return LiveReads() >= before + 2; });
        };

        open();
        ASSERT_FALSE(Main()->ReadTimer->isActive());
        ASSERT_TRUE(toggle->isVisible() && toggle->isEnabled());
        ClickAsUser(toggle);
        ASSERT_TRUE(Main()->ReadTimer->isActive());
        ASSERT_TRUE(polls());
        EXPECT_TRUE(showsReading());

        OpenNode("Info");
        open();
        EXPECT_EQ(Main()->ReadTimer->isActive(), !c.stopsOnShow);
        EXPECT_EQ(showsReading(), Main()->ReadTimer->isActive());
        EXPECT_EQ(Tag(Main()->SpeedButton2), Main()->ReadTimer->isActive() ? 1 : 0);
        if (c.stopsOnShow) {
            // Shows "read", and one press starts polling.
            ClickAsUser(toggle);
            EXPECT_TRUE(Main()->ReadTimer->isActive());
            EXPECT_TRUE(polls());
            EXPECT_TRUE(showsReading());
        }
        // One press stops what it shows running.
        ClickAsUser(toggle);
        EXPECT_FALSE(Main()->ReadTimer->isActive());
        EXPECT_FALSE(showsReading());
        EXPECT_EQ(Tag(Main()->SpeedButton2), 0);
    }
}

// A production value the page refuses sends nothing and leaves the reading running.
TEST_F(ReadsTest, RefusedProductionValueLeavesPollingRunning)
{
    ConnectPlus("turbidity2");
    TTurbidity2Pages *turb = Turb2();
    OpenNode("Production");
    ClickAsUser(turb->SpeedButton36);
    const size_t before = LiveReads();
    ASSERT_TRUE(WaitUntil([&] { return LiveReads() >= before + 1; }));

    Type(turb->Edit270, "151");
    const size_t writes = Writes().size();
    ClickAsUser(turb->Button336);
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    EXPECT_EQ(turb->SpeedButton36->text(), "stop");
    const size_t after = LiveReads();
    EXPECT_TRUE(WaitUntil([&] { return LiveReads() >= after + 2; }));
    EXPECT_EQ(Writes().size(), writes);

    // An accepted value stops the reading, is written and read back.
    Type(turb->Edit270, "150");
    ClearRequests();
    ClickAsUser(turb->Button336);
    ASSERT_TRUE(WaitForRead(1));
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0].address, 210);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(turb->SpeedButton36->text(), "read");
}

// 116: a wiper choice marked before a production re-read keeps its mark and is
// written by the Wiper page's "write changes".
TEST_F(ReadsTest, TurbidityWiperMarkSurvivesAProductionReread)
{
    ConnectPlus("turbidity2", {{208, 2}, {218, 0}});
    TWiperPage *wiper = Wiper();
    OpenNode("Wiper");
    ASSERT_EQ(Current(), wiper->TabSheet63);
    Choose(wiper->ComboBox25, 4);
    ASSERT_EQ(wiper->ComboBox25->currentText(), "5");
    ASSERT_EQ(Tag(wiper->Panel92), 1);

    OpenNode("Production");
    ClearRequests();
    ClickAsUser(Turb2()->Button332);
    ASSERT_TRUE(WaitForRead(1));
    EXPECT_EQ(Reads(), PlusReads(PlusType::Turbidity));
    EXPECT_EQ(wiper->ComboBox25->currentText(), "5");
    EXPECT_EQ(Tag(wiper->Panel92), 1);
    EXPECT_TRUE(Red(wiper->Panel92));

    OpenNode("Wiper");
    ClearRequests();
    ClickAsUser(wiper->Button346);
    ASSERT_TRUE(WaitUntil([&] { return !Writes().empty(); }));
    EXPECT_EQ(Writes()[0].address, 218);
    EXPECT_EQ(Writes()[0].countOrValue, 5);
}

} // namespace

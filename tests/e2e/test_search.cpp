// Search, identification, the device tree and the slave address, against a simulated device.
#include "support/app_fixture.h"
#include "support/main_input.h"

#include "app/Tags.h"
#include "app/core/transport.h"
#include "platform/seriallink.h"
#include "platform/ymodem.h"
#include "protocols/TestProtokoll.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

class SearchTest : public AppFixture {
protected:
    // This lists a node's children by their column-0 text. A null node gives an empty list, so a
    // missing node fails the comparison instead of crashing.
    QStringList children(QTreeWidgetItem *node)
    {
        QStringList out;
        for (int i = 0; node && i < node->childCount(); ++i)
            out << node->child(i)->text(0);
        return out;
    }
    // This returns the page now shown in PageControl1.
    QWidget *current() { return Main()->PageControl1->currentWidget(); }
};

TEST_F(SearchTest, StartFindsTheDeviceAtAddressFiveAndReadsItsIdentification)
{
    sim::Profile p = sim::profileByName("lf");
    // The simulator answers only at address 5, so the search must probe 1 to 4 without a hit
    // first.
    p.slaveId = 5;
    ConnectSimulator(p);
    QSignalSpy status(Main()->statusBar(), &QStatusBar::messageChanged);
    // The button is enabled here so the test can see the search disable it.
    TestProtokoll->Button5->setEnabled(true);

    // The caption flips to "Stop" at once. The probing itself runs on IDSearchTimer ticks.
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
    EXPECT_EQ(Main()->Button5->text(), "Stop");
    EXPECT_FALSE(TestProtokoll->Button5->isEnabled());
    // Edit1 fills only after the question has been answered and the identification read.
    ASSERT_TRUE(WaitUntil([&] { return !Main()->Edit1->text().isEmpty(); }));

    EXPECT_EQ(CurrentSlaveId, 5);
    EXPECT_EQ(Main()->Button5->text(), "Start");
    EXPECT_FALSE(Main()->IDSearchTimer->isActive());
    bool named = false;
    // The spy keeps every status text, so the message counts wherever it appears in the sequence,
    // not only as the last one.
    for (const QList<QVariant> &args : status)
        named |= args.at(0).toString() == "Modbus Sensor with address 5 found";
    EXPECT_TRUE(named);
    ASSERT_EQ(dialogs->count("question"), 1);
    for (const ScriptedDialogs::Entry &e : dialogs->asked) {
        if (e.kind == "question") {
            EXPECT_EQ(e.text, "Modbus Sensor found,  Read Konfiguration?");
        }
    }

    EXPECT_EQ(Main()->DeviceType, 101);
    EXPECT_EQ(Main()->Edit1->text(), "Conductivity");
    EXPECT_EQ(Main()->Edit2->text(), "3.10");
    EXPECT_EQ(Main()->Edit3->text(), "123");
    EXPECT_EQ(Main()->Edit4->text(), "5");
    EXPECT_EQ(Main()->Edit5->text(), "9600");
    EXPECT_EQ(Main()->Edit6->text(), "5.3.2021");
    EXPECT_EQ(current(), Main()->TabSheet2);
    ASSERT_NE(Main()->DeviceNode, nullptr);
    EXPECT_EQ(Main()->DeviceNode->text(0), "Conductivity");
    // The usual children, then our own "Calibration" (the fitting page) and "Production".
    EXPECT_EQ(children(Main()->DeviceNode),
              QStringList({"Info", "Parameter", "Measuring", "Calibration", "Production"}));
    ASSERT_NE(Main()->DataNode, nullptr);
    EXPECT_EQ(children(Main()->DataNode), QStringList({"Data"}));
    // The Configuration menu appears for this type once it has been identified.
    EXPECT_TRUE(Main()->Configuration1->menuAction()->isVisible());

    // The probes went to 1..5 in turn and then the identification to 5.
    std::vector<uint8_t> probed;
    // A probe is a request to register 2 for one value. Collecting the slave ids of these requests
    // shows the probe order.
    for (const sim::Request &r : device->requests())
        if (r.address == 2 && r.countOrValue == 1)
            probed.push_back(r.slave);
    EXPECT_EQ(probed, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(SearchTest, CancelAtTheQuestionKnowsTheDeviceByAddressOnly)
{
    sim::Profile p = sim::profileByName("ph");
    p.slaveId = 2;
    ConnectSimulator(p);
    // Declining the question keeps the found address but builds no device node and fills no
    // identification fields.
    dialogs->questionAnswers.push_back(false);
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
    ASSERT_TRUE(WaitUntil([&] { return dialogs->count("question") == 1; }));
    // Pump gives any late request 400 ms before the checks that nothing was filled.
    Pump(400);
    EXPECT_EQ(CurrentSlaveId, 2);
    EXPECT_EQ(Main()->DeviceNode, nullptr);
    EXPECT_TRUE(Main()->Edit1->text().isEmpty());
}

TEST_F(SearchTest, IdentificationOfEveryTypeBuildsItsNodes)
{
    // Each case gives the simulator's firmware, serial and baud code, and the texts, tree
    // children, Data Processing root and Configuration menu expected for them.
    struct Case {
        const char *profile;
        uint16_t firmware, serial;
        uint8_t baudCode;
        const char *name, *firmwareText, *serialText, *baudText;
        QStringList nodes;
        bool dataRoot, configMenu;
    };
    const QStringList ipm = {"Info", "Parameter", "Measuring"};
    const QStringList ipcm = {"Info", "Parameter", "Calibration", "Measuring"};
    // Built modules reach the shared production page after their usual children.
    const QStringList ipcmp = ipcm + QStringList{"Production"};
    // Worked values: firmware 310 shows "3.10", 99 shows "0.99" and 1050 shows "10.50". Baud codes
    // 0 to 3 show 9600, 19200, 57600 and "unknown". The turbidity serial 123 shows as "70123", and
    // firmware 225 of the current-out module adds "(Variant 2)".
    const Case cases[] = {
        {"lf", 310, 123, 0, "Conductivity", "3.10", "123", "9600", ipm + QStringList{"Calibration", "Production"}, true, true},
        {"qjoil", 99, 7, 1, "Quenor Oil in water", "0.99", "7", "19200", ipcmp, true, true},
        {"ph", 1050, 1, 2, "Ostrel pH", "10.50", "1", "57600", ipcmp, true, true},
        {"o2", 310, 2, 3, "Ostrel O2", "3.10", "2", "unknown", ipcmp, true, true},
        {"ise", 310, 3, 0, "Ostrel ISE", "3.10", "3", "9600", ipcmp, true, true},
        {"redox", 310, 4, 0, "Ostrel Redox", "3.10", "4", "9600", ipcmp, true, true},
        {"voltage", 310, 5, 0, "Ostrel Voltage In", "3.10", "5", "9600", ipcmp, true, true},
        {"mbcan", 310, 6, 0, "Ostrel Modbus-CAN", "3.10", "6", "9600", {"Info", "Parameter", "Production"}, false,
         false},
        // The turbidity sensor's Calibration node follows its usual children.
        {"turbidity", 310, 123, 0, "Quenor Turbidity", "3.10", "70123", "9600",
         ipm + QStringList{"Calibration", "Production"}, true, true},
        {"stromout", 225, 8, 0, "Ostrel Current Out", "2.25 (Variant 2)", "8", "9600",
         {"Info", "Parameter", "Calibration", "Production"}, false, true},
        {"strom", 310, 9, 0, "Ostrel Current In", "3.10", "9", "9600", ipcmp, true, true},
        {"puls", 310, 10, 0, "Ostrel Pulse Input", "3.10", "10", "9600", ipm + QStringList{"Production"}, true, true},
        {"relais", 310, 11, 0, "Ostrel Relay", "3.10", "11", "9600", {"Info", "Parameter", "Production"}, false,
         false},
        {"rohoel", 310, 12, 0, "Quenor Crude oil", "3.10", "12", "9600", ipcmp, true, true},
        {"qjoil2", 310, 13, 0, "Quenor+ Oil in water", "3.10", "13", "9600",
         {"Info", "Parameter", "Calibration", "Measuring", "Wiper", "Production"}, true, true},
        // Its calibration page follows the usual children, before "Production".
        {"turbidity2", 310, 123, 0, "Quenor+ Turbidity", "3.10", "70123", "9600",
         {"Info", "Parameter", "Measuring", "Wiper", "Calibration", "Production"}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        sim::Profile p = sim::profileByName(c.profile);
        p.firmware = c.firmware;
        p.serial = c.serial;
        p.baudCode = c.baudCode;
        ConnectSimulator(p);
        PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);   // a new search forgets the previous device
        PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);   // and stopping it at once leaves the port to us
        SentSoFar();   // a probe sent before the stop has been answered: no answer crosses the identification
        // The menu and Edit1 are reset, so each case proves that its own identification sets them.
        Main()->Configuration1->menuAction()->setVisible(false);
        Main()->Edit1->clear();
        Identify();
        ASSERT_TRUE(WaitUntil([&] { return !Main()->Edit1->text().isEmpty(); }));
        EXPECT_EQ(Main()->DeviceType, int(p.deviceType));
        EXPECT_EQ(Main()->Edit1->text(), c.name);
        EXPECT_EQ(Main()->Edit2->text(), c.firmwareText);
        EXPECT_EQ(Main()->Edit3->text(), c.serialText);
        EXPECT_EQ(Main()->Edit5->text(), c.baudText);
        ASSERT_NE(Main()->DeviceNode, nullptr);
        EXPECT_EQ(Main()->DeviceNode->text(0), c.name);
        EXPECT_EQ(children(Main()->DeviceNode), c.nodes);
        EXPECT_EQ(Main()->DataNode != nullptr, c.dataRoot);
        EXPECT_EQ(Main()->Configuration1->menuAction()->isVisible(), c.configMenu);
        // A type without a configuration read of its own leaves no answer pending.
        if (Main()->DeviceTable.find(p.deviceType)->pending) {
            EXPECT_EQ(CommandBlock.RequestCode, RequestNone);
        }
        // Roots: "Serial Communication", the device and, where it has one, "Data Processing".
        EXPECT_EQ(Main()->TreeView1->topLevelItemCount(), c.dataRoot ? 3 : 2);
    }
}

// The probe's answer is held in the device until the identification has gone
// out behind it: it reaches the program after the identification's flush.
TEST_F(SearchTest, ProbeAnsweredAfterTheStopDoesNotSpoilTheIdentification)
{
    const sim::Profile p = sim::profileByName("qjoil2");
    ConnectSimulator(p);
    // Answers are withheld, so the probe to address 1 is still unanswered when Stop and the
    // identification follow it.
    device->holdAnswers(true);
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);   // "Start"
    // The first probe must be out before Stop, or there would be no answer to hold back.
    ASSERT_TRUE(WaitForRequests(1));
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);   // "Stop"
    ASSERT_EQ(Main()->Button5->text(), "Start");
    Identify();
    device->holdAnswers(false);

    ASSERT_TRUE(WaitUntil([&] { return !Main()->Edit1->text().isEmpty(); }));
    EXPECT_EQ(Main()->Edit1->text(), "Quenor+ Oil in water");
    EXPECT_EQ(Main()->DeviceType, int(p.deviceType));
    EXPECT_EQ(Main()->Edit4->text(), "1");
    ASSERT_NE(Main()->DeviceNode, nullptr);
    // The probe's answer came after the identification replaced it: no hit.
    EXPECT_EQ(dialogs->count("question"), 0);
    const std::vector<sim::Request> sent = device->requests();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].slave, 1);
    EXPECT_EQ(sent[0].address, 2);
    // Both the probe and the identification were answered. What matters is that the late probe
    // answer raised no question.
    EXPECT_TRUE(sent[0].answered);
    // The identification is a function-3 read of 7 registers from register 0.
    const auto identification = std::find_if(sent.begin(), sent.end(), [](const sim::Request &r) {
        return r.function == 3 && r.address == 0 && r.countOrValue == 7;
    });
    ASSERT_NE(identification, sent.end());
    EXPECT_TRUE(identification->answered);
}

TEST_F(SearchTest, UnknownTypeGetsNoNodes)
{
    sim::Profile p = sim::profileByName("generic");
    p.deviceType = 42;
    ConnectSimulator(p);
    Identify();
    // The type is still stored, since DeviceType reaches 42, even though no node is built for it.
    ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceType == 42; }));
    EXPECT_EQ(Main()->DeviceNode, nullptr);
    EXPECT_EQ(CommandBlock.RequestCode, RequestNone);
    EXPECT_FALSE(Main()->Configuration1->menuAction()->isVisible());
}

TEST_F(SearchTest, SearchTimingAndStop)
{
    sim::Profile p = sim::profileByName("generic");
    // The device sits at address 200, so it stays silent during the stretch this test watches and
    // the search keeps probing.
    p.slaveId = 200;
    ConnectSimulator(p);
    // The tick that probes an address shows it in the progress bar, then sends.
    QObject context;   // its end drops the connection
    // A zero time point means "not yet seen". Only the first time the bar shows 12 is kept.
    std::chrono::steady_clock::time_point tick12{};
    QObject::connect(Main()->ProgressBar1, &QProgressBar::valueChanged, &context, [&](int value) {
        if (value == 12 && tick12 == std::chrono::steady_clock::time_point{})
            tick12 = std::chrono::steady_clock::now();
    });
    // The start time is taken before the press, so the interval covers the whole lead-in.
    const auto started = std::chrono::steady_clock::now();
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
    ASSERT_TRUE(WaitUntil([&] {
        for (const sim::Request &r : device->requests())
            if (r.slave == 12)
                return true;
        return false;
    }));
    // Worked timing: 9 × 500 ms = 4500 ms, plus 3 × 250 ms for addresses 10 to 12, gives 5250 ms.
    // The 5150 bound allows 100 ms below that.
    ASSERT_NE(tick12, std::chrono::steady_clock::time_point{});
    // 9 probes at 500 ms, then 250 ms: the probe to 12 leaves 5250 ms after
    // "Start", both times the program's own. A loaded machine delivers ticks
    // late, never early.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(tick12 - started).count(), 5150);

    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);   // "Stop"
    EXPECT_EQ(Main()->Button5->text(), "Start");
    EXPECT_FALSE(Main()->IDSearchTimer->isActive());
    // Stop resets the timer's tag, which holds the search address, to 0. That is why the next
    // Start begins at 1.
    EXPECT_EQ(Tag(Main()->IDSearchTimer), 0);
    const size_t sent = device->requests().size();
    // 600 ms spans more than one 500 ms tick, so a timer still running would have sent another
    // probe.
    Pump(600);
    EXPECT_EQ(device->requests().size(), sent);

    // The next "Start" begins at address 1 again.
    device->clearRequests();
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
    ASSERT_TRUE(WaitForRequests(1));
    EXPECT_EQ(device->requests().at(0).slave, 1);
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
}

TEST_F(SearchTest, NoDeviceUpTo230SaysSo)
{
    sim::Profile p = sim::profileByName("generic");
    p.slaveId = 231;
    ConnectSimulator(p);
    // Start near the end of the range: the rule is the same for every address.
    Main()->Button5->setText("Stop");
    SetTag(Main()->IDSearchTimer, 227);
    Main()->IdSearchStopped = 0;
    Main()->IDSearchTimer->start();
    ASSERT_TRUE(WaitUntil([&] { return !dialogs->messages().isEmpty(); }));
    EXPECT_EQ(dialogs->messages(), QStringList({"No Modbus Sensor was found !!!"}));
    // The message comes in the tick that sends the probe to 230, right after it.
    ASSERT_TRUE(WaitUntil([&] { return !device->requests().empty() && device->requests().back().slave == 230; }));
    EXPECT_FALSE(Main()->IDSearchTimer->isActive());
    // The search ends as Stop would leave it: caption back to "Start", timer stopped, tag 0.
    EXPECT_EQ(Main()->Button5->text(), "Start");
    EXPECT_EQ(Tag(Main()->IDSearchTimer), 0);
}

TEST_F(SearchTest, StartWithThePortClosedAsksForAPortThenSearches)
{
    // The simulator is started but not connected, so the port is closed when Start is pressed.
    device = std::make_unique<sim::Simulator>(sim::profileByName("generic"));
    ASSERT_TRUE(device->start());
    // The scripted port dialog answers with the simulator's end of the link.
    dialogs->portAnswers.push_back(QString::fromStdString(device->slavePath()));
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
    EXPECT_TRUE(Main()->ApdComPort1->isOpen());
    EXPECT_EQ(Main()->Button5->text(), "Stop");
    ASSERT_TRUE(WaitUntil([&] { return !Main()->Edit1->text().isEmpty(); }));
    EXPECT_EQ(Main()->Edit1->text(), "Conductivity");
}

TEST_F(SearchTest, ClickingStartAndStopTogglesOnceEachTime)
{
    sim::Profile p = sim::profileByName("generic");
    p.slaveId = 200;
    // Address 200 keeps the search from finishing while the clicks are made.
    device = std::make_unique<sim::Simulator>(p);
    ASSERT_TRUE(device->start());
    dialogs->portAnswers.push_back(QString::fromStdString(device->slavePath()));
    Main()->show();
    // These are real mouse clicks on the shown window, and each one toggles exactly once.
    QTest::mouseClick(Main()->Button5, Qt::LeftButton);
    EXPECT_EQ(Main()->Button5->text(), "Stop");
    EXPECT_TRUE(Main()->IDSearchTimer->isActive());
    QTest::mouseClick(Main()->Button5, Qt::LeftButton);
    EXPECT_EQ(Main()->Button5->text(), "Start");
    EXPECT_FALSE(Main()->IDSearchTimer->isActive());
    QTest::mouseClick(Main()->Button5, Qt::LeftButton);
    EXPECT_EQ(Main()->Button5->text(), "Stop");
    // The port opened on the first click stays open, so the port dialog is asked only once.
    EXPECT_EQ(dialogs->count("port"), 1);
}

TEST_F(SearchTest, ChangingTheSlaveAddress)
{
    ConnectSimulator(sim::profileByName("ph"));
    // 0 and 231 fall outside 1 to 230, and "abc" is not a number. Each gets one "Input Error!".
    for (const char *bad : {"0", "231", "abc"}) {
        dialogs->inputAnswers.push_back(QString(bad));
        PressOnPage(Main(), Main()->TabSheet1, Main()->Button2);
    }
    EXPECT_EQ(dialogs->messages(), QStringList({"Input Error!", "Input Error!", "Input Error!"}));
    dialogs->inputAnswers.push_back(QString("1"));   // the current address: nothing to do
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button2);

    // The change goes to the old address 1 as a function-6 write of 7 to register 3.
    dialogs->inputAnswers.push_back(QString("7"));
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button2);
    // The device has moved, so its log holds the change, and nothing before it.
    ASSERT_TRUE(WaitUntil([&] { return device->slaveId() == 7; }));
    // Only one request is logged, since the rejected inputs and the unchanged address sent
    // nothing.
    ASSERT_EQ(device->requests().size(), 1u);
    const sim::Request change = device->requests().at(0);
    EXPECT_EQ(change.slave, 1);
    EXPECT_EQ(change.function, 6);
    EXPECT_EQ(change.address, 3);
    EXPECT_EQ(change.countOrValue, 7);
    EXPECT_EQ(CurrentSlaveId, 7);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Modbus ID changed to 7");

    // The identification now goes to the device at address 7.
    Identify();
    ASSERT_TRUE(WaitUntil([&] { return Main()->Edit4->text() == "7"; }));
    EXPECT_EQ(device->requests().back().slave, 7);

    // Button4 sends a function-6 write of 1 to register 3 at slave 0. After it, the program's
    // address and CommandBlock.SlaveId are back at 1.
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button4);
    ASSERT_TRUE(WaitUntil([&] { return device->slaveId() == 1; }));
    const sim::Request reset = device->requests().back();
    EXPECT_EQ(reset.slave, 0);
    EXPECT_EQ(reset.function, 6);
    EXPECT_EQ(reset.address, 3);
    EXPECT_EQ(reset.countOrValue, 1);
    EXPECT_EQ(CurrentSlaveId, 1);
    EXPECT_EQ(CommandBlock.SlaveId, 1);
    EXPECT_EQ(Main()->Edit4->text(), "1");
}

TEST_F(SearchTest, TreeClicksOpenPagesOnlyOnLabelsAndNotDuringATransfer)
{
    ConnectSimulator(sim::profileByName("turbidity"));
    Identify();
    ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceNode != nullptr; }));
    Main()->show();
    ASSERT_TRUE(WaitUntil([&] { return Main()->isVisible(); }));

    QTreeWidgetItem *data = Main()->DataNode->child(0);
    // Clicks land 3 px inside the item's rectangle, on its label text.
    const QRect label = Main()->TreeView1->visualItemRect(data);
    Main()->TreeView1MouseDown(Qt::LeftButton, label.topLeft() + QPoint(3, 3));
    EXPECT_EQ(current(), Main()->TabSheet5);
    // The data page buttons of the turbidity sensor: temperature only below firmware 300.
    EXPECT_EQ(Main()->Button12->text(), "Turbidity");
    EXPECT_FALSE(Main()->Button13->isVisibleTo(Main()->TabSheet5));
    EXPECT_EQ(Main()->Button14->text(), "TSS");

    QTreeWidgetItem *modbus = Main()->RootNode->child(0);
    const QRect m = Main()->TreeView1->visualItemRect(modbus);
    Main()->TreeView1MouseDown(Qt::LeftButton, QPoint(m.left() + 300, m.center().y()));   // right of the label
    EXPECT_EQ(current(), Main()->TabSheet5);
    // Tag 1 on ApdProtocol1 stands for a transfer in progress. While it is set, a click on a label
    // changes no page.
    SetTag(Main()->ApdProtocol1, 1);
    Main()->TreeView1MouseDown(Qt::LeftButton, m.topLeft() + QPoint(3, 3));
    EXPECT_EQ(current(), Main()->TabSheet5);
    SetTag(Main()->ApdProtocol1, 0);
    // With the tag cleared, the right button on the Modbus node's label opens TabSheet1.
    Main()->TreeView1MouseDown(Qt::RightButton, m.topLeft() + QPoint(3, 3));
    EXPECT_EQ(current(), Main()->TabSheet1);

    // The info child opens the info page; the selected node is red.
    QTreeWidgetItem *info = Main()->DeviceNode->child(0);
    Main()->TreeNodeClicked(info);
    EXPECT_EQ(current(), Main()->TabSheet2);
    // The clicked node turns red and the node clicked before it does not.
    EXPECT_EQ(info->foreground(0).color(), QColor(Qt::red));
    EXPECT_NE(modbus->foreground(0).color(), QColor(Qt::red));
}

TEST_F(SearchTest, KeyboardCannotSwitchTheHiddenPages)
{
    Main()->show();
    ASSERT_TRUE(WaitUntil([&] { return Main()->isVisible(); }));
    // Each key press goes first to the focused button, then to the tab widget itself, so both
    // paths are tried.
    Main()->Button5->setFocus();
    using Press = std::pair<Qt::Key, Qt::KeyboardModifiers>;
    for (auto [key, mods] : {Press{Qt::Key_Tab, Qt::ControlModifier},
                             Press{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
                             Press{Qt::Key_PageDown, Qt::ControlModifier}}) {
        QTest::keyClick(Main()->Button5, key, mods);
        QTest::keyClick(Main()->PageControl1, key, mods);
        // None of Ctrl+Tab, Ctrl+Shift+Backtab or Ctrl+PageDown moves off TabSheet1.
        EXPECT_EQ(current(), Main()->TabSheet1);
    }
}

TEST_F(SearchTest, StartTwiceRemovesNothingTheSecondTime)
{
    // The relay type has no Data Processing root, so once Start removes the device only one root
    // remains.
    ConnectSimulator(sim::profileByName("relais"));
    Identify();
    ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceNode != nullptr; }));
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
    EXPECT_EQ(Main()->DeviceNode, nullptr);
    EXPECT_EQ(Main()->TreeView1->topLevelItemCount(), 1);
    // Stop, then Start again: nothing more is removed and one root is still there.
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
    EXPECT_EQ(Main()->TreeView1->topLevelItemCount(), 1);
    // The last press stops the search, so no timer keeps probing after the test.
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
}

} // namespace

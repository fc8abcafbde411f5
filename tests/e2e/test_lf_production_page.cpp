// The production page "Fert_Lf": resistor switch, assignment reset, the
// coefficient write, its read button and the hand-over to the protocol
// window and the database, against the simulated sensor.
#include "e2e/test_lf_production_fixture.h"

#include "app/PageFamilies.h"
#include "devices/conductivity/ProtocolLink_lf.h"

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

namespace {

// Each test runs against a fresh simulated sensor from the fixture; tests that loop over cases
// call TearDown and SetUp between them, so each case starts from a new identification.
class LfProductionPageTest : public LfProductionFixture {};

TEST_F(LfProductionPageTest, SetSendsTheTickedResistorsAndResetTheAssignment)
{
    Start(310, {}, "TabSheet29");
    TLfPages *lf = Lf();
    // The timer is started by hand so the test can show that pressing "Set" stops the live reading
    // before it switches resistors.
    Main()->ReadTimer->start();
    ClickAsUser(lf->Button126);
    ASSERT_TRUE(device->waitForRequests(1, kWaitMs));
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    sim::Request r = device->requests().at(0);
    // With no box ticked, the frame is ID 1, function 0x60 and register 0x00F5 (245) carrying
    // 0x9200, which is the switch value with every resistor off.
    EXPECT_EQ(std::vector<uint8_t>(r.raw.begin(), r.raw.begin() + 6),
              (std::vector<uint8_t>{1, 0x60, 0x00, 0xF5, 0x92, 0x00}));
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Change resistor value");

    // These two boxes add 0x01 and 0x80 to 0x9200, giving 0x9281, which is the one switch frame
    // expected next.
    ClickAsUser(lf->CheckBox3);
    ClickAsUser(lf->CheckBox10);
    device->clearRequests();
    ClickAsUser(lf->Button126);
    ASSERT_TRUE(device->waitForRequests(1, kWaitMs));
    EXPECT_EQ(ResistorSwitches(), std::vector<int>{0x9281});
    EXPECT_TRUE(lf->CheckBox3->isChecked());   // the switch changes no box

    // The registers from 224 are preset to values other than {1, 2, 3}, so the block write must
    // overwrite all three of them.
    device->setHolding(224, 6);
    device->setHolding(225, 0);
    device->setHolding(226, 0);
    device->clearRequests();
    ClickAsUser(lf->Button125);
    ASSERT_TRUE(device->waitForRequests(1, kWaitMs));
    r = device->requests().at(0);
    EXPECT_EQ(r.function, 16);
    EXPECT_EQ(r.address, 224);
    EXPECT_EQ(r.values, (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Write RESET values");
}

// The serial and date "write" buttons are the shared operations of every
// production page: the serial of `Edit102` goes where identification reads it.
TEST_F(LfProductionPageTest, SerialAndDateWritesReachTheIdentificationRegisters)
{
    Start(310, {}, "TabSheet29");
    TLfPages *lf = Lf();
    lf->Edit102->setText("512");
    device->clearRequests();
    ClickAsUser(lf->Button120);
    // The wait ends when the main window's serial field shows the new value, which happens only
    // after the write has gone out.
    ASSERT_TRUE(WaitUntil([&] { return Main()->Edit3->text() == "512"; }, 3000));
    ASSERT_FALSE(device->requests().empty());
    EXPECT_EQ(device->requests().at(0).function, 6);
    EXPECT_EQ(device->requests().at(0).address, 2);
    EXPECT_EQ(device->holding(2), 512);

    // The year register is cleared first so the wait below ends only once the date write has
    // reached the sensor.
    device->setHolding(6, 0);
    ClickAsUser(lf->Button121);
    ASSERT_TRUE(WaitUntil([&] { return device->holding(6) != 0; }, 3000));
    EXPECT_EQ(device->holding(6), QDate::currentDate().year());
}

TEST_F(LfProductionPageTest, WriteOfTheCoefficientSet)
{
    // `answer` is the reply to the confirmation question; `messages` is the number of message
    // boxes expected; a null `status` means the status line is not checked.
    struct Case {
        const char *name;
        int firmware;
        int range;
        const char *a2;
        bool answer;
        std::vector<int> registers;
        const char *status;
        int messages;
    };
    // The block moves with the range: it starts at 36 for range 0 and at 68 for range 2, as four
    // floats two registers apart; "0,5" shows that a decimal comma is accepted.
    const Case cases[] = {
        {"range 2 from firmware 3.00", 310, 2, "0,5", true, {68, 70, 72, 74}, "Start writing... please wait", 0},
        {"range 0", 300, 0, "0.5", true, {36, 38, 40, 42}, "Start writing... please wait", 0},
        {"below firmware 3.00 nothing", 250, 1, "0.5", true, {},
         "Firmware below 3.00: nothing written, use the single write buttons.", 0},
        {"a text that is no number stops before any write", 310, 3, "half", true, {}, nullptr, 1},
        {"Cancel", 310, 3, "0.5", false, {}, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.firmware, {{208, uint16_t(c.range)}}, "TabSheet29");
        TLfPages *lf = Lf();
        for (QLineEdit *e : {lf->Edit113, lf->Edit114, lf->Edit115, lf->Edit116})
            e->clear();
        QTest::keyClicks(lf->Edit113, "1.5");
        QTest::keyClicks(lf->Edit114, "2,25");
        QTest::keyClicks(lf->Edit115, c.a2);
        QTest::keyClicks(lf->Edit116, "-1E-3");
        // Every case asks the question exactly once, including firmware 2.50 and the text that is
        // no number.
        dialogs->questionAnswers.push_back(c.answer);
        ClickAsUser(lf->Button140);
        if (c.status) {
            EXPECT_EQ(Main()->statusBar()->currentMessage(), c.status);
        }
        // The negative cases wait a fixed 300 ms, because there is no request to wait for.
        if (c.registers.empty())
            Pump(300);   // time for a write that must not come
        else
            ASSERT_TRUE(WaitUntil([&] { return BlockWriteAddresses().size() >= c.registers.size(); }));
        SentSoFar();
        EXPECT_EQ(BlockWriteAddresses(), c.registers);
        if (!c.registers.empty()) {
            // Each coefficient takes two registers, so base, base+2, base+4 and base+6 hold the
            // four edited values in order.
            const int base = c.registers.front();
            EXPECT_FLOAT_EQ(device->holdingFloat(base), 1.5f);
            EXPECT_FLOAT_EQ(device->holdingFloat(base + 2), 2.25f);
            EXPECT_FLOAT_EQ(device->holdingFloat(base + 4), 0.5f);
            EXPECT_FLOAT_EQ(device->holdingFloat(base + 6), -1e-3f);
            // The write-changes run has no coefficient step from firmware 3.00 and ends.
            EXPECT_TRUE(WaitUntil([&] { return !Main()->KonfigTimer->isActive(); }, 3000));
            EXPECT_TRUE(SingleWrites(20).empty());
        }
        EXPECT_EQ(dialogs->messages().size(), c.messages);
        EXPECT_EQ(dialogs->count("question"), 1);
        // The cases share one TEST_F, so the fixture is rebuilt by hand to give each case a fresh
        // sensor and a cleared dialog script.
        TearDown();
        SetUp();
    }
}

TEST_F(LfProductionPageTest, ReadButtonAndLeavingThePage)
{
    Start(310, {}, "TabSheet29");
    TLfPages *lf = Lf();
    // The field is cleared so the wait below can succeed only through a value read from the
    // simulator.
    lf->Edit120->clear();
    ClickAsUser(lf->SpeedButton17);
    EXPECT_EQ(lf->SpeedButton17->text(), "Stop");
    EXPECT_EQ(Tag(lf->SpeedButton1), 1);
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    ASSERT_TRUE(WaitUntil([&] { return lf->Edit120->text() == "23456"; }, 3000));

    ClickAsUser(lf->SpeedButton17);
    EXPECT_EQ(lf->SpeedButton17->text(), "read");
    EXPECT_EQ(Tag(lf->SpeedButton1), 0);
    EXPECT_FALSE(Main()->ReadTimer->isActive());

    // Reading is restarted before leaving, so the page change is what must stop it and reset all
    // three tags.
    ClickAsUser(lf->SpeedButton17);
    lf->Button248->hide();   // as the wizard leaves it
    Main()->ShowPage(Lf()->TabSheet3);
    EXPECT_EQ(lf->SpeedButton17->text(), "read");
    EXPECT_EQ(Tag(lf->SpeedButton17), 0);
    EXPECT_EQ(Tag(lf->SpeedButton1), 0);
    EXPECT_EQ(Tag(Main()->SpeedButton2), 0);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_FALSE(lf->Button248->isHidden());
}

// Stands in for the protocol window: it records each hand-over and reports `created` as the
// window's answer.
class FakeProtocolWindow : public LfProtocolWindowPeer {
public:
    bool CreateLfTestProtocol(const LfProtocolData &d) override
    {
        handed.push_back(d);
        return created;
    }
    void ShowReferenceTest() override { ++referenceTests; }
    bool created = false;
    std::vector<LfProtocolData> handed;
    int referenceTests = 0;
};

// Counts production records instead of writing them, so the test can see whether the hand-over
// reached the database.
class FakeDatabase : public DatabaseWriterPeer {
public:
    bool WriteProductionRecord() override { ++records; return true; }
    int records = 0;
};

TEST_F(LfProductionPageTest, TestProtocolHandOverEndsInTheSensorsOwnRange)
{
    // A record is expected only when the window reports a created document; in both cases the
    // range write and the page stay the same.
    for (bool created : {true, false}) {
        SCOPED_TRACE(created ? "document created" : "closed without a document");
        FakeProtocolWindow window;
        window.created = created;
        FakeDatabase database;
        Lf()->ProtocolWindow = &window;
        Main()->DatabaseWriter = &database;
        // A flow-through sensor of the 0-120 mS range at ID 15 and 9600 baud.
        Start(310, {{208, 3}}, "TabSheet29");
        Main()->Edit4->setText("15");
        // The sensor's range register is changed behind the program's back; the hand-over must
        // write back the range read at identification (3), and only once.
        device->setHolding(208, 1);   // as the coil test may leave it
        ClickAsUser(Lf()->Button248);
        ASSERT_EQ(window.handed.size(), 1u);
        EXPECT_EQ(window.handed[0].modbusId, "15");
        EXPECT_FALSE(window.handed[0].oem);
        EXPECT_EQ(window.handed[0].oemArticleNumber, "583 7146-R-10-1-Q15");
        EXPECT_EQ(database.records, created ? 1 : 0);
        EXPECT_EQ(Main()->PageControl1->currentWidget(), Lf()->TabSheet29);
        EXPECT_EQ(SingleWrites(208), std::vector<int>{3});
        EXPECT_EQ(device->holding(208), 3);

        // "--> Database" leads to the review page.
        ClickAsUser(Lf()->Button155);
        EXPECT_EQ(Main()->PageControl1->currentWidget()->objectName(), "TabSheet32");
        // The fake is local to this iteration, so the pointer is cleared before the fake goes out
        // of scope.
        Lf()->ProtocolWindow = nullptr;
        TearDown();
        SetUp();
    }
}

TEST_F(LfProductionPageTest, ReferenceTestOpensTheProtocolWindow)
{
    FakeProtocolWindow window;
    Lf()->ProtocolWindow = &window;
    // The fake is installed before the window is shown, so pressing Button250 reaches it: one
    // call, and the button's tag set to 1.
    Start(310, {}, "TabSheet4");
    ClickAsUser(Lf()->Button250);
    EXPECT_EQ(window.referenceTests, 1);
    EXPECT_EQ(Tag(Lf()->Button250), 1);
    Lf()->ProtocolWindow = nullptr;
}

} // namespace

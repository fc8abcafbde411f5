// The coil test and the range change of the test-protocol window against a
// simulated conductivity sensor.
#include "e2e/test_lf_fixture.h"
#include "support/user_input.h"

#include "protocols/TestProtokoll.h"

#include "platform/seriallink.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// Each test starts with the sensor connected through ConnectLf(310) and the test-protocol window
// exposed on its Spule page, with the simulator's request log then emptied.
class CoilTest : public LfFixture {
protected:
    void SetUp() override
    {
        LfFixture::SetUp();
        ConnectLf(310);
        w = TestProtokoll;
        w->ShowTabs(true, true, false, true);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        w->PageControl1->setCurrentWidget(w->Spule);
        // Clearing after the window is shown drops the requests sent while connecting, so the
        // checks below see only the writes and reads that the test's own clicks cause.
        device->clearRequests();
    }
    void TearDown() override
    {
        w->hide();
        LfFixture::TearDown();
    }
    // (function, register, value) of every write, in order.
    std::vector<std::tuple<int, int, int>> WriteSequence() const
    {
        std::vector<std::tuple<int, int, int>> out;
        // For a single write, countOrValue carries the value written, so each tuple compares
        // directly with an expected (function, register, value) triple.
        for (const sim::Request &r : Writes())
            out.emplace_back(r.function, r.address, r.countOrValue);
        return out;
    }
    TTestProtokoll *w = nullptr;
};

// A Tag of 1 on Button8 marks the coil test as finished; the wait allows up to 60000 ms for the
// whole run.
TEST_F(CoilTest, BothRangesOverTheFourResistorsEachReadFresh)
{
    ClickAsUser(w->Button8);
    ASSERT_TRUE(WaitUntil([&] { return Tag(w->Button8) == 1; }, 60000));
    std::vector<std::tuple<int, int, int>> expected;
    // For range 0 and then range 1, the run writes the range to register 208 and then selects each
    // of the four resistors as bit k-1 over 0x9200. For example, k = 3 gives 0x9200 | 0x4 =
    // 0x9204.
    for (int range : {0, 1}) {
        expected.emplace_back(6, 208, range);
        for (int k = 1; k <= 4; ++k)
            expected.emplace_back(0x60, 245, 0x9200 | (1 << (k - 1)));
    }
    // The run ends by writing range 0 back with no resistor bit set, giving 2 × (1 + 4) + 2 = 12
    // writes in all.
    expected.emplace_back(6, 208, 0);
    expected.emplace_back(0x60, 245, 0x9200);
    EXPECT_EQ(WriteSequence(), expected);
    // Every switch is followed by a live read before the next write.
    int liveReads = 0;
    // Each live read is a function-4 read of 18 registers from 0x0100, one per resistor per range,
    // which makes 2 × 4 = 8.
    for (const sim::Request &r : device->requests())
        if (r.function == 4 && r.address == 0x0100 && r.countOrValue == 18)
            ++liveReads;
    EXPECT_EQ(liveReads, 8);
    // Row 0 is not checked. Rows 1 to 4 of each range's grid must each hold a reading.
    for (QTableWidget *g : {w->StringGrid1, w->StringGrid2})
        for (int row = 1; row <= 4; ++row)
            EXPECT_FALSE(g->item(row, 1)->text().isEmpty()) << row;
    EXPECT_TRUE(w->Button8->isEnabled());
}

// The hook fires on the write that selects the third resistor of the first range (0x9204) and
// silences the simulator from then on.
TEST_F(CoilTest, SilentSensorAtTheThirdResistorMarksItsCellAndLeavesTheTestUndone)
{
    device->setRequestHook([this](const sim::Request &r) {
        if (r.function == 0x60 && r.address == 245 && r.countOrValue == 0x9204)
            device->setSilent(true);
    });
    ClickAsUser(w->Button8);
    // This waits for Button8 to be enabled again, because its Tag stays 0 in this run.
    ASSERT_TRUE(WaitUntil([&] { return w->Button8->isEnabled(); }, 60000));
    EXPECT_EQ(w->StringGrid1->item(3, 1)->text(), "keine Antwort");
    EXPECT_FALSE(w->StringGrid1->item(2, 1)->text().isEmpty());
    EXPECT_EQ(w->StringGrid2->item(1, 1)->text(), "");
    EXPECT_EQ(Tag(w->Button8), 0);
    ASSERT_FALSE(dialogs->messages().isEmpty());
    EXPECT_TRUE(dialogs->messages().last().contains("nicht geantwortet"));
}

// With the port closed, one click gives exactly one message and not a single write.
TEST_F(CoilTest, ClosedPortIsSaidOnceAndNothingIsSent)
{
    Main()->ApdComPort1->close();
    ClickAsUser(w->Button8);
    EXPECT_EQ(dialogs->messages(), QStringList({"COM Port not open !!!"}));
    EXPECT_TRUE(Writes().empty());
}

// Tag, record and register all start the change at 0. Choosing RadioButton13 and pressing Button11
// must bring the Tag, RangeMountingType and register 208 to 3.
TEST_F(CoilTest, RangeChangeTakesEffectOnlyWhenTheSensorReadsItBack)
{
    w->PageControl1->setCurrentWidget(w->TabSheet1);
    SetTag(w->GroupBox2, 0);
    LfRecord.RangeMountingType = 0;
    ClickAsUser(w->RadioButton13);
    ClickAsUser(w->Button11);
    ASSERT_TRUE(WaitUntil([&] { return Tag(w->GroupBox2) == 3; }));
    EXPECT_EQ(LfRecord.RangeMountingType, 3);
    EXPECT_EQ(device->holding(208), 3);
    EXPECT_TRUE(w->RadioButton6->isChecked());
    EXPECT_FALSE(w->RadioButton5->isEnabled());

    // A sensor that keeps its old value: nothing changes, the radio returns.
    device->setWriteHook([](sim::Simulator &s, const sim::Request &r) {
        // Any write to 208 is followed by the simulator setting it back to 3, so the read-back
        // shows the old range.
        if (r.address == 208)
            s.setHolding(208, 3);
    });
    ClickAsUser(w->RadioButton7);
    ClickAsUser(w->Button11);
    // The test waits until Button11 is enabled again and the radio has returned to RadioButton13.
    // Record and Tag must stay 3, and the last message must say "nicht".
    ASSERT_TRUE(WaitUntil([&] { return w->Button11->isEnabled() && w->RadioButton13->isChecked(); }));
    EXPECT_EQ(LfRecord.RangeMountingType, 3);
    EXPECT_EQ(Tag(w->GroupBox2), 3);
    EXPECT_TRUE(dialogs->messages().last().contains("nicht"));
}

} // namespace

// The conductivity pages' write buttons, the write-changes runs and the baud
// rate switch, against the simulated sensor.
#include "e2e/test_lf_fixture.h"
#include "support/main_input.h"

#include "app/PageFamilies.h"
#include "platform/core/number_text.h"
#include "platform/seriallink.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

namespace {

class LfWritesTest : public LfFixture {
protected:
    // A run counts as finished only when all four hold together: the config timer has stopped, its
    // tag is 99, the read-back has happened and the options page's tag has gone back to 0.
    bool RunEnded()
    {
        return !Main()->KonfigTimer->isActive() && Tag(Main()->KonfigTimer) == 99 && Read(16, 12)
            && Tag(Lf()->TabSheet3) == 0;
    }
    // Presses a write button on its page; true when it took the text (no message).
    bool PressAccepted(QPushButton *button)
    {
        const qsizetype before = dialogs->messages().size();
        PressOnItsPage(Main(), button);
        return dialogs->messages().size() == before;
    }
    void ConnectOnce(int firmware)
    {
        // Connecting is left to AppFixture::ConnectOnce, with ConnectLf at the given firmware as
        // the way to connect.
        AppFixture::ConnectOnce(firmware, [this, firmware] { ConnectLf(firmware); });
    }
};

TEST_F(LfWritesTest, SingleWritesReachTheSensor)
{
    ConnectLf(310);
    TLfPages *lf = Lf();
    struct Case {
        const char *name;
        std::function<void()> edit;
        QPushButton *button;
        uint8_t function;
        uint16_t reg;
        std::function<void()> check;
        const char *status;
    };
    // Each case should send exactly one request to slave 1, with the given function and register.
    // A null status means the status bar is not checked.
    const Case cases[] = {
        {"termination off", [&] { lf->RadioButton2->setChecked(true); }, lf->Button6, 6, 209,
         [&] { EXPECT_EQ(device->holding(209), 0); }, "Write RS485 Termination"},
        {"TDS 0.237", [&] { lf->Edit9->setText("0.237"); }, lf->Button10, 6, 211,
         [&] { EXPECT_EQ(device->holding(211), 24); }, "Write new TDS factor"},
        {"chloride 600", [&] { lf->Edit217->setText("600"); }, lf->Button285, 6, 212,
         [&] { EXPECT_EQ(device->holding(212), 60000); }, "Write new Chlorid factor"},
        {"reference temperature", [&] { lf->Edit7->setText("23,5"); }, lf->Button8, 16, 28,
         [&] { EXPECT_FLOAT_EQ(device->holdingFloat(28), 23.5f); }, "Write new Temperature correction"},
        {"factor", [&] { lf->Edit8->setText("0.021"); }, lf->Button9, 16, 30,
         [&] { EXPECT_FLOAT_EQ(device->holdingFloat(30), 0.021f); }, "Write new temperature correction factor"},
        {"coefficient A0", [&] { lf->Edit113->setText("2.5E-03"); }, lf->Button138, 0x60, 20,
         [&] { EXPECT_FLOAT_EQ(device->holdingFloat(20), 2.5e-3f); }, "Write new coefficient A0"},
        {"temperature A1", [&] { lf->Edit105->setText("1.1"); }, lf->Button123, 16, 38,
         [&] { EXPECT_FLOAT_EQ(device->holdingFloat(38), 1.1f); }, "Write new Temperature coefficient A1"},
        {"sensor assignment",
         [&] {
             lf->ComboBox2->setCurrentIndex(5);
             lf->ComboBox3->setCurrentIndex(4);
             lf->ComboBox4->setCurrentIndex(6);
         },
         lf->Button11, 16, 224,
         [&] {
             EXPECT_EQ(device->holding(224), 5);
             EXPECT_EQ(device->holding(225), 4);
             EXPECT_EQ(device->holding(226), 6);
             EXPECT_EQ(Main()->Button12->text(), "TDS");
             EXPECT_EQ(Main()->Button14->text(), "Chlorid");
         },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.edit();
        device->clearRequests();
        EXPECT_TRUE(PressAccepted(c.button));
        const std::vector<sim::Request> sent = SentSoFar();
        ASSERT_EQ(sent.size(), 1u);
        const sim::Request r = sent[0];
        EXPECT_EQ(r.function, c.function);
        EXPECT_EQ(r.address, c.reg);
        EXPECT_EQ(r.slave, 1);
        c.check();
        if (c.status) {
            EXPECT_EQ(Main()->statusBar()->currentMessage(), c.status);
        }
    }
    EXPECT_TRUE(dialogs->messages().isEmpty());

    // Refused: nothing is sent.
    device->clearRequests();
    // None of the four texts reaches the sensor. Only the two that are no numbers ("much" and
    // "1.2.3") bring a message, so the count is 2.
    lf->Edit9->setText("1.01");
    EXPECT_TRUE(PressAccepted(lf->Button10));
    lf->Edit9->setText("much");
    EXPECT_FALSE(PressAccepted(lf->Button10));
    lf->Edit217->setText("-1");
    EXPECT_TRUE(PressAccepted(lf->Button285));
    lf->Edit113->setText("1.2.3");
    EXPECT_FALSE(PressAccepted(lf->Button138));
    EXPECT_TRUE(SentSoFar().empty());
    EXPECT_EQ(dialogs->messages().size(), 2);
}

TEST_F(LfWritesTest, RangeWriteAsksThenWritesAssignmentAndRereads)
{
    ConnectLf(310);
    TLfPages *lf = Lf();
    lf->RadioButton52->setChecked(true);
    device->clearRequests();
    // Answering no to the question stops everything: nothing is sent and no run starts.
    dialogs->questionAnswers = {false};
    PressOnItsPage(Main(), lf->Button7);
    EXPECT_TRUE(SentSoFar().empty());
    EXPECT_FALSE(Main()->KonfigTimer->isActive());
    device->clearRequests();

    // The fitting points of the old range go.
    auto *table = Main()->findChild<QTableWidget *>("ValueListEditor1");
    ASSERT_NE(table, nullptr);
    table->setRowCount(3);
    // The read timer is started so the test can show that the range write stops it.
    Main()->ReadTimer->start();
    PressOnItsPage(Main(), lf->Button7);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    // The old range's three fitting rows are cleared, leaving one empty row.
    EXPECT_EQ(table->rowCount(), 1);   // one empty row stays
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));
    const std::vector<sim::Request> writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].function, 6);
    EXPECT_EQ(writes[0].address, 208);
    // The range write takes effect immediately, and register 208 now holds 3.
    EXPECT_EQ(device->holding(208), 3);
    EXPECT_EQ(writes[1].function, 16);   // step 8: the three outputs, marked or not
    EXPECT_EQ(writes[1].address, 224);
    EXPECT_EQ(writes[1].values, (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(ConfigReads(), kAllConfigReads);
    EXPECT_TRUE(lf->RadioButton52->isChecked());
    EXPECT_EQ(lf->Label21->text(), "mS");
}

// A typo in a setting is reported and nothing reaches the sensor, also where the
// field once had a default; the field stays marked as a change not written.
TEST_F(LfWritesTest, TextThatIsNoNumberIsNeverSent)
{
    ConnectLf(310);
    TLfPages *lf = Lf();
    // The window is shown and exposed, so the mouse clicks below reach the buttons.
    Main()->show();
    Main()->ShowPage(lf->TabSheet3);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    struct Case {
        QLineEdit *edit;
        QPushButton *button;
        const char *text;
    };
    const Case cases[] = {
        {lf->Edit7, lf->Button8, "abc"},   {lf->Edit7, lf->Button8, "1e39"}, {lf->Edit8, lf->Button9, "abc"},
        {lf->Edit9, lf->Button10, "abc"},  {lf->Edit217, lf->Button285, "x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.edit->objectName().toStdString()) + " " + c.text);
        c.edit->selectAll();
        QTest::keyClicks(c.edit, c.text);
        ASSERT_EQ(c.edit->text(), c.text);
        ASSERT_EQ(Tag(c.edit), 1);
        device->clearRequests();
        dialogs->asked.clear();
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(SentSoFar().empty());
        // After a refusal the field stays marked as an unwritten change.
        EXPECT_EQ(Tag(c.edit), 1);
    }

    // Inside "write changes": the marked typo is reported and skipped, the rest is
    // written, and the read-back shows what the sensor really holds.
    const float before = device->holdingFloat(28);
    // Edit7 gets a typo and the other three get valid numbers.
    for (const auto &[edit, text] : {std::pair{lf->Edit7, "abc"}, {lf->Edit8, "0.021"}, {lf->Edit9, "1"},
                                     {lf->Edit217, "2.5"}}) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    device->clearRequests();
    dialogs->asked.clear();
    // The "Write changes?" question is answered yes.
    dialogs->questionAnswers = {true};
    QTest::mouseClick(lf->Button92, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 8000));
    std::vector<uint16_t> written;
    for (const sim::Request &w : Writes())
        written.push_back(w.address);
    // Register 28, the typo's register, is skipped, and 30, 211 and 212 are written in that order.
    EXPECT_EQ(written, std::vector<uint16_t>({30, 211, 212}));
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_FLOAT_EQ(device->holdingFloat(28), before);
    // Edit7 shows the value read back from the sensor instead of the typo.
    EXPECT_EQ(ParseNumber(lf->Edit7->text()), double(before));
}

TEST_F(LfWritesTest, WriteChangesWritesOnlyTheMarkedAndReadsBack)
{
    struct Case {
        const char *name;
        int firmware;
        std::function<void(TLfPages *)> edit;
        std::vector<uint16_t> written;
    };
    const Case cases[] = {
        {"chloride below 310", 309, [](TLfPages *lf) { lf->Edit217->setText("2.5"); }, {}},
        {"Edit7 marked", 310, [](TLfPages *lf) { lf->Edit7->setText("23.5"); }, {28}},
        {"nothing marked", 310, [](TLfPages *) {}, {}},
        {"chloride at 310", 310, [](TLfPages *lf) { lf->Edit217->setText("2.5"); }, {212}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectOnce(c.firmware);
        TLfPages *lf = Lf();
        OpenDeviceChild(Main(), "Parameter");
        c.edit(lf);
        device->clearRequests();
        dialogs->asked.clear();
        QSignalSpy status(Main()->statusBar(), &QStatusBar::messageChanged);
        PressOnItsPage(Main(), lf->Button92);
        EXPECT_EQ(dialogs->count("question"), 1);   // "Write changes?"
        ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));
        std::vector<uint16_t> written;
        for (const sim::Request &w : Writes())
            written.push_back(w.address);
        EXPECT_EQ(written, c.written);
        std::vector<std::pair<int, int>> reads = kAllConfigReads;
        if (c.firmware < 310)
            reads.erase(reads.begin() + 4);   // no chloride factor
        EXPECT_EQ(ConfigReads(), reads);
        for (QWidget *w : std::initializer_list<QWidget *>{lf->Edit7, lf->Edit217})
            EXPECT_EQ(Tag(w), 0);
        QStringList texts;
        for (const QList<QVariant> &args : status)
            texts << args.at(0).toString();
        // The status bar passes from starting, through "Writing finished", to the read-back's
        // message last.
        EXPECT_EQ(texts.first(), "Start writing... please wait");
        EXPECT_TRUE(texts.contains("Writing finished"));
        EXPECT_EQ(texts.last(), "Configuration was read");
    }
}

TEST_F(LfWritesTest, MeasuringPageWriteChangesWritesTheAssignment)
{
    ConnectLf(310);
    Lf()->ComboBox3->setCurrentIndex(5);
    device->clearRequests();
    PressOnItsPage(Main(), Lf()->Button178);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));
    ASSERT_EQ(Writes().size(), 1u);
    // The measuring page's button writes all three assignments, with the changed one (5) in the
    // middle.
    EXPECT_EQ(Writes()[0].values, (std::vector<uint16_t>{1, 5, 3}));
}

TEST_F(LfWritesTest, CoefficientAndTemperatureCoefficientRuns)
{
    struct Case {
        const char *name;
        int firmware;
        std::function<void()> start;
        std::vector<std::pair<uint8_t, uint16_t>> writes;
    };
    const Case cases[] = {
        // The starters of firmware 300 on wrote A0..A3 themselves: the run only ends.
        {"from 22, firmware 310", 310, [this] { StartWriteChanges(Main(), 22); }, {}},
        {"temperature coefficients", 310, [this] { PressOnItsPage(Main(), Lf()->Button124); }, {{16, 36}, {16, 38}}},
        {"from 22, firmware 250", 250, [this] { StartWriteChanges(Main(), 22); },
         {{0x60, 20}, {0x60, 22}, {0x60, 24}, {0x60, 26}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectOnce(c.firmware);
        // A0 is set to 4.0, so the firmware 250 case can show that the run writes it.
        Lf()->Edit113->setText("4.0");
        device->clearRequests();
        c.start();
        ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }));
        std::vector<std::pair<uint8_t, uint16_t>> writes;
        for (const sim::Request &w : Writes())
            writes.emplace_back(w.function, w.address);
        EXPECT_EQ(writes, c.writes);
        // Firmware below 310 has one configuration read fewer (no chloride factor): 6 against 7.
        EXPECT_EQ(ConfigReads().size(), c.firmware < 310 ? 6u : 7u);
        if (c.firmware == 250) {
            EXPECT_FLOAT_EQ(device->holdingFloat(20), 4.0f);
            // A1 is written with the value already held by the page, 0.998.
            EXPECT_FLOAT_EQ(device->holdingFloat(22), 0.998f);
        } else if (!c.writes.empty()) {
            // The temperature coefficients go out as read from registers 16 and 18.
            EXPECT_FLOAT_EQ(device->holdingFloat(36), -0.5f);
            EXPECT_FLOAT_EQ(device->holdingFloat(38), 1.02f);
        }
    }
}

TEST_F(LfWritesTest, BaudRateWriteSwitchesSensorAndPort)
{
    ConnectLf(310);
    TLfPages *lf = Lf();
    device->clearRequests();
    // Index 1 stands for 19200, and it is written as value 1 to register 4.
    lf->ComboBox15->setCurrentIndex(1);
    PressOnItsPage(Main(), lf->Button249);
    // The device switches as it takes the write; its answer is not awaited.
    ASSERT_TRUE(WaitUntil([&] { return device->baud() == 19200; }));
    const std::vector<sim::Request> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].function, 6);
    EXPECT_EQ(writes[0].address, 4);
    EXPECT_EQ(writes[0].countOrValue, 1);
    // The port is reopened at 19200, and the baud fields on both pages follow.
    EXPECT_TRUE(Main()->ApdComPort1->isOpen());
    EXPECT_EQ(Main()->ApdComPort1->baudRate(), 19200);
    EXPECT_EQ(Main()->ComboBox14->currentIndex(), 1);
    EXPECT_EQ(lf->ComboBox16->currentIndex(), 1);
    EXPECT_EQ(Main()->Edit5->text(), "19200");
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "new baud rate written");

    // Reading goes on at the new rate.
    lf->Edit11->clear();
    // One read cycle at the new rate brings the simulated reading 1413 back.
    Main()->ReadTimerTimer();
    ASSERT_TRUE(WaitUntil([&] { return !lf->Edit11->text().isEmpty(); }));
    EXPECT_EQ(lf->Edit11->text(), "1413.000");
}

TEST_F(LfWritesTest, OptionsPageFollowsTheFirmware)
{
    TLfPages *lf = Lf();
    struct Case {
        int firmware;
        bool baud, flowThrough;
    };
    // The baud choice appears from firmware 207 on, and the flow-through options from firmware 300
    // on.
    for (const Case &c : {Case{206, false, false}, Case{207, true, false}, Case{300, true, true}}) {
        Main()->FirmwareVersion = c.firmware;
        Main()->ShowPage(Main()->TabSheet2);
        Main()->ShowPage(lf->TabSheet3);
        // isHidden is checked because the window isn't shown, so isVisible would be false for
        // every widget.
        EXPECT_EQ(!lf->ComboBox15->isHidden(), c.baud) << c.firmware;
        EXPECT_EQ(!lf->Button249->isHidden(), c.baud) << c.firmware;
        EXPECT_EQ(!lf->RadioButton51->isHidden(), c.flowThrough) << c.firmware;
        EXPECT_EQ(!lf->Button267->isHidden(), c.flowThrough) << c.firmware;
    }
}

} // namespace

// The production wizard's step flow and the wet test against the simulated
// sensor: delivery variants, the serial step, the wet-test dialog, the data
// sheet, the next sensor and the tree's way to the wizard.
#include "e2e/test_lf_production_fixture.h"
#include "gui/protocol_window_fixture.h"

#include "app/Forms.h"
#include "devices/conductivity/Nasstest.h"
#include "platform/core/number_text.h"
#include "platform/wait.h"
#include "protocols/SettingsValues.h"
#include "protocols/core/test_values.h"
#include "protocols/TestProtokoll.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

class LfWizardTest : public LfProductionFixture {
protected:
    // TestValues is cleared before each test, so wet-test results can't carry over.
    // WetTestEvaluation depends on this, because it calls SetUp again between its cases.
    void SetUp() override
    {
        LfProductionFixture::SetUp();
        ClearTestValues();
    }
    static QString Dp() { return QString(SystemDecimalPoint()); }
    // Expected numbers are written with '.', and this turns them into the system's decimal point,
    // so "0.42" becomes "0,42" where the comma is used. A text that already holds a comma is left
    // as it is.
    static QString N(const char *text) { return QString(text).replace('.', SystemDecimalPoint()); }

    // Single writes (slave, register, value) in the order sent.
    std::vector<std::tuple<int, int, int>> SingleWritesWithSlave() const
    {
        std::vector<std::tuple<int, int, int>> out;
        for (const sim::Request &r : device->requests())
            if (r.function == 6)
                out.emplace_back(r.slave, r.address, r.countOrValue);
        return out;
    }
    // Counts writes of functions 6, 16 and 0x60. Each comparison adds 1 or 0.
    int WritesSent() const
    {
        int n = 0;
        for (const sim::Request &r : device->requests())
            n += r.function == 6 || r.function == 16 || r.function == 0x60;
        return n;
    }

    // Replaces the field's text as the operator types it.
    static void Type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    // A row as the operator fills it: reference typed, measured field armed by
    // a click, frozen by a click on the reference, then the measured value typed.
    static void FillRow(QLineEdit *reference, QLineEdit *measured, const QString &ref, const QString &meas)
    {
        ClickAsUser(reference);
        Type(reference, ref);
        ClickAsUser(measured);
        ClickAsUser(reference);
        Type(measured, meas);
    }
    // Presses "Nass Test"; `inside` runs while the dialog is shown; Escape closes it if still open.
    bool WetTest(const std::function<void(TNasstest *)> &inside)
    {
        bool ran = false;
        const QPointer<QTimer> poll = WhenModal(
            Nasstest, [&] {
                ran = true;
                inside(Nasstest);
            },
            [&] { QTest::keyClick(Nasstest, Qt::Key_Escape); });
        ClickAsUser(Wizard()->Button264);
        // The QPointer is null if the timer is already gone, and deleting null does nothing.
        delete poll.data();
        return ran;
    }
    void OnCalibrationPage()
    {
        // Jumps straight to TabSheet49 without going through the wizard's earlier steps.
        Wizard()->PageControl2->setCurrentWidget(Wizard()->TabSheet49);
    }
};

TEST_F(LfWizardTest, MarbeckId16MovesTheSensorAndTheProgramToId16At19200)
{
    // The sensor starts with 0 in register 208, the measuring-range register.
    Start(310, {{208, 0}}, "TabSheet46");
    SetCounts({});
    ClickAsUser(Wizard()->Button260);
    ASSERT_TRUE(Wizard()->GroupBox3->isVisible());
    ClickAsUser(Wizard()->Button255);

    // The range and the new ID 16 are written at ID 1. The baud value 1 (19200) is then written to
    // register 4 at the new ID 16, so the ID change has to come first.
    const std::vector<std::tuple<int, int, int>> expected = {{1, 208, 2}, {1, 3, 16}, {16, 4, 1}};
    const auto writes = SingleWritesWithSlave();
    // ASSERT_GE guards the three-element comparison. The size check after it then reports any
    // extra write on its own line.
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(std::vector(writes.begin(), writes.begin() + 3), expected);
    EXPECT_EQ(writes.size(), 3u);
    EXPECT_EQ(device->baud(), 19200);
    EXPECT_EQ(Main()->ComboBox14->currentText(), "19200");
    EXPECT_EQ(Main()->ComboBox1->currentText(), "16");
    EXPECT_EQ(int(CurrentSlaveId), 16);
    EXPECT_EQ(Wizard()->Edit197->text(), "16");
    EXPECT_EQ(Wizard()->Edit198->text(), "19200");
    // 2 is the range value written to register 208 above.
    EXPECT_EQ(LfRecord.RangeMountingType, 2);
    // The sensor answered its configuration read at ID 16.
    EXPECT_TRUE(WasRead(*device, 16, 12));
    for (const sim::Request &r : device->requests())
        if (r.function == 3) {
            EXPECT_EQ(r.slave, 16);
        }
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("|").toStdString();
    EXPECT_FALSE(TestProtokoll->GroupBox2->isEnabled());
    EXPECT_TRUE(Wizard()->GroupBox5->isEnabled());
}

TEST_F(LfWizardTest, ADeliveryVariantTheSensorDoesNotAnswerIsSaid)
{
    Start(310, {{208, 0}}, "TabSheet46");
    // A sensor that takes its new ID but then falls silent.
    device->setWriteHook([](sim::Simulator &d, const sim::Request &r) {
        if (r.function == 6 && r.address == 4)
            d.setSilent(true);
    });
    ClickAsUser(Wizard()->Button260);
    ClickAsUser(Wizard()->Button254);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages()[0], "The sensor does not answer at ID 15 and 19200 baud.");
    EXPECT_EQ(Tag(Lf()->TabSheet3), 0);
    // The delivery-variant group stays enabled after the failure.
    EXPECT_TRUE(Wizard()->GroupBox3->isEnabled());
}

TEST_F(LfWizardTest, KestromOnASensorAtId1And9600WritesOnlyTheRange)
{
    Start(310, {{208, 2}}, "TabSheet46");
    ClickAsUser(Wizard()->Button260);
    ClickAsUser(Wizard()->Button253);
    // Exactly one request: no check read, the sensor stays where it answered.
    const std::vector<sim::Request> sent = SentSoFar();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slave, 1);
    EXPECT_EQ(sent[0].function, 6);
    EXPECT_EQ(sent[0].address, 208);
    EXPECT_EQ(sent[0].countOrValue, 0);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Messbereich schreiben");
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(LfWizardTest, CalibrationNeedsASerialOf100AndTheSerialStepGivesIt)
{
    // Serial 99 is below 100, so the calibration button is shown but disabled until the serial
    // step has given the sensor a serial number.
    Start(310, {{2, 99}}, "TabSheet46");
    ClickAsUser(Wizard()->Button260);
    EXPECT_TRUE(Wizard()->Button262->isVisible());
    EXPECT_FALSE(Wizard()->Button262->isEnabled());
    EXPECT_FALSE(Wizard()->Button259->isVisible());

    ClickAsUser(Wizard()->Edit200);
    // Seven digits are typed but only five are kept.
    QTest::keyClicks(Wizard()->Edit200, "1234567");   // at most five digits
    EXPECT_EQ(Wizard()->Edit200->text(), "12345");
    Type(Wizard()->Edit200, "1234");
    ClickAsUser(Wizard()->Button257);

    EXPECT_EQ(dialogs->count("question"), 1);
    // Register 2 receives the serial, register 5 one value and register 6 the current year.
    EXPECT_EQ(SingleWrites(2), std::vector<int>{1234});
    EXPECT_EQ(SingleWrites(5).size(), 1u);
    EXPECT_EQ(SingleWrites(6), std::vector<int>{QDate::currentDate().year()});
    EXPECT_EQ(Wizard()->Edit196->text(), "1234");
    // 1234 is at least 100, so calibration becomes possible.
    EXPECT_TRUE(Wizard()->Button262->isEnabled());
    EXPECT_EQ(LfRecord.SerienNr, 1234);
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("|").toStdString();
}

TEST_F(LfWizardTest, TheSerialStepOnANumberedSensorSendsNothing)
{
    // Serial 150 is already at least 100. The step refuses with a message and sends nothing.
    Start(310, {{2, 150}}, "TabSheet46");
    ClickAsUser(Wizard()->Button260);
    EXPECT_TRUE(Wizard()->Button262->isEnabled());
    Type(Wizard()->Edit200, "1234");
    ClickAsUser(Wizard()->Button257);
    EXPECT_EQ(dialogs->messages(), QStringList{"Der Sensor hat bereits eine Seriennummer bekommen!"});
    EXPECT_EQ(WritesSent(), 0);
    EXPECT_TRUE(Wizard()->Button262->isEnabled());
}

TEST_F(LfWizardTest, TheSerialStepSaysSoWhenTheSensorKeepsItsOldSerial)
{
    Start(310, {{2, 99}}, "TabSheet46");
    // A sensor that takes no serial number.
    device->setWriteHook([](sim::Simulator &d, const sim::Request &r) {
        if (r.function == 6 && r.address == 2)
            d.setHolding(2, 99);
    });
    ClickAsUser(Wizard()->Button260);
    Type(Wizard()->Edit200, "1234");
    ClickAsUser(Wizard()->Button257);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("did not confirm"));
    // The field shows the serial read back from the sensor, 99, and calibration stays disabled.
    EXPECT_EQ(Wizard()->Edit196->text(), "99");
    EXPECT_FALSE(Wizard()->Button262->isEnabled());
}

TEST_F(LfWizardTest, WetTestEvaluation)
{
    struct Case {
        const char *name;
        // Four rows of reference and measured values. Rows 1 and 2 are the µS rows and rows 3 and
        // 4 the mS rows, as the messages name them. A null pair leaves the row empty.
        const char *values[8];   // reference, measured per row
        bool pass;
        const char *message;     // empty: none
    };
    const Case cases[] = {
        {"all within 3 %", {"1000", "1030", "2000", "2010", "10", "10.2", "50", "50,5"}, true, ""},
        {"10 against 14 mS", {"1000", "1030", "2000", "2010", "10", "10.2", "10", "14"}, false,
         "Es befinden sich Messwerte außerhalb der erlaubten Toleranz!!!"},
        {"a row left empty", {"1000", "1030", "2000", "2010", "10", "10.2", nullptr, nullptr}, false,
         "mS row 2: the reference and the measured value must both be numbers. The wet test has not passed."},
        {"a measured value no number", {"1000", "1030", "abc", "2010", "10", "10.2", "50", "50.5"}, false,
         "µS row 2: the reference and the measured value must both be numbers. The wet test has not passed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start(310, {{208, 2}}, "TabSheet46");
        MaxToleranz = 3.0f;
        OnCalibrationPage();
        // The data-sheet button starts disabled, so its state afterwards shows whether the wet
        // test passed.
        Wizard()->Button265->setEnabled(false);
        bool stayedOpen = false;
        ASSERT_TRUE(WetTest([&](TNasstest *f) {
            EXPECT_EQ(f->Label5->text(), "Abweichung (max. 3%)");
            QLineEdit *fields[8] = {f->Edit1, f->Edit2, f->Edit4, f->Edit5, f->Edit7, f->Edit8, f->Edit10, f->Edit11};
            for (int row = 0; row < 4; ++row) {
                if (c.values[2 * row])
                    FillRow(fields[2 * row], fields[2 * row + 1], N(c.values[2 * row]), N(c.values[2 * row + 1]));
                else
                    Type(fields[2 * row], "");
            }
            ClickAsUser(f->Button8);
            stayedOpen = f->isVisible();
            if (c.pass)
                return;
            // Only a failure on tolerance leaves a deviation in row 4. When a row is no number,
            // row 4 stays empty, even where rows 3 and 4 hold numbers.
            EXPECT_EQ(f->Edit12->text().isEmpty(), c.message != std::string("Es befinden sich Messwerte außerhalb der erlaubten Toleranz!!!"));
        }));
        EXPECT_EQ(stayedOpen, !c.pass);
        // The dialog's tag is 1 after a pass and 0 otherwise.
        EXPECT_EQ(Tag(Nasstest), c.pass ? 1 : 0);
        EXPECT_EQ(Wizard()->Button265->isEnabled(), c.pass);
        EXPECT_EQ(dialogs->messages(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        // Range 1 for the test, the sensor's own range when the dialog closes.
        const std::vector<int> range = SingleWrites(208);
        ASSERT_FALSE(range.empty());
        EXPECT_EQ(range.front(), 0);
        EXPECT_EQ(range.back(), 2);
        if (c.pass) {
            // The expected deviations match the difference as a percentage of 3000 for the µS rows
            // and of 120 for the mS rows. For example, 30 / 3000 = 1.00, 10 / 3000 = 0.33, 0.2 /
            // 120 = 0.17 and 0.5 / 120 = 0.42.
            EXPECT_EQ(Nasstest->Edit3->text(), N("1.00"));
            EXPECT_EQ(Nasstest->Edit6->text(), N("0.33"));
            EXPECT_EQ(Nasstest->Edit9->text(), N("0.17"));
            EXPECT_EQ(Nasstest->Edit12->text(), N("0.42"));
            EXPECT_FLOAT_EQ(TestValues.TestReferenceValues[3], 50.0f);
            EXPECT_FLOAT_EQ(TestValues.TestMeasuredValues[3], 50.5f);
            EXPECT_FLOAT_EQ(TestValues.TestDeviationValues[0], 1.0f);
        }
        // Each case needs a fresh sensor and fresh windows, so the fixture is torn down and set up
        // again by hand inside the loop.
        TearDown();
        SetUp();
    }
}

TEST_F(LfWizardTest, ACorrectedMeasuredValueGetsItsOwnDeviation)
{
    Start(310, {{208, 1}}, "TabSheet46");
    MaxToleranz = 1.2f;
    OnCalibrationPage();
    ASSERT_TRUE(WetTest([&](TNasstest *f) {
        // The limit in the label follows MaxToleranz and uses the system's decimal point.
        EXPECT_EQ(f->Label6->text(), "Abweichung (max. " + N("1.2") + "%)");
        FillRow(f->Edit1, f->Edit2, "1000", "1030");
        FillRow(f->Edit4, f->Edit5, "2000", "2010");
        FillRow(f->Edit7, f->Edit8, "10", "10");
        FillRow(f->Edit10, f->Edit11, "10", "14");
        ClickAsUser(f->Button8);
        ASSERT_TRUE(f->isVisible());
        // Row 4: |14 − 10| = 4, and 4 / 120 = 3.33, above 1.2, so the dialog stays open.
        EXPECT_EQ(f->Edit12->text(), N("3.33"));
        // Only row 4 is corrected. Pressing the button again evaluates it anew, and 0.5 / 120 =
        // 0.42 passes.
        Type(f->Edit11, "10.5");
        ClickAsUser(f->Button8);
        EXPECT_FALSE(f->isVisible());
    }));
    EXPECT_EQ(Nasstest->Edit12->text(), N("0.42"));
    EXPECT_TRUE(Wizard()->Button265->isEnabled());
    // The sensor started on range value 1, and that value is restored last.
    EXPECT_EQ(SingleWrites(208).back(), 1);
}

TEST_F(LfWizardTest, AnArmedMeasuredFieldShowsTheLiveValueAndAFrozenOneKeepsIt)
{
    Start(310, {{208, 0}}, "TabSheet46");
    OnCalibrationPage();
    ASSERT_TRUE(WetTest([&](TNasstest *f) {
        // An unarmed measured field shows "<click>" until it is clicked.
        EXPECT_EQ(f->Edit2->text(), "<click>");
        ClickAsUser(f->Edit2);
        EXPECT_EQ(Tag(f->Edit2), 1);
        // 1413 is the simulated sensor's live reading.
        ASSERT_TRUE(WaitUntil([&] { return ParseNumber(f->Edit2->text()) == 1413.0; }, 5000));
        ClickAsUser(f->Edit1);
        // The click on the reference freezes the measured field (tag 2).
        EXPECT_EQ(Tag(f->Edit2), 2);
        // The live value changes to 1500 so that a frozen field could be seen taking it.
        device->setInputFloat(0x0101, 1500.0f);
        Type(f->Edit2, "1412");
        // Live answers with the new value come in and leave it alone.
        const quint64 answers = Lf()->LiveAnswers;
        // Waits for two more live answers, so the typed value has had the chance to be
        // overwritten.
        ASSERT_TRUE(WaitUntil([&] { return Lf()->LiveAnswers >= answers + 2; }, 5000));
        EXPECT_EQ(f->Edit2->text(), "1412");
        // A double click arms it again.
        DoubleClickAsUserAt(f->Edit2, f->Edit2->rect().center());
        EXPECT_EQ(Tag(f->Edit2), 1);
        EXPECT_TRUE(WaitUntil([&] { return ParseNumber(f->Edit2->text()) == 1500.0; }, 5000));
    }));
    // The dialog closed without a pass, so its tag is 0 and the data-sheet button stays disabled.
    EXPECT_EQ(Tag(Nasstest), 0);
    EXPECT_FALSE(Wizard()->Button265->isEnabled());
}

TEST_F(LfWizardTest, TheRangeOptionsSwitchTheSensorAfterTheirPauses)
{
    // With a scale of 1.0 the program's pauses take their full time, which the timings below need.
    SetBusyWaitScale(1.0);
    Start(310, {{208, 3}}, "TabSheet46");
    OnCalibrationPage();
    ASSERT_TRUE(WetTest([&](TNasstest *f) {
        device->clearRequests();
        QElapsedTimer clock;
        clock.start();
        const auto clicked = std::chrono::steady_clock::now();
        ClickAsUser(f->RadioButton2);
        const qint64 total = clock.elapsed();
        ASSERT_TRUE(WaitUntil([&] { return !SingleWrites(208).empty(); }));
        EXPECT_EQ(SingleWrites(208), std::vector<int>{1});
        // Sent after its pause: the device cannot receive it earlier.
        std::chrono::steady_clock::time_point sentAt;
        for (const sim::Request &r : device->requests())
            if (r.function == 6 && r.address == 208)
                sentAt = r.received;
        // The range write arrives at least 480 ms after the click, and the click only returns
        // after at least 1950 ms.
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(sentAt - clicked).count(), 480);
        EXPECT_GE(total, 1950);
        // The other range option is enabled again once the switch has finished.
        EXPECT_TRUE(f->RadioButton1->isEnabled());
        device->clearRequests();
        clock.restart();
        QTest::keyClick(f, Qt::Key_Escape);
        // Closing takes at least 2950 ms and writes the sensor's own range 3 back.
        EXPECT_GE(clock.elapsed(), 2950);
        EXPECT_EQ(SingleWrites(208), std::vector<int>{3});
    }));
}

TEST_F(LfWizardTest, TheDataSheetOfAMarbeckSensorAtId15ChecksMarbeck)
{
    Start(310, {{208, 0}}, "TabSheet46");
    ClickAsUser(Wizard()->Button260);
    // Button254 is the ID 15 variant. The sensor is then read at ID 15, which the main page's ID
    // field shows.
    ClickAsUser(Wizard()->Button254);
    ASSERT_EQ(Main()->Edit4->text(), "15");
    OnCalibrationPage();
    Wizard()->Button265->setEnabled(true);   // as a passed wet test leaves it
    TTestProtokoll *w = TestProtokoll;
    bool ran = false;
    const QPointer<QTimer> poll = WhenModal(
        w,
        [&] {
            ran = true;
            EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);
            EXPECT_TRUE(w->RadioButton11->isChecked());
            EXPECT_TRUE(w->RadioButton15->isChecked());
            EXPECT_EQ(w->Edit20->text(), "15");
            EXPECT_EQ(w->Edit43->text(), "19200");
            // The data sheet's Edit48 shows the same text as the wizard's Edit199.
            EXPECT_EQ(w->Edit48->text(), Wizard()->Edit199->text());
        },
        [&] { ClickAsUser(w->Button1); });
    ClickAsUser(Wizard()->Button265);
    delete poll.data();
    EXPECT_TRUE(ran);
}

TEST_F(LfWizardTest, NewSensorSendsNothingAndFindsTheNextSensorAtId1)
{
    Start(310, {{208, 0}}, "TabSheet46");
    ClickAsUser(Wizard()->Button260);
    ClickAsUser(Wizard()->Button255);
    ASSERT_EQ(int(CurrentSlaveId), 16);
    // The next sensor on the line: a new one at ID 1 and 9600 baud.
    device->setSlaveId(1);
    device->setBaud(9600);
    device->setHolding(2, 99);
    device->clearRequests();
    Type(Wizard()->Edit200, "777");
    // Button261 only changes the port and the ID the program talks to. The sensor itself gets no
    // write.
    ClickAsUser(Wizard()->Button261);

    EXPECT_EQ(WritesSent(), 0);
    EXPECT_EQ(Main()->ComboBox14->currentText(), "9600");
    EXPECT_EQ(Lf()->ComboBox15->currentIndex(), 0);
    EXPECT_EQ(Main()->ComboBox1->currentText(), "1");
    EXPECT_TRUE(Wizard()->Edit200->text().isEmpty());
    EXPECT_FALSE(Wizard()->GroupBox3->isVisible());
    EXPECT_TRUE(Wizard()->Button259->isVisible());
    EXPECT_TRUE(TestProtokoll->GroupBox2->isEnabled());
    // The main page shows the new sensor's ID and serial only after they have been read, so the
    // test waits for both.
    ASSERT_TRUE(WaitUntil([&] { return Main()->Edit4->text() == "1" && Main()->Edit3->text() == "99"; }));
    EXPECT_EQ(int(CurrentSlaveId), 1);
    EXPECT_EQ(WritesSent(), 0);
}

TEST_F(LfWizardTest, TheProductionChildOpensTheWizardFromFirmware300)
{
    for (int firmware : {299, 300}) {
        SCOPED_TRACE(firmware);
        Start(firmware, {}, "TabSheet2");
        QTreeWidgetItem *node = Main()->DeviceNode;
        ASSERT_TRUE(node);
        // The "Production" node is the device node's last child.
        QTreeWidgetItem *production = node->child(node->childCount() - 1);
        EXPECT_EQ(production->text(0), "Production");
        const QRect rect = Main()->TreeView1->visualItemRect(production);
        // The click lands 5 pixels inside the item's left edge, at its vertical centre, so it hits
        // the item's text row.
        ClickAsUserAt(Main()->TreeView1->viewport(), QPoint(rect.left() + 5, rect.center().y()));
        // From firmware 300 on, the wizard opens. Below that, the production page opens directly.
        EXPECT_EQ(Main()->PageControl1->currentWidget(),
                  firmware >= 300 ? Wizard()->TabSheet46 : Lf()->TabSheet29);
        if (firmware >= 300) {
            // The wizard takes the serial shown on the main page.
            EXPECT_EQ(Wizard()->Edit196->text(), Main()->Edit3->text());
            EXPECT_EQ(Wizard()->PageControl2->currentWidget(), Wizard()->TabSheet47);
            // "Expert" leads on to the production page.
            ClickAsUser(Wizard()->Button269);
            EXPECT_EQ(Main()->PageControl1->currentWidget(), Lf()->TabSheet29);
            EXPECT_FALSE(Lf()->Button248->isVisible());
        }
        // Each firmware needs a new connection, so the fixture is torn down and set up again.
        TearDown();
        SetUp();
    }
}

} // namespace

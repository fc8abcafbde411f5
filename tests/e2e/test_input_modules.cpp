// The two-channel current-input (111) and voltage-input (107) modules against
// the simulator: configuration read, live values and log, the channel under
// calibration on the fitting page, "write changes" with the termination,
// settings files and the channel-2 pre-calibration.
#include "e2e/test_module_fixture.h"
#include "support/main_input.h"

#include "app/PageFamilies.h"
#include "devices/conductivity/Fitting.h"
#include "platform/core/number_text.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Each Input holds one module's expected values, so the tests run the same checks over both
// modules.
struct Input {
    const char *profile;
    // These are object names of the options, measuring and calibration pages, compared with
    // Current()->objectName().
    const char *options, *measuring, *calibration;
    const char *live1, *live2;   // as shown
    const char *raw1, *raw2;     // as the fitting table takes them
    const char *header;          // log header line
    const char *question;        // "apply coefficients"
    const char *title;           // settings file
    const char *firstEdit2;      // A0 of channel 2
};

// Fields follow the declaration order. For example, live1 "12.500" is the shown value of channel
// 1, and raw1 "825.500" is what the fitting table receives.
const Input kCurrent{"strom", "TabSheet34", "TabSheet35", "TabSheet36", "12.500", "4.250", "825.500", "410.750",
                     "DateTime;Current1;Current2", "Write coefficients to Ostrel Current Input?", "Ostrel Current",
                     "Edit127"};
const Input kVoltage{"voltage", "TabSheet52", "TabSheet53", "TabSheet54", "1250.000", "333.500", "2048.250",
                     "1024.500", "DateTime;Voltage1;Voltage2", "Write coefficients to Ostrel Voltage Input?",
                     "Ostrel Voltage", "Edit209"};

class InputModulesTest : public ModuleFixture {
protected:
    // The Tag of the "Kanal" label is the channel under calibration. It is 0 until a channel is
    // chosen, then 1 or 2 after Calibrate1, Calibrate2 or Button174.
    int Kanal() const { return Tag(Main()->findChild<QLabel *>("Kanal")); }

    // These are the module page's controls that MarkedControls reports. The list is empty after a
    // read or a write, and it holds all 12 coefficient edits after loading a differing file.
    QStringList Marked() const { return MarkedControls(Module()); }

    // Ticks "Measure" and presses point button 1; true when the first row took `raw`.
    bool Captures(const QString &raw)
    {
        TFittingPage *f = Fitting();
        // CheckBox2 is clicked only while it is unticked, since clicking a ticked box would stop
        // measuring.
        if (!f->CheckBox2->isChecked())
            ClickAsUser(f->CheckBox2);
        ClickAsUser(f->PointButtons[0]);
        // The wait allows up to 2500 ms. The helper returns false when the first cell never shows
        // raw, which NoChannelChosenTakesNoValue relies on.
        return WaitUntil([&] { return f->ValueListEditor1->item(0, 0)->text() == raw; }, 2500);
    }

    // "Measure" off, then the straight line through `rows`.
    void StopAndFit(const std::vector<std::pair<const char *, const char *>> &rows)
    {
        // Measuring is stopped before fitting so that no new value overwrites the rows.
        if (Fitting()->CheckBox2->isChecked())
            ClickAsUser(Fitting()->CheckBox2);
        // Each row is a (raw, target) pair, and FitOrderOne puts a straight line through them.
        FitOrderOne(rows);
    }
};

TEST_F(InputModulesTest, OwnPagesReadLiveValuesAndLog)
{
    for (const Input &in : {kCurrent, kVoltage}) {
        SCOPED_TRACE(in.profile);
        Reconnect(in.profile);
        TModulePage *m = Module();
        ASSERT_NE(m, nullptr);
        // The configuration is read as register 211 with count 1, then 12 registers from 20 and 12
        // from 36. That is six two-register floats per channel.
        EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {20, 12}, {36, 12}}));
        // The expected text is built with the same FloatToStrF format, Exponent with 7 digits and
        // 2, so only the value can differ.
        EXPECT_EQ(m->CoefficientEdits[0][0]->text(), FloatToStrF(-4.0, FloatFormat::Exponent, 7, 2));
        EXPECT_EQ(m->CoefficientEdits[1][0]->objectName(), in.firstEdit2);
        EXPECT_EQ(m->CoefficientEdits[1][1]->text(), FloatToStrF(0.0195f, FloatFormat::Exponent, 7, 2));
        EXPECT_TRUE(Marked().isEmpty());
        // Only the current input keeps a production record.
        const bool current = Main()->DeviceType == DeviceStrom;
        EXPECT_FLOAT_EQ(StromRecord.I1Coefficients[0], current ? -4.0f : 0.0f);
        EXPECT_FLOAT_EQ(StromRecord.I2Coefficients[0], current ? -3.5f : 0.0f);

        ClickTreeChild(ModuleNode::Parameter);
        EXPECT_EQ(Current()->objectName(), in.options);
        // Its calibration page stays: only its buttons go on to the fitting page.
        ClickTreeChild(ModuleNode::Calibration);
        // After 200 ms of pumping, the calibration page must still be shown, since only its
        // buttons lead on to fitting.
        Pump(200);
        EXPECT_EQ(Current()->objectName(), in.calibration);

        const QString log = dir.filePath(in.profile);
        dialogs->fileAnswers.push_back(log);
        // A ticked CheckBox1 plus a queued file answer make the reading write a log to this path.
        Main()->CheckBox1->setChecked(true);
        ClickTreeChild(ModuleNode::Measuring);
        EXPECT_EQ(Current()->objectName(), in.measuring);
        // The first click starts reading and the wait holds until channel 2's edit is filled. The
        // second click stops reading.
        ClickAsUser(m->ReadButton);
        ASSERT_TRUE(WaitUntil([&] { return !m->LiveEdits[1]->text().isEmpty(); }, 2500));
        ClickAsUser(m->ReadButton);
        PressInWindow(Main(), Main()->Button91);
        // Input 2 from offsets 3-4, not from the register after input 1.
        EXPECT_EQ(m->LiveEdits[0]->text(), in.live1);
        EXPECT_EQ(m->LiveEdits[1]->text(), in.live2);

        // The log gets ".csv" appended to the chosen name.
        QFile file(log + ".csv");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        ASSERT_GE(lines.size(), 3);
        // Lines end in CR LF, so splitting on '\n' leaves each line with its '\r'.
        EXPECT_EQ(lines[0], QByteArray(in.header) + "\r");
        EXPECT_TRUE(lines[1].endsWith(QString(";%1;%2;\r").arg(in.live1, in.live2).toLatin1()))
            << lines[1].toStdString();
        // The three semicolons split the line into the time stamp, value 1, value 2 and an empty
        // end field.
        EXPECT_EQ(lines[1].count(';'), 3);
    }
}

// The channels are visited 2, 1 and 2 again. Each capture must match the channel just chosen, so
// returning to 2 shows the choice is replaced and not kept from the first click.
TEST_F(InputModulesTest, CalibrateInputCapturesItsChannelAndApplyWritesIt)
{
    for (const Input &in : {kCurrent, kVoltage}) {
        SCOPED_TRACE(in.profile);
        Reconnect(in.profile);
        TModulePage *m = Module();
        struct Channel {
            QPushButton *button;
            int channel;
            const char *raw;
        };
        for (const Channel &c : {Channel{m->Calibrate2, 2, in.raw2}, Channel{m->Calibrate1, 1, in.raw1},
                                 Channel{m->Calibrate2, 2, in.raw2}}) {
            SCOPED_TRACE(c.channel);
            ClickTreeChild(ModuleNode::Calibration);
            ClickAsUser(c.button);
            EXPECT_EQ(Kanal(), c.channel);
            ASSERT_EQ(Current(), Fitting()->TabSheet6);
            EXPECT_TRUE(Captures(c.raw));
        }

        // Channel 2 is still chosen: apply writes 36..46.
        StopAndFit({{"400", "4"}, {"800", "12"}});   // c0 = -4, c1 = 0.02
        // The log is cleared so that WrittenRegisters sees only the writes made by applying.
        device->clearRequests();
        dialogs->questionAnswers = {true};
        // The line through (400, 4) and (800, 12) has c1 = (12 − 4) / (800 − 400) = 0.02 and c0 =
        // 4 − 0.02 × 400 = −4. Button15 asks the question and applies that line to channel 2.
        ClickAsUser(Fitting()->Button15);
        EXPECT_EQ(dialogs->asked.back().text, in.question);
        EXPECT_EQ(m->CoefficientEdits[1][1]->text(), FloatToStrF(0.02, FloatFormat::Exponent, 7, 2));
        // The end of KoeffTimer marks the end of the coefficient writes, within 4000 ms.
        ASSERT_TRUE(WaitUntil([&] { return !Main()->KoeffTimer->isActive(); }, 4000));
        SentSoFar();   // the last write is in the log
        // These are channel 2's six floats, at every second register from 36 to 46.
        EXPECT_EQ(WrittenRegisters(), std::vector<uint16_t>({36, 38, 40, 42, 44, 46}));
        EXPECT_FLOAT_EQ(device->holdingFloat(36), -4.0f);
        EXPECT_FLOAT_EQ(device->holdingFloat(38), 0.02f);
        // Register 20 is channel 1's A0, which keeps −4 because channel 1 was not applied.
        EXPECT_FLOAT_EQ(device->holdingFloat(20), -4.0f);   // channel 1 as it was
        EXPECT_TRUE(Marked().isEmpty());
    }
}

// Before a channel is chosen the fitting page takes no value at all.
TEST_F(InputModulesTest, NoChannelChosenTakesNoValue)
{
    // A freshly connected module has no channel chosen, so Kanal is 0.
    ConnectModule("strom");
    ASSERT_EQ(Kanal(), 0);
    Main()->ShowPage(Fitting()->TabSheet6);
    // Capturing must fail: the cell stays empty and only a status message, with no dialog box,
    // says so.
    EXPECT_FALSE(Captures(kCurrent.raw2));
    EXPECT_TRUE(Fitting()->ValueListEditor1->item(0, 0)->text().isEmpty());
    EXPECT_TRUE(Main()->statusBar()->currentMessage().startsWith("No channel chosen"));
    EXPECT_TRUE(dialogs->messages().isEmpty());   // no box each second
}

TEST_F(InputModulesTest, WriteChangesLeavesAMarkedTerminationToItsOwnButton)
{
    for (const char *profile : {"strom", "voltage"}) {
        SCOPED_TRACE(profile);
        Reconnect(profile);
        TModulePage *m = Module();
        ClickTreeChild(ModuleNode::Parameter);
        // "2,5" uses a decimal comma. It must reach register 46, channel 2's A5, as 2.5.
        Type(m->CoefficientEdits[1][5], "2,5");
        // The termination is read from register 211 so that the radio clicked is the one differing
        // from the device.
        const uint16_t termination = device->holding(211);
        QRadioButton *other = termination != 0 ? m->TerminationOff : m->TerminationOn;
        ClickAsUserAt(other, QPoint(8, other->height() / 2));
        // A Tag of 1 marks the termination radio as changed.
        ASSERT_EQ(Tag(other), 1);
        device->clearRequests();
        dialogs->questionAnswers = {true};
        ClickAsUser(m->WriteChanges);
        // Only register 46 is written. Register 211 keeps its value, and the radio returns to what
        // was read back.
        ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 9000));
        EXPECT_EQ(WrittenRegisters(), std::vector<uint16_t>({46}));
        EXPECT_EQ(device->holding(211), termination);
        EXPECT_FLOAT_EQ(device->holdingFloat(46), 2.5f);
        EXPECT_EQ(m->TerminationOn->isChecked(), termination != 0);   // as read back
        EXPECT_TRUE(Marked().isEmpty());
    }
}

TEST_F(InputModulesTest, VoltageSettingsRoundTripMarksAndRewritesBothChannels)
{
    ConnectModule("voltage");
    TModulePage *m = Module();
    const QString file = dir.filePath("voltage.cfg");
    QList<QByteArray> lines = SaveSettings("voltage.cfg");
    ASSERT_EQ(lines.size(), 19);
    EXPECT_TRUE(lines.takeLast().isEmpty());
    EXPECT_EQ(lines[0], "Ostrel Voltage\r");
    EXPECT_EQ(lines[1], "Serial Number: 123\r");
    EXPECT_EQ(lines[2], "Slave ID: 1\r");
    EXPECT_TRUE(lines[3].startsWith("Date: "));   // no termination line
    EXPECT_EQ(lines[4], "Voltage 1 coefficients\r");
    EXPECT_EQ(lines[5], ("A0_1: " + m->CoefficientEdits[0][0]->text() + "\r").toLatin1());
    EXPECT_EQ(lines[11], "Voltage 2 coefficients\r");
    EXPECT_EQ(lines[14], ("A2_2: " + m->CoefficientEdits[1][2]->text() + "\r").toLatin1());
    EXPECT_EQ(lines[17], ("A5_2: " + m->CoefficientEdits[1][5]->text() + "\r").toLatin1());
    QStringList texts;
    for (const auto &group : m->CoefficientEdits)
        for (QLineEdit *e : group)
            texts << e->text();

    // Another voltage module with other values and the termination off.
    std::map<int, uint16_t> other{{211, 0}};
    // The other module holds 99.0 in every even register from 20 to 46, and register 211 is 0.
    for (int reg = 20; reg < 48; reg += 2)
        sim::putFloat(other, reg, 99.0f);
    Reconnect("voltage", other);
    m = Module();
    dialogs->fileAnswers.push_back(file);
    ChooseFromMenu(Main(), Main()->Load1);
    QStringList loaded;
    for (const auto &group : m->CoefficientEdits)
        for (QLineEdit *e : group)
            loaded << e->text();
    EXPECT_EQ(loaded, texts);
    // Loading marks all 2 × 6 coefficient edits, since each differs from the 99.0 that was read.
    // The termination stays off, as the file has no termination line.
    EXPECT_EQ(Marked().size(), 12);
    EXPECT_TRUE(m->TerminationOff->isChecked());

    device->clearRequests();
    dialogs->questionAnswers = {true};
    ClickTreeChild(ModuleNode::Parameter);
    ClickAsUser(m->WriteChanges);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 12000));
    // Writing sends only the twelve coefficients. Register 211 stays 0 because loading left the
    // termination untouched.
    EXPECT_EQ(WrittenRegisters(), std::vector<uint16_t>({20, 22, 24, 26, 28, 30, 36, 38, 40, 42, 44, 46}));
    EXPECT_FLOAT_EQ(device->holdingFloat(20), -4.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(36), -3.5f);
    EXPECT_EQ(device->holding(211), 0);
    EXPECT_TRUE(Marked().isEmpty());

    // The last four keys of channel 2 are found without a colon; values stand at column 6.
    QFile hand(dir.filePath("hand.cfg"));
    ASSERT_TRUE(hand.open(QIODevice::WriteOnly));
    // A4_2 is among the last four keys of channel 2, so "7.5" from column 6 is loaded. A1_2 is not
    // among them, so edit [1][1] keeps its text.
    hand.write("A4_2; 7.5\r\nA1_2 = 3\r\n");
    hand.close();
    dialogs->fileAnswers.push_back(hand.fileName());
    const QString a1 = m->CoefficientEdits[1][1]->text();
    ChooseFromMenu(Main(), Main()->Load1);
    EXPECT_EQ(m->CoefficientEdits[1][4]->text(), "7.5");
    EXPECT_EQ(m->CoefficientEdits[1][1]->text(), a1);
}

TEST_F(InputModulesTest, ChannelTwoPreCalibrationWrites32And34)
{
    ConnectModule("strom");
    TModuleProductionPage *p = Production();
    ClickTreeChild(ModuleNode::Production);
    ASSERT_EQ(Current(), p->TabSheet8);
    // Panel49 holds the channel-2 pre-coefficients, and only a visible panel can be used by a
    // user.
    ASSERT_TRUE(p->Panel49->isVisible());
    EXPECT_EQ(p->Label213->text(), "Pre Coefficients Current 2");

    struct Single {
        QLineEdit *edit;
        QPushButton *button;
        uint16_t reg;
        const char *status;
    };
    for (const Single &s : {Single{p->Edit135, p->Button172, 32, "Write new pre coefficient A10"},
                            Single{p->Edit136, p->Button173, 34, "Write new pre coefficient A11"}}) {
        SCOPED_TRACE(s.reg);
        // Each single button sends one function-16 float write of 0.25 to its own register and
        // sets its own status text.
        Type(s.edit, "0,25");
        device->clearRequests();
        ClickAsUser(s.button);
        ASSERT_TRUE(device->waitForRequests(1, kWaitMs));
        EXPECT_EQ(device->requests()[0].function, 16);
        EXPECT_EQ(device->requests()[0].address, s.reg);
        EXPECT_FLOAT_EQ(device->holdingFloat(s.reg), 0.25f);
        EXPECT_EQ(Main()->statusBar()->currentMessage(), s.status);
    }

    // Both: Cancel sends nothing; Yes sends A10, then A11.
    Type(p->Edit135, "0.5");
    Type(p->Edit136, "1.02");
    // The helper is given the question text and the registers expected after answering Yes.
    WriteBothAfterQuestion(p->Button175, "   Write Pre-Calibration coefficients Input 2?   ", {32, 34});
    EXPECT_FLOAT_EQ(device->holdingFloat(32), 0.5f);
    EXPECT_FLOAT_EQ(device->holdingFloat(34), 1.02f);

    // Its pre-calibration takes channel 2's raw value and applies the line as A10/A11 of channel 2.
    ClickTreeChild(ModuleNode::Production);
    dialogs->asked.clear();
    // Button174 shows exactly one message, chooses channel 2 and opens the fitting page with
    // Button15 hidden, so only Button16 applies.
    ClickAsUser(p->Button174);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(Kanal(), 2);
    ASSERT_EQ(Current(), Fitting()->TabSheet6);
    EXPECT_TRUE(Fitting()->Button15->isHidden());
    EXPECT_TRUE(Captures(kCurrent.raw2));
    StopAndFit({{"1", "2.5"}, {"3", "6.5"}});   // c0 = 0.5, c1 = 2
    device->clearRequests();
    dialogs->questionAnswers = {true};
    // The line through (1, 2.5) and (3, 6.5) has c1 = (6.5 − 2.5) / 2 = 2 and c0 = 2.5 − 2 = 0.5.
    // Button16 writes them as A10 to 32 and A11 to 34.
    ClickAsUser(Fitting()->Button16);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 5000));
    EXPECT_EQ(WrittenRegisters(), std::vector<uint16_t>({32, 34}));
    EXPECT_FLOAT_EQ(device->holdingFloat(34), 2.0f);
    // Register 16 must still be 0, since the pre-calibration of channel 2 does not write there.
    EXPECT_FLOAT_EQ(device->holdingFloat(16), 0.0f);   // channel 1 untouched
}

} // namespace

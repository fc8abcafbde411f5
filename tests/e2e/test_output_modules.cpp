// The current-output (110) and relay (113) modules against the simulator:
// configuration read, temporary output values, "write changes", the
// current output's calibration through typed points and its missing settings
// file, and the relay record that survives "Start".
#include "e2e/test_module_fixture.h"

#include "devices/conductivity/Fitting.h"
#include "platform/core/number_text.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTableWidget>

namespace {

class OutputModulesTest : public ModuleFixture {
protected:
    // Names of the module page's controls that carry a change mark; an empty list means nothing is
    // waiting for "write changes".
    QStringList Marked() const { return MarkedControls(Module()); }
    // Tag of the label named Kanal; after Calibrate1 or Calibrate2 is clicked it holds 1 or 2, the
    // output that a later apply writes.
    int Kanal() const { return Tag(Main()->findChild<QLabel *>("Kanal")); }
};

TEST_F(OutputModulesTest, CurrentOutputReadsBothOutputsIntoItsPages)
{
    ConnectModule("stromout");
    TModulePage *m = Module();
    // Each current output has six float coefficients of two registers each, so each read is 12
    // registers: output 1 from register 20, output 2 from 36.
    EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{20, 12}, {36, 12}}));
    ASSERT_EQ(m->CoefficientEdits.size(), 2u);
    // CoefficientEdits is indexed [output - 1][coefficient]; the text is compared with the same
    // exponent formatting call, seven digits, not with a literal.
    EXPECT_EQ(m->CoefficientEdits[0][1]->objectName(), "Edit158");
    EXPECT_EQ(m->CoefficientEdits[0][1]->text(), FloatToStrF(0.16f, FloatFormat::Exponent, 7, 2));
    EXPECT_EQ(m->CoefficientEdits[1][0]->objectName(), "Edit163");
    EXPECT_EQ(m->CoefficientEdits[1][2]->text(), FloatToStrF(1.0e-6f, FloatFormat::Exponent, 7, 2));
    EXPECT_TRUE(Marked().isEmpty());
    // The record keeps the floats read as well as the page, e.g. output 1's first coefficient 4.0.
    EXPECT_FLOAT_EQ(StromoutRecord.I1Coefficients[0], 4.0f);
    EXPECT_FLOAT_EQ(StromoutRecord.I2Coefficients[1], 0.155f);

    // No measuring page, no termination, no data root.
    EXPECT_EQ(m->TerminationOn, nullptr);
    EXPECT_EQ(Main()->DataNode, nullptr);
    ClickTreeChild(ModuleNode::Parameter);
    EXPECT_EQ(Current()->objectName(), "TabSheet41");
    ClickTreeChild(ModuleNode::Calibration);
    // Pump lets queued events run before the shown page is checked.
    Pump(200);
    EXPECT_EQ(Current()->objectName(), "TabSheet42");
    EXPECT_EQ(Main()->DeviceNode->child(3)->text(0), "Production");
}

// "set" sends the typed float at once; a text that is no number drives no output.
TEST_F(OutputModulesTest, SetWritesTheTemporaryValueAndRefusesNoNumber)
{
    // One row per profile and typed text: index picks both the edit and its "set" button, reg is
    // the holding register that must get value with function 16, and status is the text shown for
    // that write.
    struct Case {
        const char *profile;
        int index;               // temporary value of the page
        const char *edit, *button;
        const char *text;
        int reg;                 // 0: refused
        float value;
        const char *status;
    };
    // On both types index 0 goes to register 248 and index 1 to 250; a comma decimal ("12,5") and
    // an exponent ("1e1" gives 10) are taken, while "abc", an empty text and a trailing letter
    // ("1,5x") send nothing.
    const Case cases[] = {
        {"stromout", 0, "Edit153", "Button192", "12,5", 248, 12.5f, "Write temporary current output 1 value"},
        {"stromout", 1, "Edit156", "Button203", "20", 250, 20.0f, "Write temporary current output 2 value"},
        {"stromout", 0, "Edit153", "Button192", "abc", 0, 0, nullptr},
        {"stromout", 1, "Edit156", "Button203", "", 0, 0, nullptr},
        {"relais", 0, "Edit174", "Button225", "3.3", 248, 3.3f, "Write temporary relay output 1 value"},
        {"relais", 1, "Edit175", "Button226", "1e1", 250, 10.0f, "Write temporary relay output 2 value"},
        {"relais", 1, "Edit175", "Button226", "1,5x", 0, 0, nullptr},
    };
    std::string connected;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.text);
        // Rows are grouped by profile, so the module is reconnected and its parameter page opened
        // only when the profile changes.
        if (connected != c.profile) {
            Reconnect(c.profile);
            connected = c.profile;
            ClickTreeChild(ModuleNode::Parameter);
        }
        TModulePage *m = Module();
        QLineEdit *edit = m->TemporaryEdits[size_t(c.index)];
        ASSERT_EQ(edit->objectName(), c.edit);
        ASSERT_EQ(m->TemporaryButtons[size_t(c.index)]->objectName(), c.button);
        Type(edit, c.text);
        // A temporary value sets no change mark, so "write changes" never picks it up.
        EXPECT_EQ(Tag(edit), 0);   // no change mark
        ExpectSingleWrite(m->TemporaryButtons[size_t(c.index)], 16, c.reg, c.status);
        if (c.reg) {
            EXPECT_FLOAT_EQ(device->holdingFloat(c.reg), c.value);
        }
    }
}

TEST_F(OutputModulesTest, CurrentOutputOffersNoSettingsFile)
{
    ConnectModule("stromout");
    // The configuration menu itself stays visible for this type; only its load and save entries
    // are hidden.
    ASSERT_TRUE(Main()->Configuration1->menuAction()->isVisible());
    EXPECT_FALSE(Main()->Load1->isVisible());
    EXPECT_FALSE(Main()->Save1->isVisible());
    // Even a stray trigger asks nothing and leaves no file behind.
    dialogs->fileAnswers.push_back(dir.filePath("out.cfg"));
    dialogs->asked.clear();
    Main()->Save1->trigger();
    Main()->Load1->trigger();
    EXPECT_TRUE(dialogs->asked.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // The next type with a settings file offers both again.
    dialogs->fileAnswers.clear();
    // Visibility follows the connected type, so reconnecting to "puls" shows both entries again.
    Reconnect("puls");
    EXPECT_TRUE(Main()->Load1->isVisible());
    EXPECT_TRUE(Main()->Save1->isVisible());
}

TEST_F(OutputModulesTest, ApplyAfterAFitWritesTheOutputChosenByKanal)
{
    ConnectModule("stromout");
    TModulePage *m = Module();
    // Output 2 is fitted first, so the second pass can show that applying output 1 leaves output
    // 2's registers alone.
    for (int output : {2, 1}) {
        SCOPED_TRACE(output);
        ClickTreeChild(ModuleNode::Calibration);
        ClickAsUser(output == 1 ? m->Calibrate1 : m->Calibrate2);
        EXPECT_EQ(Kanal(), output);
        ASSERT_EQ(Current(), Fitting()->TabSheet6);
        // No live value: the points are typed.
        EXPECT_TRUE(Fitting()->CheckBox2->isHidden());
        FitOrderOne({{"4", "0"}, {"20", "100"}});   // c0 = -25, c1 = 6.25
        device->clearRequests();
        dialogs->questionAnswers = {true};
        ClickAsUser(Fitting()->Button15);
        EXPECT_EQ(dialogs->asked.back().text, "Write coefficients to Ostrel Current Output?");
        // The coefficients are sent under KoeffTimer; once it has stopped, the apply has sent all
        // its writes.
        ASSERT_TRUE(WaitUntil([&] { return !Main()->KoeffTimer->isActive(); }, 4000));
        SentSoFar();   // the last write is in the log
        // The six written registers start at the output's base, 20 or 36, two apart, e.g. 36, 38,
        // ..., 46 for output 2.
        const uint16_t base = output == 1 ? 20 : 36;
        EXPECT_EQ(WrittenRegisters(), std::vector<uint16_t>({uint16_t(base), uint16_t(base + 2), uint16_t(base + 4),
                                                             uint16_t(base + 6), uint16_t(base + 8),
                                                             uint16_t(base + 10)}));
        EXPECT_FLOAT_EQ(device->holdingFloat(base), -25.0f);
        EXPECT_FLOAT_EQ(device->holdingFloat(base + 2), 6.25f);
        // The page shows the written slope again, and no mark is left.
        EXPECT_EQ(m->CoefficientEdits[size_t(output - 1)][1]->text(), FloatToStrF(6.25, FloatFormat::Exponent, 7, 2));
        EXPECT_TRUE(Marked().isEmpty());
    }
    // The output applied first keeps its fit; the module's other values stay.
    EXPECT_FLOAT_EQ(device->holdingFloat(40), 0.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(36), -25.0f);
}

TEST_F(OutputModulesTest, CurrentOutputWriteChangesWritesMarkedCoefficientsInOrder)
{
    ConnectModule("stromout");
    TModulePage *m = Module();
    ClickTreeChild(ModuleNode::Parameter);
    // Edit [1][2] is output 2's third coefficient, register 36 + 2*2 = 40, and edit [0][3] is
    // output 1's fourth, 20 + 3*2 = 26; though typed in the other order, they are written 26
    // before 40.
    Type(m->CoefficientEdits[1][2], "2,5E-06");
    Type(m->CoefficientEdits[0][3], "0.001");
    device->clearRequests();
    dialogs->questionAnswers = {true};
    ClickAsUser(m->WriteChanges);
    // The whole write run is waited for before the written registers are listed.
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 9000));
    EXPECT_EQ(WrittenRegisters(), std::vector<uint16_t>({26, 40}));
    EXPECT_FLOAT_EQ(device->holdingFloat(26), 0.001f);
    EXPECT_FLOAT_EQ(device->holdingFloat(40), 2.5e-6f);
    EXPECT_TRUE(Marked().isEmpty());
}

TEST_F(OutputModulesTest, RelayShowsTenDigitsAndWritesOnlyTheEditedCoefficient)
{
    ConnectModule("relais");
    TModulePage *m = Module();
    // A relay output holds two float coefficients, four registers, again from 20 and 36.
    EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{20, 4}, {36, 4}}));
    // Relay coefficients show nine decimals, e.g. "1.500000000E+00", ten significant digits in
    // all.
    EXPECT_EQ(m->CoefficientEdits[0][0]->text(), "1.500000000E+00");
    EXPECT_EQ(m->CoefficientEdits[0][1]->text(), "-2.500000000E-01");
    EXPECT_EQ(m->CoefficientEdits[1][1]->objectName(), "Edit173");
    EXPECT_EQ(m->CoefficientEdits[1][1]->text(), "1.250000000E-01");
    EXPECT_FLOAT_EQ(RelaisRecord.R2Coefficients[0], 2.0f);
    EXPECT_TRUE(Marked().isEmpty());
    EXPECT_EQ(Main()->DataNode, nullptr);
    // Unlike the current output, the relay hides the whole configuration menu.
    EXPECT_FALSE(Main()->Configuration1->menuAction()->isVisible());

    ClickTreeChild(ModuleNode::Parameter);
    EXPECT_EQ(Current()->objectName(), "TabSheet43");
    // "0,5" goes to edit [1][1], register 36 + 2 = 38; being the only marked edit, it makes "write
    // changes" send one function-16 write and show the value again in ten digits.
    Type(m->CoefficientEdits[1][1], "0,5");
    device->clearRequests();
    dialogs->questionAnswers = {true};
    ClickAsUser(m->WriteChanges);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 6000));
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0].function, 16);
    EXPECT_EQ(Writes()[0].address, 38);
    EXPECT_FLOAT_EQ(device->holdingFloat(38), 0.5f);
    EXPECT_EQ(m->CoefficientEdits[1][1]->text(), "5.000000000E-01");
    EXPECT_TRUE(Marked().isEmpty());

    // A single "write" sends its coefficient with its own status text.
    Type(m->CoefficientEdits[1][0], "-1");
    device->clearRequests();
    // The per-coefficient button writes at once and names the coefficient and the output in the
    // status bar.
    ClickAsUser(m->CoefficientButtons[1][0]);
    ASSERT_TRUE(device->waitForRequests(1, kWaitMs));
    EXPECT_EQ(device->requests()[0].address, 36);
    EXPECT_FLOAT_EQ(device->holdingFloat(36), -1.0f);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Write new coefficient A0 for output 2");
}

TEST_F(OutputModulesTest, StartKeepsTheRelayRecordAndClearsItsMarks)
{
    ConnectModule("relais");
    TModulePage *m = Module();
    ClickTreeChild(ModuleNode::Parameter);
    // Typing 7 marks Edit170, output 1's first coefficient, without writing it.
    Type(m->CoefficientEdits[0][0], "7");
    ASSERT_EQ(Marked(), QStringList{"Edit170"});
    // The current-output record gets a value here to show that "Start" clears it.
    StromoutRecord.I1Coefficients[0] = 3.0f;
    // "Modbus" of the serial root opens the page with "Start".
    const QRect modbus = Main()->TreeView1->visualItemRect(Main()->RootNode->child(0));
    // A point 6 pixels in from the item's left edge hits the label of the serial root's first
    // child.
    ClickAsUserAt(Main()->TreeView1->viewport(), modbus.topLeft() + QPoint(6, modbus.height() / 2));
    ASSERT_EQ(Current(), Main()->TabSheet1);
    ClickAsUser(Main()->Button5);     // "Start"
    ClickAsUser(Main()->Button5);     // and stop the search at once
    // The search removes the device node; the relay record still holds the values read from the
    // device, not the typed 7, while the current-output record is zeroed and no marks remain.
    EXPECT_EQ(Main()->DeviceNode, nullptr);
    EXPECT_FLOAT_EQ(RelaisRecord.R1Coefficients[0], 1.5f);
    EXPECT_FLOAT_EQ(RelaisRecord.R1Coefficients[1], -0.25f);
    EXPECT_FLOAT_EQ(RelaisRecord.R2Coefficients[1], 0.125f);
    EXPECT_FLOAT_EQ(StromoutRecord.I1Coefficients[0], 0.0f);
    EXPECT_TRUE(Marked().isEmpty());
}

} // namespace

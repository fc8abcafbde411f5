// The oxygen module against the simulator: the unit register in the
// configuration read and its write, the one-point calibration on its own
// page, the log header with the unit and the settings file's unit line.
#include "e2e/test_module_fixture.h"
#include "support/main_input.h"

#include "app/Monitor.h"
#include "devices/conductivity/core/fitting_workbench.h"
#include "platform/core/number_text.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>

#include <cmath>

namespace {

// Connects the oxygen profile with register 208 preset and clicks radios on their indicator. It
// drives the calibration page's live reading and detects the end of a coefficient run.
class O2Test : public ModuleFixture {
protected:
    // The module in mg/l (0) or % (1).
    void Connect(uint16_t unit) { ConnectModule("o2", 1, {{208, unit}}); }

    // Clicks 8 px from the left edge at mid height, where the indicator is.
    void Click(QRadioButton *radio) { ClickAsUserAt(radio, QPoint(8, radio->height() / 2)); }

    // Reads live values on the calibration page until raw value and temperature are in.
    void ReadOnCalibrationPage()
    {
        TModulePage *m = Module();
        ClickTreeChild(ModuleNode::Calibration);
        ASSERT_EQ(Current(), m->CalibrationPage);
        ClickAsUser(m->CalibrationReadButton);
        // The simulator's raw value is 50.000 and its temperature 25.000. Reading keeps running
        // afterwards, so callers press the read button again to stop it.
        ASSERT_TRUE(WaitUntil([&] { return m->RawEdit->text() == "50.000"; }, 2500));
        EXPECT_TRUE(Main()->ReadTimer->isActive());
        EXPECT_EQ(m->CalibrationTemperatureEdit->text(), "25.000");
    }

    bool CoefficientRunEnded() const
    {
        // An inactive timer alone is also the state before a run starts, so the tag must also have
        // reached 7.
        return !Main()->KoeffTimer->isActive() && Tag(Main()->KoeffTimer) >= 7;
    }
};

// Unit 0 gives the mg/l layout, while 1 and 2 both give the % layout. The unit label's tag keeps
// the raw register value, 2 included.
TEST_F(O2Test, FourStepReadShowsTheModulesUnit)
{
    struct Case {
        uint16_t unit;
        bool percent;
        const char *button, *unitText;
    };
    const Case cases[] = {{0, false, "mg/l Calibration", "mg/l"}, {1, true, "100% Calibration", "%"},
                          {2, true, "100% Calibration", "%"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        if (device) {
            TearDown();
            SetUp();
        }
        Connect(c.unit);
        TModulePage *m = Module();
        // The unit read at 208 comes between the identification and the two coefficient reads.
        EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {208, 1}, {20, 12}, {36, 12}}));
        EXPECT_EQ(Tag(m->UnitLabel), c.unit);   // the register value as read
        EXPECT_EQ(m->UnitSecond->isChecked(), c.percent);
        EXPECT_EQ(m->UnitFirst->isChecked(), !c.percent);
        EXPECT_EQ(m->CalibrationButton->text(), c.button);
        EXPECT_EQ(m->ValueUnitLabel->text(), c.unitText);
        // In % mode the reference edit and its label are hidden.
        EXPECT_EQ(m->ReferenceEdit->isHidden(), c.percent);
        EXPECT_EQ(m->ReferenceLabel->isHidden(), c.percent);
        // Nothing is marked after the read: the unit radios and the termination all have tag 0.
        EXPECT_EQ(Tag(m->UnitFirst) + Tag(m->UnitSecond) + Tag(m->TerminationOn), 0);
        // Coefficients[2] is the pressure edited as A2, 1013.25 in this profile.
        EXPECT_FLOAT_EQ(O2Record.Coefficients[2], 1013.25f);
        EXPECT_FLOAT_EQ(O2Record.TempCoefficients[0], -14.0672f);
        EXPECT_EQ(m->CoefficientEdits[0][2]->objectName(), "Edit36");
        EXPECT_EQ(Main()->statusBar()->currentMessage(), "Configuration was read");
    }
}

// Each radio is clicked and then sent with the unit's own button as one function 6 write to 208.
// The page layout follows the written unit without a reconnect.
TEST_F(O2Test, UnitWriteSendsTheRadioAndSwitchesThePage)
{
    Connect(0);
    TModulePage *m = Module();
    ClickTreeChild(ModuleNode::Parameter);
    struct Case {
        QRadioButton *radio;
        uint16_t value;
        const char *button;
        bool referenceShown;
    };
    // First to % (1) from the mg/l start, then back to mg/l (0), covering both directions.
    const Case cases[] = {{m->UnitSecond, 1, "100% Calibration", false}, {m->UnitFirst, 0, "mg/l Calibration", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        Click(c.radio);
        EXPECT_EQ(Tag(c.radio), 1);
        device->clearRequests();
        ClickAsUser(m->UnitWrite);
        ASSERT_TRUE(device->waitForRequests(1, kWaitMs));
        const sim::Request w = device->requests()[0];
        EXPECT_EQ(w.function, 6);
        EXPECT_EQ(w.address, 208);
        EXPECT_EQ(w.countOrValue, c.value);
        EXPECT_EQ(device->holding(208), c.value);
        EXPECT_EQ(Tag(m->UnitLabel), c.value);
        EXPECT_EQ(m->CalibrationButton->text(), c.button);
        EXPECT_EQ(m->ReferenceEdit->isHidden(), !c.referenceShown);
        EXPECT_EQ(Main()->statusBar()->currentMessage(), "Write O2 Unit");
    }
    // The monitor names the unit the page shows.
    OpenDataPage(Main());
    // After the last case the unit is mg/l again, so the monitor title carries [mg/l].
    PressAsUser(Main()->Button12);
    EXPECT_EQ(Form1->Title(), "O2 [mg/l]");
    Form1->hide();
}

// With reference 8, raw 50 and temperature 25, the fit gives A0 near 24.0823 and A1 of 0. After
// yes, these go out together with the other four first-group coefficients.
TEST_F(O2Test, MglCalibrationWritesA0AndZeroAfterYes)
{
    Connect(0);
    TModulePage *m = Module();
    ReadOnCalibrationPage();
    ASSERT_FALSE(m->ReferenceEdit->isHidden());
    Type(m->ReferenceEdit, "8");
    device->clearRequests();
    dialogs->questionAnswers = {true};
    ClickAsUser(m->CalibrationButton);
    // Pressing calibrate stops live reading, and both read toggles show it.
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(Tag(m->ReadButton), 0);
    EXPECT_EQ(Tag(m->CalibrationReadButton), 0);
    EXPECT_EQ(dialogs->asked.back().text, "Write coefficients to Ostrel O2?");
    EXPECT_NEAR(FitCoefficients[0], 24.0823, 1e-4);
    EXPECT_EQ(FitCoefficients[1], 0.0);
    EXPECT_EQ(m->CoefficientEdits[0][0]->text(), FloatToStrF(FitCoefficients[0], FloatFormat::Exponent, 7, 2));
    // The new A0 is shown in exponent format and stays marked while the write run is under way.
    EXPECT_EQ(Tag(m->CoefficientEdits[0][0]), 1);
    ASSERT_TRUE(WaitUntil([&] { return CoefficientRunEnded(); }, 4000));
    SentSoFar();   // the last write is in the log
    // All six, pressure and salinity as shown.
    EXPECT_EQ(WrittenRegisters(), std::vector<uint16_t>({20, 22, 24, 26, 28, 30}));
    EXPECT_NEAR(device->holdingFloat(20), 24.0823, 1e-4);
    // A1 is exactly 0, so an exact comparison is used.
    EXPECT_EQ(device->holdingFloat(22), 0.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(24), 1013.25f);
    EXPECT_EQ(device->holdingFloat(26), 0.0f);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

// Every refusal says why and leaves module, edits and the last fit alone.
TEST_F(O2Test, CalibrationRefusalsAndCancelWriteNothing)
{
    // Each case restores reference 8 and raw 50, then spoils one edit. A question, if asked, is
    // answered Cancel.
    Connect(0);
    TModulePage *m = Module();
    ReadOnCalibrationPage();
    // A second press stops the live reading before the raw edit is typed into.
    ClickAsUser(m->CalibrationReadButton);
    struct Case {
        const char *name;
        QLineEdit *edit;
        const char *text;
        const char *message;   // empty: a question, answered Cancel
    };
    const Case cases[] = {
        {"no reference", m->ReferenceEdit, "", "No reference value!"},
        {"reference 0", m->ReferenceEdit, "0", "The reference value must be above 0. Nothing calculated or written."},
        {"raw 0", m->RawEdit, "0", "The raw value must be above 0. Nothing calculated or written."},
        {"pressure no number", m->CoefficientEdits[0][2], "1013,25x", "'1013,25x'"},
        {"cancel", m->RawEdit, "50", ""},
    };
    const QString a0Before = m->CoefficientEdits[0][0]->text();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Type(m->ReferenceEdit, "8");
        Type(m->RawEdit, "50");
        Type(c.edit, c.text);
        // Sentinel fit values that every refusal must leave as they are.
        FitCoefficients = {1, 2, 3, 4, 5, 6};
        dialogs->asked.clear();
        dialogs->questionAnswers = {false};
        device->clearRequests();
        ClickTreeChild(ModuleNode::Calibration);
        ClickAsUser(m->CalibrationButton);
        // A non-empty message means a refusal before any question; the empty one is the cancel
        // case.
        if (*c.message) {
            ASSERT_EQ(dialogs->messages().size(), 1);
            EXPECT_TRUE(dialogs->messages()[0].contains(c.message)) << dialogs->messages()[0].toStdString();
            EXPECT_EQ(dialogs->count("question"), 0);
        } else {
            EXPECT_EQ(dialogs->count("question"), 1);
            EXPECT_TRUE(dialogs->messages().isEmpty());
        }
        // Pumps 500 ms so a write, if started, would have reached the device.
        Pump(500);
        EXPECT_TRUE(device->requests().empty());
        EXPECT_FALSE(Main()->KoeffTimer->isActive());
        EXPECT_EQ(FitCoefficients, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(m->CoefficientEdits[0][0]->text(), a0Before);
        // Restores the pressure edit that one case spoils, so it cannot cause a refusal in later
        // cases.
        Type(m->CoefficientEdits[0][2], "1013.25");
    }
}

// In % mode the calibration ignores the reference edit, and the log header names the unit as O2 %.
TEST_F(O2Test, PercentModeIgnoresTheReferenceAndLogsTheUnit)
{
    Connect(1);
    TModulePage *m = Module();
    dialogs->fileAnswers.push_back(dir.filePath("o2"));
    Main()->CheckBox1->setChecked(true);
    ReadOnCalibrationPage();
    EXPECT_EQ(m->LiveEdits[0]->text(), "8.250");
    EXPECT_EQ(m->LiveEdits[1]->text(), "25.000");
    EXPECT_EQ(Tag(m->ReadButton), 1);   // the measuring page's button shows the same state
    ClickAsUser(m->CalibrationReadButton);
    PressInWindow(Main(), Main()->Button91);

    QFile log(dir.filePath("o2.csv"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Needs the header, at least one row and the empty piece after the final newline.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QString::fromUtf8("DateTime;O2 %;Temperature °C;\r").toLatin1());
    EXPECT_TRUE(lines[1].endsWith(";8.250;25.000;\r")) << lines[1].toStdString();

    // A stale reference is neither demanded nor read.
    m->ReferenceEdit->setText("stale");
    dialogs->questionAnswers = {true};
    ClickAsUser(m->CalibrationButton);
    EXPECT_TRUE(dialogs->messages().isEmpty());
    // The expected A0 depends only on the raw value 50, not on the reference.
    EXPECT_NEAR(FitCoefficients[0], std::log10(50.0) + 22930.0 / 1025.0, 1e-5);
    ASSERT_TRUE(WaitUntil([&] { return CoefficientRunEnded(); }, 4000));
    EXPECT_NEAR(device->holdingFloat(20), std::log10(50.0) + 22930.0 / 1025.0, 1e-5);
}

// The radio on "%" before it is written: the module (still mg/l) demands a
// reference, the formula follows the radio.
TEST_F(O2Test, UnwrittenRadioDecidesTheFormulaNotTheDemand)
{
    // The radio is on % but unwritten. The reference is still demanded because the module reads
    // mg/l, yet the computed A0 matches the percent-mode value.
    Connect(0);
    TModulePage *m = Module();
    ClickTreeChild(ModuleNode::Parameter);
    Click(m->UnitSecond);
    ReadOnCalibrationPage();
    ClickAsUser(m->CalibrationReadButton);
    ClickAsUser(m->CalibrationButton);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages()[0], "No reference value!");
    Type(m->ReferenceEdit, "8");
    // Cancel first: one question and nothing written.
    dialogs->questionAnswers = {false};
    ClickAsUser(m->CalibrationButton);
    EXPECT_EQ(dialogs->count("question"), 1);
    // Zeroed so the next check shows the fit really ran.
    FitCoefficients.fill(0);
    dialogs->questionAnswers = {true};
    ClickAsUser(m->CalibrationButton);
    EXPECT_NEAR(FitCoefficients[0], std::log10(50.0) + 22930.0 / 1025.0, 1e-5);
    // Stops the coefficient run started by the yes answer instead of waiting for it.
    Main()->KoeffTimer->stop();
}

// Saves % settings and loads them into an mg/l module. Write changes must then send the unit first
// and then the coefficients.
TEST_F(O2Test, SettingsFileCarriesTheUnitAndItsMarkWritesIt)
{
    Connect(1);
    const QString file = dir.filePath("o2.cfg");
    const QList<QByteArray> lines = SaveSettings("o2.cfg");
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], "Ostrel O2\r");
    EXPECT_EQ(lines[3], "Termination: on\r");
    EXPECT_TRUE(lines[4].startsWith("Date: "));
    EXPECT_EQ(lines[5], "O2 Unit: %\r");
    EXPECT_EQ(lines[6], "O2 coefficients\r");
    EXPECT_EQ(lines[9], ("A2: " + Module()->CoefficientEdits[0][2]->text() + "\r").toLatin1());
    EXPECT_EQ(lines[13], "Temperature coefficients\r");

    // Into a module in mg/l: the radio changes and is marked, "write changes" writes 1 to 208.
    TearDown();
    SetUp();
    Connect(0);
    TModulePage *m = Module();
    dialogs->fileAnswers.push_back(file);
    ChooseFromMenu(Main(), Main()->Load1);
    // The load sets the % radio and marks it, since it differs from the module's 0.
    EXPECT_TRUE(m->UnitSecond->isChecked());
    EXPECT_EQ(Tag(m->UnitSecond), 1);
    device->clearRequests();
    dialogs->questionAnswers = {true};
    ClickTreeChild(ModuleNode::Parameter);
    ClickAsUser(m->WriteChanges);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 12000));
    const std::vector<sim::Request> w = Writes();
    ASSERT_EQ(w.size(), 13u);   // unit first, then the twelve coefficients
    // The unit goes out as a function 6 write of 1 to 208, before the first coefficient at 20.
    EXPECT_EQ(w[0].function, 6);
    EXPECT_EQ(w[0].address, 208);
    EXPECT_EQ(w[0].countOrValue, 1);
    EXPECT_EQ(w[1].address, 20);
    EXPECT_EQ(w[12].address, 46);
    // The read-back shows the module in %.
    EXPECT_EQ(Tag(m->UnitLabel), 1);
    EXPECT_EQ(m->CalibrationButton->text(), "100% Calibration");
}

} // namespace

// The pulse-input (112) and Modbus-CAN (108) modules against the simulator:
// configuration read, the register settings with their limits, the settings
// file, live values, the sensor and unit writes with their re-read.
#include "e2e/test_module_fixture.h"
#include "support/main_input.h"

#include "platform/wait.h"

#include "platform/core/number_text.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

class IoModulesTest : public ModuleFixture {
protected:
    QStringList Marked() const { return MarkedControls(Module()); }
    template <class W>
    W *Control(const char *name) const
    {
        // Searches the whole main window, not only the module page. A missing name fails the
        // current test but still returns nullptr, so a later dereference in that test would crash
        // it.
        W *w = Main()->findChild<W *>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Chooses an item as a person does: focus and a key.
    static void ChooseByKey(QComboBox *combo, Qt::Key key, int times = 1)
    {
        // Qt sends key clicks to the focused widget, so focus is set first. Each click moves one
        // step; for example, times = 2 with Key_Down moves two items down.
        combo->setFocus();
        for (int i = 0; i < times; ++i)
            QTest::keyClick(combo, key);
    }
};

TEST_F(IoModulesTest, PulseReadFillsThePageAndTheMeasuringPageStopsReading)
{
    ConnectModule("puls");
    TModulePage *m = Module();
    // Reads in order, as (start register, count): 12 registers from 20 and from 36 hold the six
    // float coefficients of inputs 1 and 2. The 4 registers from 208 hold the two types and two
    // debounce times. The 2 registers from 245 hold the two intervals.
    EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{20, 12}, {36, 12}, {208, 4}, {245, 2}}));
    EXPECT_EQ(Control<QComboBox>("ComboBox12")->currentText(), "Frequence (edge trigger)");
    EXPECT_EQ(Control<QComboBox>("ComboBox13")->currentText(), "Frequency (debounced)");
    EXPECT_EQ(Control<QLineEdit>("Edit184")->text(), "50");
    EXPECT_EQ(Control<QLineEdit>("Edit185")->text(), "20");
    EXPECT_EQ(Control<QLineEdit>("Edit180")->text(), "60");
    EXPECT_EQ(Control<QLineEdit>("Edit181")->text(), "3600");
    // The coefficients are compared with FloatToStrF's own output in the same format (7 digits, 2
    // exponent digits), so the test does not depend on how exponent text is spelled.
    EXPECT_EQ(Control<QLineEdit>("Edit190")->text(), FloatToStrF(0.0, FloatFormat::Exponent, 7, 2));
    EXPECT_EQ(Control<QLineEdit>("Edit183")->text(), FloatToStrF(2.0, FloatFormat::Exponent, 7, 2));
    // A read that has just ended leaves no control marked as changed.
    EXPECT_TRUE(Marked().isEmpty());
    // The record keeps the raw register values. Index 1 is input 2, whose type 2 is the item shown
    // in ComboBox13.
    EXPECT_EQ(PulsRecord.DigitalInputType[1], 2);
    EXPECT_EQ(PulsRecord.DebounceTime[0], 50);
    EXPECT_EQ(PulsRecord.Interval[1], 3600);
    EXPECT_FLOAT_EQ(PulsRecord.In2Coefficients[0], 0.5f);
    EXPECT_NE(Main()->DataNode, nullptr);

    // Child 2 of the module node is the measuring page (the children are info, parameter,
    // measuring).
    ClickTreeChild(2);   // Info, Parameter, Measuring
    ASSERT_EQ(Current()->objectName(), "TabSheet45");
    ClickAsUser(m->ReadButton);
    // The live read answers asynchronously, so the test waits up to 2.5 s for the second live
    // value to appear.
    ASSERT_TRUE(WaitUntil([&] { return !m->LiveEdits[1]->text().isEmpty(); }, 2500));
    EXPECT_EQ(m->LiveEdits[0]->text(), "123.500");
    EXPECT_EQ(m->LiveEdits[1]->text(), "7.250");
    // Going to the parameter page does not stop the cyclic reading started on the measuring page.
    ClickTreeChild(ModuleNode::Parameter);
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    // Showing the measuring page stops what runs; its button shows it stopped.
    ClickTreeChild(2);
    // Entering the measuring page again stops the timer and resets the read button's tag to 0, the
    // stopped state.
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(Tag(m->ReadButton), 0);
}

// Debounce and interval: limits capped, a non-number or a negative value refused.
TEST_F(IoModulesTest, PulseDebounceAndIntervalLimits)
{
    ConnectModule("puls");
    ClickTreeChild(ModuleNode::Parameter);
    // Each case gives the text typed, the button pressed, the register it writes, the value then
    // expected in the device (-1 for refused) and the status text after the write.
    struct Case {
        const char *edit, *button, *text;
        int reg;
        int written;             // -1: refused with a message
        const char *status;
    };
    // Values above the limit are capped: 300 becomes 255 for debounce, and 70000 becomes 65535 for
    // an interval. " 0 " is trimmed and written as 0. "-1", "abc" and "1,5" are refused with no
    // write.
    const Case cases[] = {
        {"Edit184", "Button236", "300", 210, 255, "Write new Debounce Timeout 1"},
        {"Edit184", "Button236", "255", 210, 255, "Write new Debounce Timeout 1"},
        {"Edit185", "Button237", " 0 ", 211, 0, "Write new Debounce Timeout 2"},
        {"Edit184", "Button236", "-1", 210, -1, nullptr},
        {"Edit185", "Button237", "abc", 211, -1, nullptr},
        {"Edit180", "Button230", "70000", 245, 65535, "Write new interval value"},
        {"Edit181", "Button231", "65535", 246, 65535, "Write new interval value"},
        {"Edit180", "Button230", "-1", 245, -1, nullptr},
        {"Edit181", "Button231", "1,5", 246, -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.text);
        Type(Control<QLineEdit>(c.edit), c.text);
        // Function 6 is a single-register write. Refused cases pass register 0 and a null status
        // instead of the case's register.
        ExpectSingleWrite(Control<QPushButton>(c.button), 6, c.written < 0 ? 0 : c.reg, c.status);
        if (c.written < 0)
            EXPECT_TRUE(!dialogs->messages().isEmpty()
                        && dialogs->messages()[0].contains(QString(c.text).trimmed()));
        else
            EXPECT_EQ(device->holding(c.reg), c.written);
    }
}

TEST_F(IoModulesTest, PulseTypeWithoutItemSendsNothingAndAChosenItemMarksItsPanel)
{
    // Register 209 is preset to 7, which has no item in the combo. The combo therefore stays at
    // index -1 while the record still keeps 7.
    ConnectModule("puls", 1, {{209, 7}});
    auto *combo = Control<QComboBox>("ComboBox13");
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(PulsRecord.DigitalInputType[1], 7);
    ClickTreeChild(ModuleNode::Parameter);
    device->clearRequests();
    Main()->statusBar()->showMessage("before");
    // With no item chosen, the write button sends nothing and leaves the status text alone. The
    // 300 ms pump gives a late request time to show up.
    ClickAsUser(Control<QPushButton>("Button233"));
    Pump(300);
    EXPECT_TRUE(device->requests().empty());
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "before");

    // End picks the last item. Choosing it marks only Panel66, the panel around input 2's type.
    ChooseByKey(combo, Qt::Key_End);
    EXPECT_EQ(combo->currentText(), "Watchdog (only CAN)");
    EXPECT_EQ(Marked(), QStringList{"Panel66"});
    ClickAsUser(Control<QPushButton>("Button233"));
    ASSERT_TRUE(device->waitForRequests(1, kWaitMs));
    EXPECT_EQ(device->requests()[0].address, 209);
    // The last item's index, 3, is what lands in register 209, so the item index is the written
    // value.
    EXPECT_EQ(device->holding(209), 3);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Write new Input 2 type");
}

TEST_F(IoModulesTest, PulseSettingsRoundTripWritesTheLoadedValuesInTheRunsOrder)
{
    ConnectModule("puls");
    TModulePage *m = Module();
    const QString file = dir.filePath("puls.cfg");
    // SaveSettings returns the saved file split into lines. The 24 text lines are followed by one
    // empty piece after the last line end.
    QList<QByteArray> lines = SaveSettings("puls.cfg");
    ASSERT_EQ(lines.size(), 25);
    EXPECT_TRUE(lines.takeLast().isEmpty());
    // Each expected line keeps its trailing "\r", because the file ends every line with "\r\n" (24
    // times, checked below).
    const auto line = [](const QString &text) { return (text + "\r").toLatin1(); };
    EXPECT_EQ(lines[0], line("Ostrel Digital Input"));
    EXPECT_EQ(lines[1], line("Serial Number: 123"));
    EXPECT_EQ(lines[2], line("Slave ID: 1"));
    EXPECT_TRUE(lines[3].startsWith("Date: "));
    EXPECT_EQ(lines[4], line("Digital Input 1 coefficients"));
    EXPECT_EQ(lines[5], line("A0_1: " + m->CoefficientEdits[0][0]->text()));
    EXPECT_EQ(lines[10], line("A5_1: " + m->CoefficientEdits[0][5]->text()));
    // A type line holds the register value and the item text, separated by ';'.
    EXPECT_EQ(lines[11], line("Typ IN1: 1;Frequence (edge trigger)"));
    EXPECT_EQ(lines[12], line("DEBOUNCE IN1: 50"));
    EXPECT_EQ(lines[13], line("INTERVAL IN1: 60"));
    EXPECT_EQ(lines[14], line("Digital Input 2 coefficients"));
    EXPECT_EQ(lines[16], line("A1_2: " + m->CoefficientEdits[1][1]->text()));
    EXPECT_EQ(lines[21], line("Typ IN2: 2;Frequency (debounced)"));
    EXPECT_EQ(lines[22], line("DEBOUNCE IN2: 20"));
    EXPECT_EQ(lines[23], line("INTERVAL IN2: 3600"));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().count("\r\n"), 24);

    // Another module with other settings takes the file.
    std::map<int, uint16_t> other{{208, 0}, {209, 0}, {210, 5}, {211, 6}, {245, 7}, {246, 8}};
    // Registers 20 to 46 in steps of 2 give every coefficient float of both inputs the value 99.
    // Registers 32 and 34 are also set, though they lie outside both reads.
    for (int reg = 20; reg < 48; reg += 2)
        sim::putFloat(other, reg, 99.0f);
    Reconnect("puls", other);
    m = Module();
    dialogs->fileAnswers.push_back(file);
    // Load1 asks for a file through the dialog stub, which answers with the file saved above.
    ChooseFromMenu(Main(), Main()->Load1);
    EXPECT_EQ(Control<QComboBox>("ComboBox12")->currentIndex(), 1);
    EXPECT_EQ(Control<QComboBox>("ComboBox13")->currentIndex(), 2);
    EXPECT_EQ(Control<QLineEdit>("Edit185")->text(), "20");
    EXPECT_EQ(Control<QLineEdit>("Edit181")->text(), "3600");
    // Loaded types stay unmarked: the run does not write them.
    const QStringList marked = Marked();
    // 16 marks: two debounce times, two intervals and twelve coefficients, matching the 16 writes
    // below. The types are loaded into the combos (indexes 1 and 2) without a mark.
    EXPECT_EQ(marked.size(), 16);
    EXPECT_FALSE(marked.contains("Panel65"));
    EXPECT_FALSE(marked.contains("Panel66"));

    device->clearRequests();
    dialogs->questionAnswers = {true};
    ClickTreeChild(ModuleNode::Parameter);
    ClickAsUser(m->WriteChanges);
    // The write run first asks a question, answered yes here, and writes register by register, so
    // up to 12 s is allowed.
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 12000));
    // The writes go per input: debounce, interval, then the six coefficients. The type registers
    // 208 and 209 are never written, which is why 208 keeps its 0.
    EXPECT_EQ(WrittenRegisters(), std::vector<uint16_t>({210, 245, 20, 22, 24, 26, 28, 30, 211, 246, 36, 38, 40, 42,
                                                         44, 46}));
    EXPECT_EQ(device->holding(210), 50);
    EXPECT_EQ(device->holding(246), 3600);
    EXPECT_EQ(device->holding(208), 0);
    // Register 38 now holds the loaded coefficient 2.0 instead of 99.
    EXPECT_FLOAT_EQ(device->holdingFloat(38), 2.0f);
    EXPECT_TRUE(Marked().isEmpty());
    // The read-back shows what the module holds: its own types.
    EXPECT_EQ(Control<QComboBox>("ComboBox12")->currentIndex(), 0);
}

TEST_F(IoModulesTest, ModbusCanReadAndItsTreeWithoutDataRoot)
{
    ConnectModule("mbcan", 1, {{211, 5}});
    // The Modbus-CAN read takes single registers 211, 210 and 208 in that order, then 12 registers
    // from 20.
    EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {210, 1}, {208, 1}, {20, 12}}));
    EXPECT_TRUE(Control<QRadioButton>("RadioButton17")->isChecked());   // 5 is on
    EXPECT_TRUE(Control<QRadioButton>("RadioButton22")->isChecked());
    EXPECT_EQ(Control<QComboBox>("ComboBox7")->currentText(), "Vellix");
    // The record keeps the raw sensor (2) and unit (1) register values behind what the page shows.
    EXPECT_EQ(MbcanRecord.Auswahl, 2);
    EXPECT_EQ(MbcanRecord.Einheit, 1);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Configuration was read");
    // The configuration menu is hidden while this module is connected.
    EXPECT_FALSE(Main()->Configuration1->menuAction()->isVisible());

    ClickTreeChild(ModuleNode::Parameter);
    EXPECT_EQ(Current()->objectName(), "TabSheet24");
    // Panels 25 and 27 stay hidden here. The tests below show them only for the optical O2 sensor.
    EXPECT_FALSE(Control<QWidget>("Panel25")->isVisible());
    EXPECT_FALSE(Control<QWidget>("Panel27")->isVisible());
    // This module's tree has no data root node, so only two top-level items exist.
    EXPECT_EQ(Main()->DataNode, nullptr);
    EXPECT_EQ(Main()->TreeView1->topLevelItemCount(), 2);
    // "Start" removes the nodes and leaves no data root behind.
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
    // After two presses of Button5 on the first page, both the device node and the data root are
    // null, and a single top-level item is left.
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
    EXPECT_EQ(Main()->DeviceNode, nullptr);
    EXPECT_EQ(Main()->DataNode, nullptr);
    EXPECT_EQ(Main()->TreeView1->topLevelItemCount(), 1);
}

TEST_F(IoModulesTest, ModbusCanTerminationsWriteAtOnceWithoutMarks)
{
    ConnectModule("mbcan");
    ClickTreeChild(ModuleNode::Parameter);
    struct Case {
        const char *radio, *button;
        int reg, value;
    };
    // Each termination is written at once with function 6 to its own register. The radio gets no
    // tag or mark, and the status text stays unchanged.
    for (const Case &c : {Case{"RadioButton18", "Button78", 211, 0}, Case{"RadioButton21", "Button79", 210, 1}}) {
        SCOPED_TRACE(c.button);
        auto *radio = Control<QRadioButton>(c.radio);
        // The click lands 8 pixels from the left edge, on the indicator, so the radio toggles as
        // it would for a user.
        ClickAsUserAt(radio, QPoint(8, radio->height() / 2));
        ASSERT_TRUE(radio->isChecked());
        EXPECT_EQ(Tag(radio), 0);
        EXPECT_FALSE(ShowsMark(radio));
        device->clearRequests();
        Main()->statusBar()->showMessage("before");
        ClickAsUser(Control<QPushButton>(c.button));
        ASSERT_TRUE(device->waitForRequests(1, kWaitMs));
        EXPECT_EQ(device->requests()[0].function, 6);
        EXPECT_EQ(device->requests()[0].address, c.reg);
        EXPECT_EQ(device->holding(c.reg), c.value);
        EXPECT_EQ(Main()->statusBar()->currentMessage(), "before");
    }
}

TEST_F(IoModulesTest, ModbusCanOpticalO2ShowsItsUnitAndPercentIsWrittenAndReadBack)
{
    SetBusyWaitScale(1.0);   // the 500 ms before the re-read are measured here
    ConnectModule("mbcan");
    ClickTreeChild(ModuleNode::Parameter);
    auto *combo = Control<QComboBox>("ComboBox7");
    // Two Down steps from the item read ("Vellix") reach "Optical O2".
    ChooseByKey(combo, Qt::Key_Down, 2);
    ASSERT_EQ(combo->currentText(), "Optical O2");
    EXPECT_FALSE(Control<QWidget>("Panel25")->isVisible());   // shown by the write

    // During the 500 ms wait only the write has gone out.
    device->clearRequests();
    QElapsedTimer clock;
    clock.start();
    ClickAsUser(Control<QPushButton>("Button80"));
    // The button's handler blocks for the 500 ms wait before the re-read, so at least that much
    // time has passed when the click returns.
    EXPECT_GE(clock.elapsed(), 500);
    ASSERT_TRUE(WaitForConfigurationRead());
    const std::vector<sim::Request> sent = device->requests();
    ASSERT_GE(sent.size(), 5u);
    // Nothing follows the write until its wait is over.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(sent[1].received - sent[0].received).count(),
              500 - kLateMs);
    EXPECT_EQ(sent[0].function, 6);
    EXPECT_EQ(sent[0].address, 208);
    // Optical O2 is written as 4 to register 208, and the record's Auswahl shows the same 4 after
    // the re-read.
    EXPECT_EQ(sent[0].countOrValue, 4);
    EXPECT_EQ(sent[1].function, 3);
    EXPECT_EQ(sent[1].address, 211);   // the re-read from its first step
    EXPECT_EQ(MbcanRecord.Auswahl, 4);
    EXPECT_TRUE(Control<QWidget>("Panel25")->isVisible());
    EXPECT_TRUE(Control<QWidget>("Panel27")->isVisible());
    // Register 30 holds the float 1.0 in the default simulator, which checks the mg/l radio.
    EXPECT_TRUE(Control<QRadioButton>("RadioButton19")->isChecked());   // 1.0: mg/l

    auto *percent = Control<QRadioButton>("RadioButton20");
    ClickAsUserAt(percent, QPoint(8, percent->height() / 2));
    EXPECT_FALSE(ShowsMark(percent));
    device->clearRequests();
    ClickAsUser(Control<QPushButton>("Button81"));
    ASSERT_TRUE(WaitForConfigurationRead());
    ASSERT_FALSE(device->requests().empty());
    const sim::Request unit = device->requests()[0];
    EXPECT_EQ(unit.function, 16);
    EXPECT_EQ(unit.address, 30);
    // Function 16 writes the float 0.0 as two zero registers at 30, the value for percent. The
    // re-read then starts again at 211.
    EXPECT_EQ(unit.values, (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(device->requests()[1].address, 211);
    EXPECT_TRUE(percent->isChecked());
    EXPECT_EQ(MbcanRecord.Einheit, 0);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Configuration was read");
}

// The unit radios follow register 30 only for an optical O2 sensor; a value
// that is no unit checks neither.
TEST_F(IoModulesTest, ModbusCanUnitAsRead)
{
    struct Case {
        uint16_t sensor;
        float unit;
        bool mgl, percent, shown;
        uint16_t einheit;
    };
    // For sensor 4: 1.0 checks mg/l and 0.0 checks percent. 2.5 checks neither but leaves 2 in
    // Einheit, and NaN leaves 0xFFFF. For sensor 2 the panel is hidden and no radio is checked,
    // whatever register 30 holds.
    const Case cases[] = {
        {4, 1.0f, true, false, true, 1},
        {4, 0.0f, false, true, true, 0},
        {4, 2.5f, false, false, true, 2},
        {4, std::numeric_limits<float>::quiet_NaN(), false, false, true, 0xFFFF},
        {2, 0.0f, false, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.sensor) + " " + std::to_string(c.unit));
        std::map<int, uint16_t> holding{{208, c.sensor}};
        sim::putFloat(holding, 30, c.unit);
        // Each case reconnects, so its registers start fresh and no earlier radio state carries
        // over.
        Reconnect("mbcan", holding);
        ClickTreeChild(ModuleNode::Parameter);
        EXPECT_EQ(Control<QRadioButton>("RadioButton19")->isChecked(), c.mgl);
        EXPECT_EQ(Control<QRadioButton>("RadioButton20")->isChecked(), c.percent);
        EXPECT_EQ(Control<QWidget>("Panel25")->isVisible(), c.shown);
        EXPECT_EQ(MbcanRecord.Einheit, c.einheit);
    }
}

TEST_F(IoModulesTest, ModbusCanWithoutSensorWritesNothing)
{
    // Register 208 preset to 9 matches no sensor item, so the combo has no selection and the
    // record keeps 9.
    ConnectModule("mbcan", 1, {{208, 9}});
    auto *combo = Control<QComboBox>("ComboBox7");
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(MbcanRecord.Auswahl, 9);
    ClickTreeChild(ModuleNode::Parameter);
    device->clearRequests();
    ClickAsUser(Control<QPushButton>("Button80"));
    // 700 ms covers the 500 ms wait a real write would take. No request goes out and 208 still
    // holds 9.
    Pump(700);
    EXPECT_TRUE(device->requests().empty());
    EXPECT_EQ(device->holding(208), 9);
}

} // namespace

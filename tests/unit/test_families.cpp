// The page handler families and the write-changes run, on the real main window:
// value rules against a simulated device, marks, read toggles, page-show
// handlers and the run's steps and ends with handlers bound by the test.
#include "support/app_fixture.h"
#include "support/main_input.h"

#include "platform/localisation.h"
#include "platform/wait.h"

#include "app/PageFamilies.h"
#include "app/Tags.h"
#include "app/core/transport.h"

#include <QComboBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>

#include <stdexcept>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Fixture on the real main window with the simulator connected. It adds a line edit and a combo
// box owned by the main window and named so that lookups by object name find them. The combo holds
// the four items "1", "2", "4" and "8" at indices 0 to 3.
class FamiliesTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Later checks read this device's request log and registers through `device`.
        ConnectSimulator();
        edit = new QLineEdit(Main());
        edit->setObjectName("TestEdit");
        combo = new QComboBox(Main());
        combo->setObjectName("TestCombo");
        // Four items, so index 3 is the last one; the gain rule's max of 3 admits it.
        combo->addItems({"1", "2", "4", "8"});
    }

    // Runs a write and returns the requests it caused.
    std::vector<sim::Request> sent(const std::function<WriteOutcome()> &write, WriteOutcome expected)
    {
        // Cleared first, so the result holds only this write's requests. The outcome is checked
        // with EXPECT rather than ASSERT, so a wrong outcome still returns the requests for the
        // checks that follow.
        device->clearRequests();
        EXPECT_EQ(write(), expected);
        return SentSoFar();
    }

    QLineEdit *edit = nullptr;
    QComboBox *combo = nullptr;
};

// Table-driven checks of the integer and scaled rules, then the combo-index rule with function
// 0x60.
TEST_F(FamiliesTest, RegisterValueRules)
{
    // Builds a setting that writes to register 244 within [min, max]. With clamp set, out-of-range
    // text is pulled to the bound and sent, so "300" in 0..255 goes out as 255. Without clamp it
    // is refused, so "0" and "61" in 1..60 send nothing.
    auto integer = [this](long long min, long long max, bool clamp) {
        RegisterSetting s;
        s.source = edit;
        s.rule.kind = ValueRule::Integer;
        s.rule.min = min;
        s.rule.max = max;
        s.rule.clamp = clamp;
        s.reg = 244;
        s.status = "Write average";
        return s;
    };
    // Text times 1000 as a 16-bit register; the range is -30 up to but excluding 30. Example:
    // "-1.5" gives -1500, which as two's complement is 65536 - 1500 = 64036 = 0xFA24. "30" hits
    // the excluded high end and is refused.
    RegisterSetting scaled;
    scaled.source = edit;
    scaled.rule.kind = ValueRule::Scaled;
    scaled.rule.factor = 1000;
    scaled.rule.low = -30;
    scaled.rule.high = 30;
    scaled.rule.highIncluded = false;
    scaled.reg = 243;

    struct Case {
        RegisterSetting member;
        const char *text;
        WriteOutcome outcome;
        uint16_t value;
    };
    // "1e39" is expected to count as not a number rather than as out of range, so a magnitude that
    // does not parse as a usable value takes the message path.
    const Case cases[] = {
        {integer(1, 60, false), "0", WriteOutcome::Refused, 0},
        {integer(1, 60, false), "61", WriteOutcome::Refused, 0},
        {integer(1, 60, false), "60", WriteOutcome::Sent, 60},
        {integer(0, 255, true), "300", WriteOutcome::Sent, 255},
        // A typo is never sent as some default.
        {integer(0, 255, true), "abc", WriteOutcome::NotANumber, 0},
        {integer(0, 255, true), "", WriteOutcome::NotANumber, 0},
        {scaled, "-1.5", WriteOutcome::Sent, 0xFA24},
        {scaled, "30", WriteOutcome::Refused, 0},
        {scaled, "abc", WriteOutcome::NotANumber, 0},
        {scaled, "1e39", WriteOutcome::NotANumber, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Dialogs and the status text are reset for each case, so a case that sends nothing can be
        // shown to leave the status bar exactly as it was.
        dialogs->asked.clear();
        Main()->statusBar()->showMessage("before");
        edit->setText(c.text);
        const auto requests = sent([&] { return WriteRegisterSetting(Main(), c.member); }, c.outcome);
        // A sent value is exactly one function-6 write of the case's value to the setting's
        // register. Refused and unparsable text send nothing and change no status.
        if (c.outcome == WriteOutcome::Sent) {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].function, 6);
            EXPECT_EQ(requests[0].address, c.member.reg);
            EXPECT_EQ(requests[0].countOrValue, c.value);
        } else {
            EXPECT_TRUE(requests.empty());
            EXPECT_EQ(Main()->statusBar()->currentMessage(), "before");
        }
        // Only unparsable text brings up a message dialog; a refusal is silent.
        EXPECT_EQ(dialogs->count("message"), c.outcome == WriteOutcome::NotANumber ? 1 : 0);
    }

    // A combo without a selection sends nothing; an index within the range is sent.
    RegisterSetting gain;
    gain.source = combo;
    gain.rule.kind = ValueRule::ComboIndex;
    gain.rule.max = 3;
    gain.function = 0x60;
    gain.reg = 209;
    // Index -1 means no selection, which the rule refuses without sending.
    combo->setCurrentIndex(-1);
    EXPECT_TRUE(sent([&] { return WriteRegisterSetting(Main(), gain); }, WriteOutcome::Refused).empty());
    combo->setCurrentIndex(3);
    const auto requests = sent([&] { return WriteRegisterSetting(Main(), gain); }, WriteOutcome::Sent);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].function, 0x60);
    // Checked through the simulated holding register, so the value must have landed, not only been
    // requested.
    EXPECT_EQ(device->holding(209), 3);
}

TEST_F(FamiliesTest, FloatSettingConversionAndLimit)
{
    // Parsing failures come first: each of these texts ends in one message dialog and no request.
    FloatSetting temperature{edit, 16, 28, "IDS_19", {}};
    for (const char *text : {"", "warm", "1e39", "2,5,0"}) {
        SCOPED_TRACE(text);
        dialogs->asked.clear();
        edit->setText(text);
        EXPECT_TRUE(sent([&] { return WriteFloatSetting(Main(), temperature); }, WriteOutcome::NotANumber).empty());
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].contains("not a valid number"));
    }
    // A comma decimal separator is accepted, so "23,5" is written as 23.5 and the status names the
    // setting.
    edit->setText("23,5");
    sent([&] { return WriteFloatSetting(Main(), temperature); }, WriteOutcome::Sent);
    EXPECT_FLOAT_EQ(device->holdingFloat(28), 23.5f);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Write new Temperature correction");

    // The last field caps the value: "200" is written as 180, and the edit is rewritten to "180"
    // so it shows what the device holds.
    FloatSetting limited{edit, 0x60, 38, "Write filter length", 180.0f};
    edit->setText("200");
    const auto requests = sent([&] { return WriteFloatSetting(Main(), limited); }, WriteOutcome::Sent);
    EXPECT_EQ(requests.at(0).function, 0x60);
    EXPECT_FLOAT_EQ(device->holdingFloat(38), 180.0f);
    EXPECT_EQ(edit->text(), "180");
}

// Marks live in two places, the tag (1 for changed) and a visible mark. AnyMarked follows the
// tags.
TEST_F(FamiliesTest, ChangeMarksOfEditsRadioPairsAndPanels)
{
    auto *on = new QRadioButton(Main());
    on->setObjectName("TestOn");
    auto *off = new QRadioButton(Main());
    off->setObjectName("TestOff");
    auto *panel = new QWidget(Main());
    panel->setObjectName("TestPanel");

    MarkEdit(edit);
    MarkRadio(on, off);
    MarkRadio(off, on);   // "off" clicked after "on"
    EXPECT_EQ(Tag(edit), 1);
    EXPECT_TRUE(ShowsMark(edit));
    EXPECT_EQ(Tag(on), 1);
    EXPECT_EQ(Tag(off), 1);
    // Both radios of the pair are tagged, but only the one clicked last shows the mark.
    EXPECT_FALSE(ShowsMark(on));
    EXPECT_TRUE(ShowsMark(off));
    EXPECT_TRUE(AnyMarked({on, off}));
    // A panel has no tag until MarkPanel sets one.
    EXPECT_FALSE(AnyMarked({panel}));
    MarkPanel(panel);
    EXPECT_TRUE(ShowsMark(panel));
    EXPECT_TRUE(AnyMarked({panel}));

    // Clearing resets both the tag to 0 and the visible mark on every kind of control.
    ClearChangeMarks({edit, on, off, panel});
    for (QWidget *w : std::initializer_list<QWidget *>{edit, on, off, panel}) {
        EXPECT_EQ(Tag(w), 0) << w->objectName().toStdString();
        EXPECT_FALSE(ShowsMark(w)) << w->objectName().toStdString();
    }
}

TEST_F(FamiliesTest, ReadTogglesAndProductionButton)
{
    // The crude-oil page's read toggle, as its device registered it.
    auto *toggle = Main()->findChild<QToolButton *>("SpeedButton3");
    ASSERT_NE(toggle, nullptr);
    // The first call starts the read timer and tags the toggle and SpeedButton2 with 1; the second
    // call stops the timer and untags the toggle.
    ReadToggle(Main(), toggle);
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    EXPECT_EQ(Tag(toggle), 1);
    EXPECT_EQ(Tag(Main()->SpeedButton2), 1);
    ReadToggle(Main(), toggle);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(Tag(toggle), 0);

    auto *production = new QPushButton("read", Main());
    auto pageToggle = [&] { ReadToggle(Main(), toggle); };
    // The production button drives the page's toggle through the callback and reads "Stop" while
    // reading.
    ProductionReadButton(Main(), production, pageToggle);
    EXPECT_EQ(production->text(), "Stop");
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    // Hiding the page undoes all of it: original caption, both tags 0, and the timer stopped.
    ProductionPageHidden(Main(), toggle, production);
    EXPECT_EQ(production->text(), "read");
    EXPECT_EQ(Tag(production), 0);
    EXPECT_EQ(Tag(toggle), 0);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
}

TEST_F(FamiliesTest, PageShowHandlersAndTheHiddenModuleMenu)
{
    Main()->ReadTimer->start();
    // Showing this page stops a running read timer.
    Main()->ShowPage(Main()->Page("TabSheet29"));   // conductivity production
    EXPECT_FALSE(Main()->ReadTimer->isActive());

    QWidget *calibration = Main()->Page("TabSheet27");   // "Cal_QJ_Turb"
    ASSERT_NE(calibration, nullptr);
    Main()->ShowPage(calibration);
    // The calibration page starts the tab timer with tag 6.
    EXPECT_EQ(Tag(Main()->TabTimer), 6);
    EXPECT_TRUE(Main()->TabTimer->isActive());

    ASSERT_NE(Main()->Module1, nullptr);
    // The module menu is hidden from the bar yet holds 14 actions.
    EXPECT_FALSE(Main()->Module1->menuAction()->isVisible());
    EXPECT_EQ(Main()->Module1->actions().size(), 14);
    EXPECT_EQ(Main()->Module1->actions().first()->text(), "Vellix");
}

TEST_F(FamiliesTest, LogHeaderOfEachTypeAndTheIntervalWhileNotLogging)
{
    // The O2 module's unit label as a read of the unit "%" leaves it.
    RequireControl<QLabel>(Main(), "Label74")->setText("%");
    struct Case {
        int type;
        QString header;
    };
    // Type 110 and the unknown type 0 give an empty header. Types 116 and 109 end without the
    // trailing semicolon the others have.
    const Case cases[] = {
        {104, QString::fromUtf8("DateTime;O2 %;Temperature °C;")},
        {102, "DateTime;Fluorescence ppm;Fluorescence RAW mV;"},
        // A name for each value of its rows: fluorescence and the LED 1 raw value.
        {115, "DateTime;Fluorescence ppm;LED1 Raw;"},
        {116, "DateTime;Turbidity FNU;TSS mg/l"},
        {109, QString::fromUtf8("DateTime;Turbidity FNU;Temperature °C;TSS mg/l")},
        {114, "DateTime;Crude oil ppm"},
        {107, "DateTime;Voltage1;Voltage2"},
        {112, "DateTime;Digital In 1;Digital In 2"},
        {110, ""},
        {0, ""},
    };
    for (const Case &c : cases) {
        Main()->DeviceType = c.type;
        EXPECT_EQ(Main()->MeasurementLogHeader(), c.header) << c.type;
    }
    // A log reads the same whatever the language of the window.
    Localisation::instance().setLanguage(2);
    Main()->DeviceType = 102;
    EXPECT_EQ(Main()->MeasurementLogHeader(), "DateTime;Fluorescence ppm;Fluorescence RAW mV;");
    // Language 1 is restored before the page below is used.
    Localisation::instance().setLanguage(1);

    // The window is shown because ChooseComboItemAsUser asserts the combo is visible.
    Main()->show();
    Main()->ShowPage(Main()->TabSheet5);
    ChooseComboItemAsUser(Main()->ComboBox5, 4);   // "30 s" while not logging
    // Choosing an interval while not logging leaves the read timer at 1000 ms.
    EXPECT_EQ(Main()->ReadTimer->interval(), 1000);
}

// The run against the relay module's list (four marked coefficient steps,
// end kind "module") and the second-generation turbidity list ("sensor").
class WriteChangesTest : public FamiliesTest {
protected:
    // Edits Edit170 to Edit173 and Edit250 are created so that the mark names of the rows' steps
    // resolve to widgets.
    void SetUp() override
    {
        FamiliesTest::SetUp();
        for (int i = 170; i <= 173; ++i) {
            auto *e = new QLineEdit(Main());
            e->setObjectName(QString("Edit%1").arg(i));
        }
        auto *e = new QLineEdit(Main());
        e->setObjectName("Edit250");
        recorder.test = this;
        // The rows of these types wait for their pages; here they are bound to
        // handlers that only record what the run calls.
        for (int code : {113, 116}) {
            // Rows 113 and 116 stop being pending and use the recorder as their device. Each
            // step's run logs its handler name, throws when it is `throwing`, and returns false
            // when it is `failing`. Its mark widgets are rebuilt from the names that exist on this
            // window.
            DeviceTypeRow *row = Main()->DeviceTable.find(code);
            row->pending = false;
            row->device = &recorder;
            for (DeviceTypeRow::WriteStep &step : row->writeSteps) {
                const QString name = step.handler;
                step.run = [this, name] {
                    calls << name;
                    if (name == throwing)
                        throw std::runtime_error("handler failed");
                    return name != failing;
                };
                step.markWidgets.clear();
                for (const QString &mark : step.marks)
                    if (QWidget *w = Main()->findChild<QWidget *>(mark))
                        step.markWidgets.push_back(w);
            }
        }
    }

    // Stands in as the device: logs "clear" and clears the five edits' marks, and logs "read" with
    // the time since `clock` started.
    struct Recorder : Device {
        WriteChangesTest *test = nullptr;
        std::vector<DeviceTypeRow> Rows() const override { return {}; }
        void ClearChangeMarks(int) override
        {
            test->calls << "clear";
            for (const char *name : {"Edit170", "Edit171", "Edit172", "Edit173", "Edit250"})
                ClearMark(test->Main()->findChild<QWidget *>(name));
        }
        bool ReadConfigStep(int) override
        {
            test->calls << "read";
            test->readBackAt = test->clock.elapsed();
            return true;
        }
    } recorder;

    // The state a finished run leaves: the config timer stopped with tag 99.
    bool idle() const { return !Main()->KonfigTimer->isActive() && Tag(Main()->KonfigTimer) == 99; }

    QStringList calls;
    QString failing;
    QString throwing;
    QElapsedTimer clock;
    // Stays -1 until the read-back runs.
    qint64 readBackAt = -1;
};

TEST_F(WriteChangesTest, OnlyMarkedStepsWriteThenTheModuleEnd)
{
    SetBusyWaitScale(1.0);   // the pause before the read-back is measured here
    Main()->DeviceType = 113;
    SetTag(Main()->findChild<QWidget *>("Edit172"), 1);
    QSignalSpy status(Main()->statusBar(), &QStatusBar::messageChanged);
    Main()->ReadTimer->start();
    clock.start();
    StartWriteChanges(Main(), WriteChangesStart::All);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    ASSERT_TRUE(WaitUntil([&] { return idle(); }));
    // Only Edit172 is marked, so only its step's handler runs, then the module end clears the
    // marks and reads back.
    EXPECT_EQ(calls, QStringList({"Button223Click", "clear", "read"}));
    // Four ticks of 400 ms, then the 250 ms pause before the texts.
    EXPECT_GE(readBackAt, 4 * 400 + 250);
    EXPECT_LT(readBackAt, 4 * 400 + 2000);   // not a sensor's two seconds (a margin no load eats)
    QStringList texts;
    for (const QList<QVariant> &args : status)
        texts << args.at(0).toString();
    EXPECT_TRUE(texts.join("|").contains("Writing finished|Reread configuration"));
}

TEST_F(WriteChangesTest, PreCalibrationStepsWriteWithoutMarks)
{
    Main()->DeviceType = 113;
    // Step index 20 runs its two handlers with no marks set.
    StartWriteChanges(Main(), 20);   // the module pre-coefficients of channel 1
    ASSERT_TRUE(WaitUntil([&] { return idle(); }, 3000));
    EXPECT_EQ(calls, QStringList({"Button107Click", "Button108Click", "clear", "read"}));
}

TEST_F(WriteChangesTest, SensorEndReadsBackTwoSecondsAfterTheLastStep)
{
    SetBusyWaitScale(1.0);   // the two seconds before the read-back are measured here
    Main()->DeviceType = 116;
    SetTag(Main()->findChild<QWidget *>("Edit250"), 1);
    clock.start();
    // Only the end step runs, so the read-back comes at least one 400 ms tick plus 2000 ms after
    // the start, 2400 ms in all.
    StartWriteChanges(Main(), 5);   // only step 6, the end step
    // Waits on the read-back itself rather than on idle().
    ASSERT_TRUE(WaitUntil([&] { return calls.contains("read"); }));
    EXPECT_EQ(calls, QStringList({"Button318Click", "clear", "read"}));
    EXPECT_GE(readBackAt, 400 + 2000);
}

TEST_F(WriteChangesTest, TextThatIsNoNumberInTheEndStepStillEndsTheRun)
{
    Main()->DeviceType = 113;
    SetTag(Main()->findChild<QWidget *>("Edit173"), 1);
    // The end step's handler reports failure, yet the run still clears and reads back.
    failing = "Button224Click";
    StartWriteChanges(Main(), 3);
    ASSERT_TRUE(WaitUntil([&] { return idle(); }));
    EXPECT_EQ(calls, QStringList({"Button224Click", "clear", "read"}));
    // Not written, so still a pending change.
    EXPECT_EQ(Tag(Main()->findChild<QWidget *>("Edit173")), 1);
}

// An error escaping a handler is shown and the run goes on to its end.
TEST_F(WriteChangesTest, HandlerThatThrowsDoesNotStallTheRun)
{
    // Both steps are marked and the first throws. The second still runs, and the thrown text
    // reaches a message dialog.
    Main()->DeviceType = 113;
    for (const char *name : {"Edit172", "Edit173"})
        SetTag(Main()->findChild<QWidget *>(name), 1);
    throwing = "Button223Click";
    StartWriteChanges(Main(), 0);
    ASSERT_TRUE(WaitUntil([&] { return idle(); }));
    EXPECT_EQ(calls, QStringList({"Button223Click", "Button224Click", "clear", "read"}));
    EXPECT_TRUE(dialogs->messages().join('|').contains("handler failed"));
}

TEST_F(WriteChangesTest, RunStartedPastTheLastStepStopsTicking)
{
    Main()->DeviceType = 113;
    // A start index past the last step ends within 2 s without calling any handler, clear or read.
    StartWriteChanges(Main(), 40);
    ASSERT_TRUE(WaitUntil([&] { return idle(); }, 2000));
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace

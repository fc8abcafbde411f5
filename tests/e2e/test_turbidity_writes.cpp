// What the turbidity sensor's (109) pages send: the potentiometer by channel
// and firmware, the production writes with and without their re-read, the
// temporary offset, "write changes", fitted coefficients and settings files.
#include "e2e/test_turbidity_fixture.h"

#include "app/PageFamilies.h"
#include "platform/wait.h"
#include "devices/conductivity/Fitting.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Fixture for the turbidity sensor's writes. PressWatching and Choose drive buttons and lists the
// way a user would, and RunEnded tells when a "write changes" run and its re-read are over.
class TurbidityWritesTest : public TurbidityFixture {
protected:
    // The reading state and the pressed button's state when `status` appears.
    struct AtWrite {
        // Both fields start true, so if the awaited status never appears, the tests' checks for
        // false fail rather than pass.
        bool reading = true, enabled = true;
    };
    AtWrite PressWatching(QPushButton *button, const QString &status)
    {
        AtWrite seen;
        Main()->statusBar()->clearMessage();   // the same text again would signal nothing
        // The handler snapshots the read timer and the button at the moment the step posts its
        // status, that is, while the step runs. It captures locals by reference, which holds
        // because it is disconnected before the function returns.
        auto c = QObject::connect(Main()->statusBar(), &QStatusBar::messageChanged, Main(), [&](const QString &t) {
            if (t == status) {
                seen.reading = Main()->ReadTimer->isActive();
                seen.enabled = button->isEnabled();
            }
        });
        ClickAsUser(button);
        QObject::disconnect(c);
        return seen;
    }
    // Chooses a list entry as a person does: focus and arrow keys.
    void Choose(QComboBox *combo, const QString &text)
    {
        combo->setFocus();
        // The current index is compared with findText's result on every key press, moving one
        // entry per key until the wanted text is current.
        while (combo->currentIndex() > combo->findText(text))
            QTest::keyClick(combo, Qt::Key_Up);
        while (combo->currentIndex() < combo->findText(text))
            QTest::keyClick(combo, Qt::Key_Down);
        ASSERT_EQ(combo->currentText(), text);
    }
    // A finished run needs both the KonfigTimer's tag at 99 and the configuration read counted
    // `reads` times with the options tag back at 0.
    bool RunEnded(int reads) { return Tag(Main()->KonfigTimer) == 99 && ReadDone(Turb()->TabSheet25, reads); }
};

TEST_F(TurbidityWritesTest, PotentiometerStepsPauseReadingAndTakeTheReferenceChannelFromFirmware300)
{
    SetBusyWaitScale(1.0);   // the pauses around each step are measured here
    ConnectTurbidity(300);
    TTurbidityPages *t = Turb();
    OpenNode("Production");
    struct Case {
        QRadioButton *channel;
        QPushButton *button;
        const char *status;
        uint16_t reg, value;
        int pauseMs;   // 100 before the write, 500 or 1000 after it
    };
    // A step up sends its size plus 128 (+10 → 138, +1 → 129), and a step down sends its size
    // alone (-1 → 1, -10 → 10). RadioButton42 goes to register 246 and RadioButton41 to 245. Every
    // step except -1 waits 100 + 1000 = 1100 ms; -1 waits 100 + 500 = 600 ms.
    const Case cases[] = {
        {t->RadioButton42, t->Button137, "Poti step: +10", 246, 138, 1100},
        {t->RadioButton42, t->Button134, "Poti step: -1", 246, 1, 600},
        {t->RadioButton41, t->Button134, "Poti step: -1", 245, 1, 600},
        {t->RadioButton41, t->Button135, "Poti step: +1", 245, 129, 1100},
        {t->RadioButton41, t->Button136, "Poti step: -10", 245, 10, 1100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status + QString(" to %1").arg(c.reg).toStdString());
        ClickAsUser(c.channel);
        ASSERT_TRUE(c.channel->isChecked());
        // Stopping the timer first makes its being active after the step proof that the step
        // restarted reading.
        Main()->ReadTimer->stop();   // reading off before: on afterwards all the same
        ClearRequests();
        const Clock::time_point pressed = Clock::now();
        const AtWrite seen = PressWatching(c.button, c.status);
        const long long took = Ms(pressed, Clock::now());
        EXPECT_TRUE(Main()->ReadTimer->isActive());
        Main()->ReadTimer->stop();
        // When the status appeared, reading was off and the button disabled; once the click
        // returns, the button is enabled again.
        EXPECT_FALSE(seen.reading);
        EXPECT_FALSE(seen.enabled);
        EXPECT_TRUE(c.button->isEnabled());
        EXPECT_GE(took, c.pauseMs - 20);
        SentSoFar();
        const std::vector<sim::Request> writes = Writes();
        ASSERT_EQ(writes.size(), 1u);
        // Potentiometer steps use the standard single-register write 6, not the 0x60 of the
        // production writes further down.
        EXPECT_EQ(writes[0].function, 6);
        EXPECT_EQ(writes[0].address, c.reg);
        EXPECT_EQ(writes[0].countOrValue, c.value);
        EXPECT_EQ(Main()->statusBar()->currentMessage(), c.status);
    }
}

TEST_F(TurbidityWritesTest, BelowFirmware300TheReferenceChannelIsNotOffered)
{
    ConnectTurbidity(299);
    TTurbidityPages *t = Turb();
    OpenNode("Production");
    EXPECT_FALSE(t->RadioButton42->isEnabled());
    // A click on the disabled reference button leaves RadioButton41 checked. The +10 step
    // therefore goes to 245 with 138, and register 246 stays 0.
    ClickAsUser(t->RadioButton42);
    EXPECT_FALSE(t->RadioButton42->isChecked());
    EXPECT_TRUE(t->RadioButton41->isChecked());
    ClearRequests();
    ClickAsUser(t->Button137);
    // The step restarts reading, so the timer is stopped before the sent requests are collected.
    Main()->ReadTimer->stop();
    SentSoFar();
    const std::vector<sim::Request> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, 245);
    EXPECT_EQ(writes[0].countOrValue, 138);
    EXPECT_EQ(device->holding(246), 0);
}

TEST_F(TurbidityWritesTest, ProductionWritesAreFollowedByAReReadExceptTheReferenceGain)
{
    ConnectTurbidity(300);
    TTurbidityPages *t = Turb();
    auto *oilPanel = Main()->findChild<QFrame *>("Panel9");
    OpenNode("Production");
    // Entries are reached by key presses. In the cases below, the entry "16" goes out as 4 to
    // register 209 and "8" as 3 to register 208.
    Choose(t->ComboBox8, "16");
    Choose(t->ComboBox11, "8");
    // The gain lists mark nothing, least of all the oil page's gain panel.
    EXPECT_EQ(Tag(oilPanel), 0);
    EXPECT_FALSE(ShowsMark(oilPanel));

    struct Case {
        const char *name;
        QLineEdit *edit;   // nullptr: a list
        const char *text;
        QPushButton *button;
        int function;      // 0: nothing sent
        uint16_t reg;
        std::vector<uint8_t> data;   // a single write's value as two bytes, a float's four bytes
        bool message, reread;
        const char *status;
    };
    // LED current 80 goes to register 210 as the two bytes 0, 80, while 81 is dropped silently. An
    // empty or non-numeric field is refused with a message. The factor goes to register 40 as a
    // float. The REF gain is the one accepted write not followed by a re-read.
    const Case cases[] = {
        {"LED 80", t->Edit109, "80", t->Button129, 0x60, 210, {0, 80}, false, true, "Write LED current"},
        {"LED 81", t->Edit109, "81", t->Button129, 0, 0, {}, false, false, nullptr},
        {"LED empty", t->Edit109, "", t->Button129, 0, 0, {}, true, false, nullptr},   // never 0 mA
        {"LED x", t->Edit109, "x", t->Button129, 0, 0, {}, true, false, nullptr},
        {"gain 16", nullptr, nullptr, t->Button143, 0x60, 209, {0, 4}, false, true, "Write gain"},
        {"factor 2.75", t->Edit110, "2.75", t->Button130, 0x60, 40, FloatBytes(2.75f), false, true,
         "Write temperature correction factor"},
        {"factor empty", t->Edit110, "", t->Button130, 0, 0, {}, true, false, nullptr},
        {"REF gain 8", nullptr, nullptr, t->Button219, 0x60, 208, {0, 3}, false, false, "Write gain REF"},
    };
    WatchStatus();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.edit)
            Type(c.edit, c.text);
        const size_t messages = dialogs->messages().size();
        ClearRequests();
        // Clearing per case makes index 0 this click's write status and index 1 its re-read
        // status.
        statusTexts.clear();
        ClickAsUser(c.button);
        if (c.reread)
            ASSERT_TRUE(WaitUntil([&] { return ReadDone(t->TabSheet25); }, 3000));
        else
            Pump(600);   // time enough for a re-read that must not come
        // Writes are awaited separately too, since the cases without a re-read reach this point
        // only through the fixed pause.
        if (c.function) {
            ASSERT_TRUE(WaitUntil([&] { return !Writes().empty(); }));
        }
        EXPECT_EQ(dialogs->messages().size(), messages + (c.message ? 1 : 0));
        if (!c.function) {
            // A refused value sends no request at all and posts no status.
            EXPECT_TRUE(device->requests().empty());
            EXPECT_TRUE(statusTexts.isEmpty());
            continue;
        }
        ExpectOneWrite(c.function, c.reg, c.data);
        EXPECT_EQ(statusTexts.value(0), c.status);
        if (c.reread) {
            EXPECT_EQ(statusTexts.value(1), "Reread configuration");
            EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {16, 16}, {32, 16}}));
        } else {
            EXPECT_TRUE(ConfigReads().empty());
        }
    }
    // After all cases the device holds the last accepted values. Register 210 has 80, not 81, and
    // register 40 has 2.75 although an empty factor was tried after it.
    EXPECT_EQ(device->holding(210), 80);
    EXPECT_EQ(device->holding(209), 4);
    EXPECT_EQ(device->holding(208), 3);
    EXPECT_FLOAT_EQ(device->holdingFloat(40), 2.75f);
    // The read does not include them: the record keeps what production wrote.
    EXPECT_EQ(TurbidityRecord.LedCurrent, 80);
    EXPECT_EQ(TurbidityRecord.Gain, 4);
    EXPECT_EQ(TurbidityRecord.GainRef, 3);
    EXPECT_FLOAT_EQ(TurbidityRecord.TempCorrection, 2.75f);
    // The gain lists still leave the oil page's panel unmarked after all the writes.
    EXPECT_EQ(Tag(oilPanel), 0);
}

TEST_F(TurbidityWritesTest, HiddenOffsetGroupWritesTheTemporaryOffsetWithoutPausing)
{
    ConnectTurbidity(300);
    TTurbidityPages *t = Turb();
    OpenNode("Production");
    // Hidden, and no "write changes" step runs them: nothing a person does reaches them, so their handlers are called.
    ASSERT_TRUE(t->OffsetGroup->isHidden());
    EXPECT_EQ(t->Edit111->text(), "");
    struct Case {
        const char *name;
        const char *field;
        QRadioButton *step;   // nullptr: none checked (the state at start)
        int direction;
        const char *shown;    // nullptr: no number, nothing written
        float written;
    };
    // Without a step chosen, the step is 1 (100 → 101, 100 → 99). RadioButton34 adds 100, and 4000
    // + 100 = 4100 is clamped to 4095. RadioButton33 takes 1000, and 50 − 1000 is clamped to 0. An
    // empty field is refused with a message, the handler returns false and nothing is sent.
    const Case cases[] = {
        {"+ without a step chosen", "100", nullptr, 1, "101", 101.0f},
        {"- without a step chosen", "100", nullptr, -1, "99", 99.0f},
        {"+ 100 from 4000", "4000", t->RadioButton34, 1, "4095", 4095.0f},
        {"- 1000 from 50", "50", t->RadioButton33, -1, "0", 0.0f},
        {"+ on an empty field", "", t->RadioButton35, 1, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t->Edit111->setText(c.field);
        if (c.step)
            c.step->setChecked(true);
        // Radio buttons cannot be unchecked one by one, so the cases without a step must come
        // first. This check catches an order in which an earlier case left a button checked.
        for (QRadioButton *r : {t->RadioButton33, t->RadioButton34, t->RadioButton35, t->RadioButton36})
            ASSERT_EQ(r->isChecked(), r == c.step);
        // The timer runs before the click so that its still running afterwards shows the offset
        // write did not stop reading.
        Main()->ReadTimer->start();
        ClearRequests();
        const size_t messages = dialogs->messages().size();
        bool written = false;
        // Plain: no pause, reading not interrupted.
        EXPECT_TRUE(ReturnsWithoutPause([&] { written = c.direction > 0 ? t->Button132Click() : t->Button131Click(); }));
        EXPECT_TRUE(Main()->ReadTimer->isActive());
        Main()->ReadTimer->stop();
        SentSoFar();
        const std::vector<sim::Request> writes = Writes();
        if (!c.shown) {
            EXPECT_FALSE(written);
            EXPECT_EQ(dialogs->messages().size(), messages + 1);
            EXPECT_TRUE(writes.empty());
            continue;
        }
        EXPECT_TRUE(written);
        EXPECT_EQ(t->Edit111->text(), c.shown);
        ASSERT_EQ(writes.size(), 1u);
        // The temporary offset goes as one float, with function 16, to register 248.
        EXPECT_EQ(writes[0].function, 16);
        EXPECT_EQ(writes[0].address, 248);
        EXPECT_EQ(BlockData(writes[0]), FloatBytes(c.written));
        EXPECT_EQ(Main()->statusBar()->currentMessage(), "Write temporary offset value");
    }

    // Its "write" sends the offset with the maker's function and reads back.
    t->Edit111->setText("1500");
    ClearRequests();
    // Unlike the plus and minus buttons, this write uses 0x60 at register 44 and is followed by a
    // configuration read, after which the record's Offset is 1500.
    EXPECT_TRUE(t->Button133Click());
    ASSERT_TRUE(WaitUntil([&] { return ReadDone(t->TabSheet25); }, 3000));
    const std::vector<sim::Request> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].function, 0x60);
    EXPECT_EQ(writes[0].address, 44);
    EXPECT_EQ(BlockData(writes[0]), FloatBytes(1500.0f));
    EXPECT_EQ(TurbidityRecord.Offset, 1500);
}

TEST_F(TurbidityWritesTest, WriteChangesCapsTheFilterLengthAndKeepsTheMarkOfAnUnwrittenText)
{
    ConnectTurbidity(300);
    TTurbidityPages *t = Turb();
    OpenNode("Parameter");
    // A filter length of 200 is capped to 180 on writing, and the re-read shows 180. "abc" in the
    // first coefficient is refused with a message, so register 20 keeps 1.0. RadioButton26 sends
    // 0.0 to register 36.
    Type(t->Edit87, "200");
    Type(t->Edit89, "2.5");
    Type(t->Edit81, "abc");
    ClickAsUser(t->RadioButton26);
    bool keptAtEnd = false;
    // When the re-read status appears, Edit81's unwritten text must still be tagged 1 while the
    // written Edit87 is already back to 0.
    auto c = QObject::connect(Main()->statusBar(), &QStatusBar::messageChanged, Main(), [&](const QString &s) {
        if (s == "Reread configuration")
            keptAtEnd = Tag(t->Edit81) == 1 && Tag(t->Edit87) == 0;
    });
    ClearRequests();
    ClickAsUser(t->Button94);
    ASSERT_EQ(dialogs->asked.back().text, "   Write changes?   ");
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(1); }, 12000));
    QObject::disconnect(c);

    // The typo was reported and not sent; its mark outlived the run.
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_TRUE(dialogs->messages()[0].contains("abc"));
    EXPECT_TRUE(keptAtEnd);
    std::vector<std::pair<int, int>> written;   // (function, register)
    for (const sim::Request &r : Writes())
        written.emplace_back(r.function, r.address);
    // Exactly the three accepted changes are written, at registers 36, 38 and 46; the refused
    // coefficient sends nothing to 20.
    EXPECT_EQ(written, (std::vector<std::pair<int, int>>{{16, 36}, {16, 38}, {16, 46}}));
    EXPECT_FLOAT_EQ(device->holdingFloat(36), 0.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(38), 180.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(46), 2.5f);
    EXPECT_FLOAT_EQ(device->holdingFloat(20), 1.0f);
    EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {16, 16}, {32, 16}}));
    EXPECT_EQ(t->Edit87->text(), "180");
    EXPECT_TRUE(t->RadioButton26->isChecked());
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Configuration was read");
}

TEST_F(TurbidityWritesTest, FittedCoefficientsAreAskedForByNameAndReadBack)
{
    ConnectTurbidity(300);
    auto *fitting = Main()->findChild<TFittingPage *>("FittingPage");
    // With points (100, 1) and (200, 3), the slope is (3 − 1) / (200 − 100) = 0.02 and the
    // intercept 1 − 0.02 · 100 = −1. These are the values found at registers 22 and 20.
    EnterFittingPoints({{"100", "1"}, {"200", "3"}});
    ClickAsUser(fitting->OrderButtons[0]);
    ASSERT_TRUE(fitting->FitValid());
    ClearRequests();
    ClickAsUser(fitting->Button15);
    EXPECT_EQ(dialogs->asked.back().text, "Write coefficients to Turbidity?");
    ASSERT_TRUE(WaitUntil([&] { return ReadDone(Turb()->TabSheet25); }, 8000));
    std::vector<int> registers;
    for (const sim::Request &r : Writes())
        registers.push_back(r.address);
    EXPECT_EQ(registers, (std::vector<int>{20, 22, 24, 26, 28, 30}));
    EXPECT_FLOAT_EQ(device->holdingFloat(20), -1.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(22), 0.02f);
    EXPECT_EQ(Turb()->Edit81->text(), "-1.000000E+00");
    // The read-back fills Edit81 and clears its mark.
    EXPECT_EQ(Tag(Turb()->Edit81), 0);
}

TEST_F(TurbidityWritesTest, SettingsFileKeepsTssAndCoefficientsApartAndReachesTheSensor)
{
    ConnectTurbidity(300);
    TTurbidityPages *t = Turb();
    // The saved text is the header block, then the six coefficients, the filter switch and length,
    // and TSS A0 and TSS A1 as separate lines.
    EXPECT_EQ(SavedSettings("turb"),
              SettingsFile("Quenor Turbidity", "70123", "on",
                           "A0: 1.000000E+00\r\nA1: 2.000000E+00\r\nA2: 3.000000E+00\r\nA3: 4.000000E+00\r\n"
                           "A4: 5.000000E+00\r\nA5: 6.000000E+00\r\nAverage filter: on\r\nFilter length: 30\r\n"
                           "TSS A0: 1.500000E-01\r\nTSS A1: 1.200000E+00\r\n"));

    // Another sensor's values on the page, then the file again.
    for (int k = 0; k < 6; ++k)
        device->setHoldingFloat(20 + 2 * k, 0.5f);
    // Register 36 = 0 turns the average filter off and 38 is the filter length. Registers 42 and
    // 46 are the TSS A0 and A1 shown in Edit88 and Edit89. The re-read therefore fills the page
    // with values unlike the file's.
    device->setHoldingFloat(36, 0.0f);
    device->setHoldingFloat(38, 5.0f);
    device->setHoldingFloat(42, 9.0f);
    device->setHoldingFloat(46, 9.0f);
    ClearRequests();
    t->ReadConfigStepTurbidity();
    ASSERT_TRUE(WaitUntil([&] { return ReadDone(t->TabSheet25) && t->RadioButton26->isChecked(); }, 3000));
    ASSERT_EQ(t->Edit88->text(), "9.000000E+00");
    // Loading puts the file's values back and tags each changed control with 1, without any
    // message. The TSS lines reach only Edit88 and Edit89, not the coefficient edits.
    Load(dir.filePath("turb.cfg"));
    EXPECT_EQ(t->Edit81->text(), "1.000000E+00");
    EXPECT_EQ(t->Edit86->text(), "6.000000E+00");
    EXPECT_EQ(t->Edit88->text(), "1.500000E-01");
    EXPECT_EQ(t->Edit89->text(), "1.200000E+00");
    EXPECT_EQ(t->Edit87->text(), "30");
    EXPECT_TRUE(t->RadioButton25->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{t->Edit81, t->Edit86, t->Edit87, t->Edit88, t->Edit89,
                                                       t->RadioButton25})
        EXPECT_EQ(Tag(w), 1) << w->objectName().toStdString();
    EXPECT_TRUE(dialogs->messages().isEmpty());

    OpenNode("Parameter");
    ClearRequests();
    // "Write changes" then sends the loaded values to the device: 1 … 6, the filter on with length
    // 30, and 0.15 and 1.2.
    ClickAsUser(t->Button94);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(1); }, 12000));
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(device->holdingFloat(20 + 2 * k), float(k + 1)) << k;
    EXPECT_FLOAT_EQ(device->holdingFloat(36), 1.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(38), 30.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(42), 0.15f);
    EXPECT_FLOAT_EQ(device->holdingFloat(46), 1.2f);
}

TEST_F(TurbidityWritesTest, SettingsLinesChangeOnlyWhatTheyName)
{
    ConnectTurbidity(300);
    TTurbidityPages *t = Turb();
    ASSERT_TRUE(t->RadioButton25->isChecked());

    // A file without the average-filter line means "off"; an empty value changes nothing.
    Load(WriteFile("odd.cfg", "Quenor Turbidity\r\nFilter length: \r\nTSS A0: 1.5E-01\r\n"));
    EXPECT_TRUE(t->RadioButton26->isChecked());
    EXPECT_EQ(Tag(t->RadioButton26), 1);
    EXPECT_EQ(Tag(t->RadioButton25), 0);
    EXPECT_EQ(t->Edit82->text(), "2.000000E+00");
    EXPECT_EQ(t->Edit89->text(), "1.200000E+00");
    EXPECT_EQ(t->Edit87->text(), "30");
    for (QWidget *w : std::initializer_list<QWidget *>{t->Edit81, t->Edit82, t->Edit87, t->Edit89})
        EXPECT_EQ(Tag(w), 0) << w->objectName().toStdString();
    // The TSS line fills TSS A0 only.
    EXPECT_EQ(t->Edit88->text(), "1.5E-01");
    EXPECT_EQ(Tag(t->Edit88), 1);
    EXPECT_EQ(t->Edit81->text(), "1.000000E+00");
    EXPECT_TRUE(dialogs->messages().isEmpty());

    // "off" loads in both spellings; the mark follows the click handlers.
    for (const char *line : {"Avarage filter: off", "Average filter: off"}) {
        SCOPED_TRACE(line);
        // Each round sets the filter back on and clears the marks, so the checks see only this
        // load's effect.
        t->RadioButton25->setChecked(true);
        t->ClearTurbidityChangeMarks();
        Load(WriteFile("off.cfg", QByteArray("Quenor Turbidity\r\n") + line + "\r\n"));
        EXPECT_TRUE(t->RadioButton26->isChecked());
        EXPECT_EQ(Tag(t->RadioButton26), 1);
        EXPECT_TRUE(ShowsMark(t->RadioButton26));
        EXPECT_FALSE(ShowsMark(t->RadioButton25));
    }
    // A file that says what the page shows still marks it, so "write changes" writes what was loaded.
    t->ClearTurbidityChangeMarks();
    // The page already shows "off" here, yet the load tags RadioButton26 again.
    Load(WriteFile("off.cfg", "Avarage filter: off\r\n"));
    EXPECT_EQ(Tag(t->RadioButton26), 1);
}

TEST_F(TurbidityWritesTest, SerialNumberIsWrittenWithoutItsShownSeventyThousand)
{
    ConnectTurbidity(300);
    TTurbidityPages *t = Turb();
    OpenNode("Production");
    // A number below the turbidity sensors' 70000 is no serial number of theirs.
    Type(t->Edit107, "456");
    ClearRequests();
    // 456 is refused with a message, and after 300 ms still nothing has been sent.
    ClickAsUser(t->Button127);
    EXPECT_EQ(dialogs->messages().size(), 1u);
    Pump(300);
    EXPECT_TRUE(device->requests().empty());

    Type(t->Edit107, "70456");
    ClickAsUser(t->Button127);
    ASSERT_TRUE(WaitUntil([&] { return Main()->Edit3->text() == "70456"; }, 2000));
    // The register receives 70456 − 70000 = 456 = 0x01C8, written with function 6 to register 2.
    ExpectOneWrite(6, 2, {0x01, 0xC8});   // 456
    EXPECT_EQ(Main()->DeviceType, DeviceTurbidity);   // a read-back, not a new identification
}

} // namespace

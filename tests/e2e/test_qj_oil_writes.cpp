// What the oil-in-water sensor's pages send: "write changes", the production
// writes with their re-read, the temporary offset, fitted coefficients and
// settings files.
#include "e2e/test_qj_oil_fixture.h"
#include "support/main_input.h"

#include "platform/wait.h"

#include "app/PageFamilies.h"
#include "devices/conductivity/Fitting.h"
#include "platform/core/number_text.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

#include <chrono>
#include <mutex>

namespace {

// Fixture for the write paths. Request times are recorded on connection so that Timed() can
// measure the pauses between writes and reads.
class QjOilWritesTest : public QjOilFixture {
protected:
    // Hands AppFixture::ConnectOnce the firmware and a lambda that connects the oil sensor with
    // that firmware and starts recording request times.
    void ConnectOnce(int firmware)
    {
        AppFixture::ConnectOnce(firmware, [this, firmware] {
            ConnectQjOil(firmware);
            RecordTimes();
        });
    }
    // The run has ended when all three hold: KonfigTimer's tag is 99, at least `reads` 12-register
    // reads at 20 have been made, and TabSheet10's tag is back to 0.
    bool RunEnded(int reads)
    {
        return Tag(Main()->KonfigTimer) == 99 && ReadCount(20, 12) >= reads && Tag(Oil()->TabSheet10) == 0;
    }
};

TEST_F(QjOilWritesTest, WriteChangesWritesTheMarkedCoefficientAndGainThenReadsBack)
{
    // The two seconds before the read-back are measured here.
    struct Case {
        int firmware;
        uint8_t gainFunction;
    };
    // Firmware 221 writes the gain with function 6, and firmware 220 with function 0x60. Both
    // firmwares write the coefficient with function 16.
    for (const Case &c : {Case{221, 6}, Case{220, 0x60}}) {
        SCOPED_TRACE(c.firmware);
        ConnectOnce(c.firmware);
        SetBusyWaitScale(1.0);   // a new firmware starts a fresh window
        TQjOilPages *oil = Oil();
        OpenNode("Parameter");
        Type(oil->Edit20, "2.5");
        oil->ComboBox6->setFocus();
        // Moving from "8" to "16" changes the gain register from 3 to 4, the value expected at
        // register 209 below.
        QTest::keyClick(oil->ComboBox6, Qt::Key_Down);   // "8" -> "16"
        ASSERT_EQ(oil->ComboBox6->currentText(), "16");
        // Only what was changed is marked: the gain panel and Edit20, but not the untouched
        // Edit21.
        EXPECT_EQ(Tag(oil->Panel9), 1);
        EXPECT_EQ(Tag(oil->Edit21), 0);
        ClearRequests();
        ClickAsUser(oil->Button93);
        // A confirmation is asked before anything is sent.
        ASSERT_EQ(dialogs->asked.back().text, "   Write changes?   ");
        ASSERT_TRUE(WaitUntil([&] { return RunEnded(1); }, 6000));

        const auto timed = Timed();
        std::vector<sim::Request> writes;
        Clock::time_point lastWrite{}, firstRead{};
        // Any function other than 3 or 4 counts as a write. The first function-3 request marks the
        // start of the read-back.
        for (const auto &[r, at] : timed) {
            if (r.function == 3 && firstRead == Clock::time_point{})
                firstRead = at;
            if (r.function != 3 && r.function != 4) {
                writes.push_back(r);
                lastWrite = at;
            }
        }
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].function, 16);
        EXPECT_EQ(writes[0].address, 20);
        // 2.5f has the bit pattern 0x40200000. The block carries these four bytes lowest first.
        EXPECT_EQ(BlockData(writes[0]), (std::vector<uint8_t>{0x00, 0x00, 0x20, 0x40}));
        EXPECT_EQ(writes[1].function, c.gainFunction);
        EXPECT_EQ(writes[1].address, 209);
        EXPECT_EQ(writes[1].countOrValue, 4);
        // The pause from the last write to the first re-read must be at least 2000 ms, less
        // kLateMs of tolerance.
        EXPECT_GE(Ms(lastWrite, firstRead), 2000 - kLateMs);   // the sensor's pause before the read-back
        // The read-back uses the same three reads, in the same order, as the read after
        // identification.
        EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {209, 1}, {20, 12}}));

        EXPECT_FLOAT_EQ(device->holdingFloat(20), 2.5f);
        EXPECT_EQ(device->holding(209), 4);
        EXPECT_EQ(oil->Edit20->text(), "2.500000E+00");
        EXPECT_EQ(oil->ComboBox6->currentText(), "16");
        EXPECT_EQ(Tag(oil->Edit20), 0);
        EXPECT_EQ(Tag(oil->Panel9), 0);
        EXPECT_EQ(Main()->statusBar()->currentMessage(), "Configuration was read");
    }
}

TEST_F(QjOilWritesTest, ProductionWritesSendTypedNumbersOnly)
{
    ConnectOnce(221);
    TQjOilPages *oil = Oil();
    OpenNode("Production");
    struct Case {
        QLineEdit *edit;
        QPushButton *button;
        const char *text;
        int function;        // 0: nothing sent
        uint16_t reg;
        std::vector<uint8_t> data;   // a single write's value as two bytes, a float's four bytes
        bool message, reread;
    };
    // "30" sends 0x60 to 210 as two bytes and triggers a re-read that updates LedCurrent. "51" is
    // refused without a message. An empty field or "x" is refused with a message. Edit100 sends a
    // float to 46 without a re-read.
    const Case cases[] = {
        {oil->Edit97, oil->Button113, "30", 0x60, 210, {0, 30}, false, true},
        {oil->Edit97, oil->Button113, "51", 0, 0, {}, false, false},
        {oil->Edit97, oil->Button113, "", 0, 0, {}, true, false},   // never 0 mA for an empty field
        {oil->Edit97, oil->Button113, "x", 0, 0, {}, true, false},
        {oil->Edit100, oil->Button116, "7", 0x60, 46, FloatBytes(7.0f), false, false},
        {oil->Edit100, oil->Button116, "", 0, 0, {}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString() + " \"" + c.text + "\"");
        Type(c.edit, c.text);
        const size_t messages = dialogs->messages().size();
        ClearRequests();
        ClickAsUser(c.button);
        // A re-read must have ended before the checks. Otherwise 300 ms of pumping gives a re-read
        // that must not happen time to show up.
        if (c.reread)
            ASSERT_TRUE(WaitUntil([&] { return ReadCount(20, 12) == 1 && Tag(oil->TabSheet10) == 0; }, 3000));
        else
            Pump(300);   // time for a read-back that must not come
        if (c.function) {
            ASSERT_TRUE(WaitUntil([&] { return !Writes().empty(); }));
        }
        EXPECT_EQ(dialogs->messages().size(), messages + (c.message ? 1 : 0));
        if (!c.function) {
            // A refused value sends no request at all, not even a read.
            EXPECT_TRUE(device->requests().empty());
            continue;
        }
        ExpectOneWrite(c.function, c.reg, c.data);
        if (c.reread) {
            EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {209, 1}, {20, 12}}));
            // The re-read brings the written value 30 into the record.
            EXPECT_EQ(QjOilRecord.LedCurrent, 30);
        }
    }
}

// The production page's serial and date "write" are the shared operations the
// module page has: the serial goes where identification reads it.
TEST_F(QjOilWritesTest, SerialAndDateAreWrittenWhereIdentificationReadsThem)
{
    ConnectOnce(221);
    TQjOilPages *oil = Oil();
    OpenNode("Production");
    Type(oil->Edit95, "x");
    ClearRequests();
    const size_t messages = dialogs->messages().size();
    // A serial that is not a number is refused with a message, and nothing is sent.
    ClickAsUser(oil->Button111);
    Pump(200);
    EXPECT_EQ(dialogs->messages().size(), messages + 1);
    EXPECT_TRUE(device->requests().empty());

    Type(oil->Edit95, "4711");
    ClickAsUser(oil->Button111);
    // The written serial appears in the main window's Edit3, where identification shows it. It
    // goes to register 2 as the single value 4711.
    ASSERT_TRUE(WaitUntil([&] { return Main()->Edit3->text() == "4711"; }, 2000));
    ASSERT_FALSE(Writes().empty());
    EXPECT_EQ(Writes()[0].address, 2);
    EXPECT_EQ(Writes()[0].countOrValue, 4711);

    ClearRequests();
    // The date goes to registers 5 and 6, and register 6 receives the current year.
    ClickAsUser(oil->Button112);
    ASSERT_TRUE(WaitUntil([&] { return Writes().size() == 2; }, 2000));
    EXPECT_EQ(Writes()[0].address, 5);
    EXPECT_EQ(Writes()[1].address, 6);
    EXPECT_EQ(device->holding(6), QDate::currentDate().year());
}

TEST_F(QjOilWritesTest, TemporaryOffsetButtonsPauseReadingAroundTheirWrite)
{
    SetBusyWaitScale(1.0);   // the pauses around the write are measured here
    ConnectOnce(221);
    TQjOilPages *oil = Oil();
    OpenNode("Production");
    struct Case {
        const char *name;
        const char *field;
        QRadioButton *step;   // nullptr: none checked
        QPushButton *button;
        bool readingBefore;
        const char *shown;    // nullptr: no number, nothing written
        float written;
    };
    // The step radios are 1000, 100 and 10, and the result is kept within 0..4095. For example,
    // 3500 + 1000 gives 4095 and 50 - 100 gives 0. With no step chosen the step is 1, so 100
    // becomes 101. An empty field gives a message and no write.
    const Case cases[] = {
        {"+ 1000 from 3500", "3500", oil->RadioButton29, oil->Button118, true, "4095", 4095.0f},
        {"+ 100 from 4000", "4000", oil->RadioButton30, oil->Button118, false, "4095", 4095.0f},
        {"- 100 from 50", "50", oil->RadioButton30, oil->Button117, true, "0", 0.0f},
        {"- 10 from 2000", "2000", oil->RadioButton31, oil->Button117, true, "1990", 1990.0f},
        {"+ without a step chosen", "100", nullptr, oil->Button118, true, "101", 101.0f},
        {"+ on an empty field", "", oil->RadioButton29, oil->Button118, false, nullptr, 0},
    };
    WatchStatus();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        oil->Edit101->setText(c.field);   // read-only: only "+" and "-" change it
        if (c.step) {
            ClickAsUser(c.step);
            ASSERT_TRUE(c.step->isChecked());
        } else {
            // A checked radio in an exclusive group ignores setChecked(false). Exclusivity is
            // therefore switched off for the uncheck and back on afterwards.
            for (QRadioButton *r : {oil->RadioButton29, oil->RadioButton30, oil->RadioButton31, oil->RadioButton32}) {
                r->setAutoExclusive(false);
                r->setChecked(false);
                r->setAutoExclusive(true);
            }
        }
        // Each case sets its own starting state, either reading or stopped. After the write,
        // reading is expected to be on in both cases.
        if (c.readingBefore)
            Main()->ReadTimer->start();
        else
            Main()->ReadTimer->stop();
        // Requests sent so far are logged before being cleared, so the log loses nothing.
        SentSoFar();   // what was sent before is in the log before it is cleared
        ClearRequests();
        statusTexts.clear();
        Main()->statusBar()->clearMessage();
        const size_t messages = dialogs->messages().size();
        bool readingAtWrite = true, enabledAtWrite = true;
        // The hook samples the read timer and the button at the moment the write's status text
        // appears. During the write, reading must be paused and the button disabled.
        auto seen = QObject::connect(Main()->statusBar(), &QStatusBar::messageChanged, Main(), [&](const QString &t) {
            if (t == "Write temporary offset value") {
                readingAtWrite = Main()->ReadTimer->isActive();
                enabledAtWrite = c.button->isEnabled();
            }
        });
        const Clock::time_point pressed = Clock::now();
        // The pause, write and resume all happen within the click. The checks right after it
        // therefore see the end state.
        ClickAsUser(c.button);
        QObject::disconnect(seen);
        // Back on after the write, also when it was off before; the button usable again.
        EXPECT_TRUE(Main()->ReadTimer->isActive());
        EXPECT_TRUE(c.button->isEnabled());
        // Reading is stopped here so that the next case starts from its own chosen state.
        Main()->ReadTimer->stop();
        SentSoFar();
        std::vector<sim::Request> writes = Writes();
        if (!c.shown) {
            EXPECT_EQ(dialogs->messages().size(), messages + 1);
            EXPECT_TRUE(writes.empty());
            EXPECT_EQ(oil->Edit101->text(), "");
            continue;
        }
        // The two pauses together last 600 ms. At least 550 ms must pass between the press and the
        // end.
        EXPECT_GE(Ms(pressed, Clock::now()), 550);   // 100 ms before, 500 ms after
        EXPECT_FALSE(readingAtWrite);
        EXPECT_FALSE(enabledAtWrite);
        EXPECT_EQ(oil->Edit101->text(), c.shown);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].function, 16);
        // The temporary offset is one float written with function 16 to register 248, two
        // registers long.
        EXPECT_EQ(writes[0].address, 248);
        EXPECT_EQ(writes[0].countOrValue, 2);
        EXPECT_EQ(BlockData(writes[0]), FloatBytes(c.written));
        EXPECT_FLOAT_EQ(device->holdingFloat(248), c.written);
        EXPECT_TRUE(statusTexts.contains("Write temporary offset value"));
    }
}

TEST_F(QjOilWritesTest, OffsetWriteSendsTheLastTriedOffsetRereadsAndLeavesReadingOff)
{
    ConnectOnce(221);
    TQjOilPages *oil = Oil();
    OpenNode("Production");
    ClickAsUser(oil->SpeedButton10);
    ASSERT_TRUE(Main()->ReadTimer->isActive());
    oil->Edit101->setText("4095");
    WatchStatus();
    ClearRequests();
    // The permanent offset button sends the field's value with 0x60 to register 44 and then
    // re-reads the configuration.
    ClickAsUser(oil->Button119);
    // The button is enabled again as soon as the click returns.
    EXPECT_TRUE(oil->Button119->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return ReadCount(20, 12) == 1 && Tag(oil->TabSheet10) == 0; }, 3000));
    const std::vector<sim::Request> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].function, 0x60);
    EXPECT_EQ(writes[0].address, 44);
    EXPECT_EQ(BlockData(writes[0]), FloatBytes(4095.0f));
    EXPECT_EQ(QjOilRecord.Offset, 4095);
    // The write's status comes first, then the re-read's.
    EXPECT_EQ(statusTexts.mid(0, 2), QStringList({"Write offset value", "Reread configuration"}));
    // Reading stays off, and the production button says so.
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(oil->SpeedButton10->text(), "read");
    EXPECT_EQ(Tag(oil->SpeedButton10), 0);
    EXPECT_EQ(Tag(oil->SpeedButton3), 0);
}

TEST_F(QjOilWritesTest, FittedCoefficientsAreWrittenFourHundredMillisecondsApartAndReadBack)
{
    SetBusyWaitScale(1.0);   // the two seconds before the read-back are measured here
    ConnectOnce(221);
    auto *fitting = Main()->findChild<TFittingPage *>("FittingPage");
    // "16,5" uses a comma as the decimal separator. The points (0, 12.5), (1, 14.5) and (2, 16.5)
    // lie on 12.5 + 2x, which gives the coefficients expected below.
    EnterFittingPoints({{"0", "12.5"}, {"1", "14.5"}, {"2", "16,5"}});
    // With the first order button, the fit leaves only A0 and A1 nonzero.
    ClickAsUser(fitting->OrderButtons[0]);
    ASSERT_TRUE(fitting->FitValid());
    ClearRequests();
    ClickAsUser(fitting->Button15);
    EXPECT_EQ(dialogs->asked.back().text, "Write coefficients to Quenor?");
    ASSERT_TRUE(WaitUntil([&] { return ReadCount(20, 12) == 1 && Tag(Oil()->TabSheet10) == 0; }, 8000));

    const auto timed = Timed();
    std::vector<std::pair<sim::Request, Clock::time_point>> writes;
    Clock::time_point firstRead{};
    for (const auto &e : timed) {
        if (e.first.function == 16)
            writes.push_back(e);
        else if (e.first.function == 3 && firstRead == Clock::time_point{})
            firstRead = e.second;
    }
    // Each of the six coefficients is written as its own function-16 write to registers 20, 22,
    // ..., 30, including the zero ones.
    ASSERT_EQ(writes.size(), 6u);
    const float expected[6] = {12.5f, 2.0f, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(writes[i].first.address, 20 + 2 * i);
        EXPECT_EQ(BlockData(writes[i].first), FloatBytes(expected[i]));
        if (i > 0) {
            EXPECT_GE(Ms(writes[i - 1].second, writes[i].second), 400 - kLateMs);
        }
    }
    // As with "write changes", at least two seconds pass between the last write and the re-read.
    EXPECT_GE(Ms(writes[5].second, firstRead), 2000 - kLateMs);
    EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {209, 1}, {20, 12}}));
    // The page shows the re-read values, with their marks cleared.
    EXPECT_EQ(Oil()->Edit20->text(), "1.250000E+01");
    EXPECT_EQ(Oil()->Edit21->text(), "2.000000E+00");
    EXPECT_EQ(Tag(Oil()->Edit20), 0);
    EXPECT_FLOAT_EQ(QjOilRecord.Coefficients[0], 12.5f);
}

TEST_F(QjOilWritesTest, SettingsFileSavedAndLoadedReachesTheSensorByWriteChanges)
{
    ConnectOnce(221);
    TQjOilPages *oil = Oil();
    // The file's date line takes the calendar's selected date as year.month.day without zero
    // padding.
    const QDate day = Main()->CCalendar1()->selectedDate();
    dialogs->fileAnswers.push_back(dir.filePath("oil"));
    ChooseFromMenu(Main(), Main()->Save1);
    QFile saved(dir.filePath("oil.cfg"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file uses CRLF line ends. The gain is saved as its factor "8", not as register value 3,
    // and termination as "on".
    EXPECT_EQ(saved.readAll(), QString("Quenor Oil in water\r\nSerial Number: 123\r\nSlave ID: 1\r\nGain: 8\r\n"
                                       "Termination: on\r\nDate: %1.%2.%3\r\nA0: 1.000000E+00\r\nA1: 2.000000E+00\r\n"
                                       "A2: 3.000000E+00\r\nA3: 4.000000E+00\r\nA4: 5.000000E+00\r\n"
                                       "A5: 6.000000E+00\r\n")
                                   .arg(day.year())
                                   .arg(day.month())
                                   .arg(day.day())
                                   .toLatin1());

    // Another sensor's values on the page, then the file again.
    for (int k = 0; k < 6; ++k)
        device->setHoldingFloat(20 + 2 * k, 0.5f);
    // Register 209 set to 0 appears as factor "1" after the re-read, which the wait below relies
    // on.
    device->setHolding(209, 0);
    oil->ReadConfigStepQjOil();
    ASSERT_TRUE(WaitUntil([&] { return oil->ComboBox6->currentText() == "1" && Tag(oil->TabSheet10) == 0; }, 3000));
    dialogs->fileAnswers.push_back(dir.filePath("oil.cfg"));
    // Loading marks every field that differs from the page: the coefficients that were re-read as
    // 0.5 and the gain panel.
    ChooseFromMenu(Main(), Main()->Load1);
    EXPECT_EQ(oil->Edit20->text(), "1.000000E+00");
    EXPECT_EQ(oil->ComboBox6->currentText(), "8");
    for (QWidget *w : std::initializer_list<QWidget *>{oil->Edit20, oil->Edit25, oil->Panel9})
        EXPECT_EQ(Tag(w), 1) << w->objectName().toStdString();

    OpenNode("Parameter");
    ClearRequests();
    // "Write changes" sends the loaded values. The factor 8 goes back to register 209 as 3.
    ClickAsUser(oil->Button93);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(1); }, 8000));
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(device->holdingFloat(20 + 2 * k), float(k + 1)) << k;
    EXPECT_EQ(device->holding(209), 3);
}

TEST_F(QjOilWritesTest, SettingsLinesTakeTheirValuesAsGiven)
{
    ConnectOnce(221);
    TQjOilPages *oil = Oil();
    QFile f(dir.filePath("odd.cfg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds an empty gain line, a repeated gain, a plain "9", a key with a leading space
    // and a value that is not a number.
    f.write("Quenor Oil in water\r\nGain: \r\nGain: 8\r\nA1: 9\r\n A2: 7\r\nA3: abc\r\n");
    f.close();
    dialogs->fileAnswers.push_back(f.fileName());
    ChooseFromMenu(Main(), Main()->Load1);
    // An empty gain is no factor 1; the same factor is no change.
    EXPECT_EQ(oil->ComboBox6->currentText(), "8");
    // A factor equal to the current one leaves the panel unmarked.
    EXPECT_EQ(Tag(oil->Panel9), 0);
    // The value is taken as written: "9" stays "9", not reformatted, and the edit is marked.
    EXPECT_EQ(oil->Edit21->text(), "9");
    EXPECT_EQ(Tag(oil->Edit21), 1);
    // A key counts at the line's start only.
    EXPECT_EQ(oil->Edit22->text(), "3.000000E+00");
    EXPECT_EQ(Tag(oil->Edit22), 0);
    // No number goes into the edit all the same: its write refuses it.
    EXPECT_EQ(oil->Edit23->text(), "abc");
    EXPECT_EQ(Tag(oil->Edit23), 1);
    // Loading shows no message, even for "abc". A refused number only comes up when it is written.
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

} // namespace

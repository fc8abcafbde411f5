// The crude-oil sensor (114) against the simulator: its configuration read,
// tree, live values and log, the option page's writes, the production page's
// plain offset and potentiometer and its re-reads, and its settings file.
#include "e2e/test_turbidity_fixture.h"
#include "support/main_input.h"

#include "app/Forms.h"
#include "app/Monitor.h"
#include "app/PageFamilies.h"
#include "devices/conductivity/Fitting.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Every RequestRohoelLive answer raises live. The tests wait on that count, and the log check
// expects exactly live data lines.
class RohoelTest : public TurbidityFixture {
protected:
    // The base fixture's setup runs first, and only then is the observer attached to the main form
    // it provides.
    void SetUp() override
    {
        TurbidityFixture::SetUp();
        Main()->DispatchObserver = [this](uint8_t code, const uint8_t *, int) {
            if (code == RequestRohoelLive)
                ++live;
        };
    }
    // A write run is finished when the config timer's tag reads 99 and ReadDone reports the given
    // number of re-reads on TabSheet37. Waiting on both lets the checks that follow see the device
    // and the page after the re-read.
    bool RunEnded(int reads) { return Tag(Main()->KonfigTimer) == 99 && ReadDone(Rohoel()->TabSheet37, reads); }
    int live = 0;
};

TEST_F(RohoelTest, ConfigurationReadFillsPageAndRecord)
{
    WatchStatus();
    // The simulator holds register 211 at 0, float 36 at 0.0 and float 38 at 12.7. These come back
    // below as RadioButton44 checked, the average filter off, and a filter length shown rounded
    // ("13") but stored truncated (12).
    ConnectRohoel(310, WithFloat(WithFloat({{211, 0}}, 36, 0.0f), 38, 12.7f));
    TRohoelPages *r = Rohoel();
    EXPECT_EQ(Main()->Edit1->text(), "Quenor Crude oil");
    EXPECT_EQ(Main()->Edit3->text(), "123");
    // Connecting issues exactly these three reads in this order. Later checks expect the same
    // three after every write, which is how a re-read is recognised.
    EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {20, 12}, {32, 16}}));
    EXPECT_TRUE(r->RadioButton44->isChecked());
    const QLineEdit *a[6] = {r->Edit142, r->Edit143, r->Edit144, r->Edit145, r->Edit146, r->Edit147};
    for (int k = 0; k < 6; ++k) {
        // The profile's coefficients are k+1, shown in the page's exponent form, e.g. 3 becomes
        // "3.000000E+00".
        EXPECT_EQ(a[k]->text(), QString("%1.000000E+00").arg(k + 1)) << k;
        EXPECT_FLOAT_EQ(RohoelRecord.Coefficients[k], float(k + 1)) << k;
    }
    EXPECT_TRUE(r->RadioButton50->isChecked());
    EXPECT_EQ(RohoelRecord.AverageFilter, 0);
    EXPECT_EQ(r->Edit148->text(), "13");
    EXPECT_EQ(RohoelRecord.FilterLength, 12);
    // Offset 1024 is the profile's own value. Termination 0 matches register 211 as set above.
    EXPECT_EQ(RohoelRecord.Offset, 1024);
    EXPECT_EQ(RohoelRecord.Termination, 0);
    // Tag 0 marks a widget as unchanged. The termination test shows a click raising it to 1, and
    // only then is it written.
    for (const char *name : {"Edit142", "Edit147", "Edit148", "RadioButton43", "RadioButton44", "RadioButton49",
                             "RadioButton50"})
        EXPECT_EQ(Tag(Main()->findChild<QWidget *>(name)), 0) << name;
    EXPECT_TRUE(statusTexts.contains("Configuration was read"));
    // Once the read completes, no request is left pending.
    EXPECT_EQ(CommandBlock.RequestCode, RequestNone);
}

TEST_F(RohoelTest, TreeCalibrationOpensTheFittingPageAndProductionKeepsReadingWhenLeft)
{
    ConnectRohoel();
    TRohoelPages *r = Rohoel();
    // For this sensor Calibration comes before Measuring.
    EXPECT_EQ(Children(), QStringList({"Info", "Parameter", "Calibration", "Measuring", "Production"}));
    auto *fitting = Main()->findChild<TFittingPage *>("FittingPage");
    OpenNode("Calibration");
    ASSERT_TRUE(WaitUntil([&] { return Current() == fitting->TabSheet6; }, 1000));

    // The data child sets up the shared data page for this type: one quantity, so the second and
    // third buttons stay hidden.
    Main()->TreeNodeClicked(Main()->DataNode->child(0));
    EXPECT_EQ(Main()->Button12->text(), "Crude oil");
    EXPECT_FALSE(Main()->Button13->isVisibleTo(Main()->TabSheet5));
    EXPECT_FALSE(Main()->Button14->isVisibleTo(Main()->TabSheet5));

    OpenNode("Production");
    ASSERT_EQ(Current(), r->TabSheet40);
    // The production page starts with no gain chosen (index -1) and an empty, editable offset
    // field. The production test relies on this start state.
    EXPECT_EQ(r->ComboBox10->currentIndex(), -1);
    EXPECT_EQ(r->Edit154->text(), "");
    EXPECT_FALSE(r->Edit154->isReadOnly());
    EXPECT_TRUE(r->Button202->isEnabled());
    EXPECT_TRUE(r->Button201->isHidden());
    // SpeedButton30 starts reading from the production page, and its caption turns to "stop".
    ClickAsUser(r->SpeedButton30);
    EXPECT_EQ(r->SpeedButton30->text(), "stop");
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    // The page has no hide handler: leaving it does not stop reading.
    OpenNode("Measuring");
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    // The Measuring page's toggle carries tag 1 for the reading started on Production, and one
    // click on it stops the shared ReadTimer.
    EXPECT_EQ(Tag(r->SpeedButton19), 1);
    ClickAsUser(r->SpeedButton19);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
}

TEST_F(RohoelTest, LiveValueGoesToPageMonitorLogAndFittingPage)
{
    ConnectRohoel();
    TRohoelPages *r = Rohoel();
    Form1->show();
    Form2->show();
    // The scripted file dialog answers "crude", and the log lands in crude.csv beside it.
    dialogs->fileAnswers.push_back(dir.filePath("crude"));
    // Logging is on only between the two clicks on SpeedButton19 that follow.
    Main()->CheckBox1->setChecked(true);

    OpenNode("Measuring");
    ClickAsUser(r->SpeedButton19);
    ASSERT_TRUE(WaitUntil([&] { return live >= 2; }, 4000));
    ClickAsUser(r->SpeedButton19);
    // This waits until the outstanding function-4 requests have been answered, so live is final
    // before it is compared with the point count and the log lines.
    ASSERT_TRUE(WaitForAnswersTo([](const sim::Request &q) { return q.function == 4; }, [&] { return live; }));
    Main()->CheckBox1->setChecked(false);
    EXPECT_EQ(r->Edit149->text(), "35.750");
    EXPECT_FLOAT_EQ(Main()->LiveValues[0], 35.75f);
    EXPECT_FLOAT_EQ(Main()->LiveValues[1], 19.5f);
    // Each live answer adds one point to window 1.
    EXPECT_EQ(Form1->PointCount(), live);
    EXPECT_EQ(Form2->PointCount(), 0);   // only window 1 is fed

    QFile log(dir.filePath("crude.csv"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // The pieces are the header, one line per live answer, and an empty piece after the final
    // newline, so split gives live + 2.
    ASSERT_EQ(lines.size(), live + 2);
    EXPECT_EQ(lines[0], "DateTime;Crude oil ppm\r");
    for (int i = 1; i <= live; ++i) {
        // Each data line is timestamp;value; with a CRLF ending, and the value is always 35.750.
        EXPECT_TRUE(lines[i].endsWith(";35.750;\r")) << lines[i].toStdString();
        EXPECT_EQ(lines[i].count(';'), 2);
    }

    // The raw value (raw 2 - raw 1) goes to the fitting page's point.
    auto *fitting = Main()->findChild<TFittingPage *>("FittingPage");
    OpenNode("Calibration");
    ASSERT_TRUE(WaitUntil([&] { return Current() == fitting->TabSheet6; }, 1000));
    // CheckBox2 turns on feeding of the fitting page, and PointButtons[0] picks the first point.
    // Two more live answers are awaited before feeding is switched off.
    ClickAsUser(fitting->CheckBox2);
    ClickAsUser(fitting->PointButtons[0]);
    const int before = live;
    ASSERT_TRUE(WaitUntil([&] { return live >= before + 2; }, 4000));
    ClickAsUser(fitting->CheckBox2);
    // The cell is polled because it fills from later answers. On failure, the message shows what
    // it held.
    EXPECT_TRUE(WaitUntil([&] { return fitting->ValueListEditor1->item(0, 0)->text() == "512.500"; }))
        << fitting->ValueListEditor1->item(0, 0)->text().toStdString();
}

TEST_F(RohoelTest, WriteChangesCapsTheFilterLengthAtSixty)
{
    ConnectRohoel();
    TRohoelPages *r = Rohoel();
    OpenNode("Parameter");
    // 75 is above the limit of 60. Edit143 is coefficient A1 at register 22 (20 + 2×1).
    Type(r->Edit148, "75");
    Type(r->Edit143, "2.5");
    // Requests from connecting are dropped, so Writes() holds only this run's.
    ClearRequests();
    ClickAsUser(r->Button188);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(1); }, 8000));
    std::vector<std::pair<int, int>> written;
    for (const sim::Request &q : Writes())
        written.emplace_back(q.function, q.address);
    // Only the two edited fields are written, both as function-16 float writes. The untouched
    // coefficients and radios are skipped.
    EXPECT_EQ(written, (std::vector<std::pair<int, int>>{{16, 22}, {16, 38}}));
    EXPECT_FLOAT_EQ(device->holdingFloat(38), 60.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(22), 2.5f);
    // The capped value is written back into the field as well as sent.
    EXPECT_EQ(r->Edit148->text(), "60");
    EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {20, 12}, {32, 16}}));
}

TEST_F(RohoelTest, TerminationWithNeitherRadioCheckedWritesNothingUntilOneIsChosen)
{
    ConnectRohoel();
    TRohoelPages *r = Rohoel();
    // autoExclusive is lifted for a moment because Qt will not uncheck the checked button of an
    // auto-exclusive group. Without this, both radios could not be cleared.
    for (QRadioButton *b : {r->RadioButton43, r->RadioButton44}) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    // The termination's own "write" is hidden: "write changes" is the way in,
    // and with neither radio chosen it writes no termination.
    OpenNode("Parameter");
    EXPECT_FALSE(r->Button179->isVisible());
    ClearRequests();
    ClickAsUser(r->Button188);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(1); }, 8000));
    // No warning is raised for the missing choice either.
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_TRUE(Writes().empty());

    ClearRequests();
    OpenNode("Parameter");
    // Choosing a radio raises its tag to 1, and that is what makes the next run write it.
    ClickAsUser(r->RadioButton44);
    EXPECT_EQ(Tag(r->RadioButton44), 1);
    ClickAsUser(r->Button188);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(1); }, 8000));
    const std::vector<sim::Request> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    // The termination goes out as a single-register write (function 6) of 0 to register 211 for
    // RadioButton44.
    EXPECT_EQ(writes[0].function, 6);
    EXPECT_EQ(writes[0].address, 211);
    EXPECT_EQ(writes[0].countOrValue, 0);
    EXPECT_TRUE(r->RadioButton44->isChecked());
}

TEST_F(RohoelTest, ProductionPagePlainOffsetAndPotentiometerAndWritesWithReRead)
{
    ConnectRohoel();
    TRohoelPages *r = Rohoel();
    OpenNode("Production");
    ClickAsUser(r->SpeedButton30);   // reading runs through all of these
    ASSERT_TRUE(Main()->ReadTimer->isActive());

    // "+10": register 245 at once, no pause, reading not interrupted.
    ClearRequests();
    bool readingAtWrite = false;
    // This records whether reading was still running at the moment the "+10" status text appeared,
    // that is, while the write was being made.
    auto c = QObject::connect(Main()->statusBar(), &QStatusBar::messageChanged, Main(), [&](const QString &t) {
        if (t == "Poti step: +10")
            readingAtWrite = Main()->ReadTimer->isActive();
    });
    EXPECT_TRUE(ClickReturnsWithoutPause(r->Button199));
    QObject::disconnect(c);
    EXPECT_TRUE(readingAtWrite);
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    ASSERT_TRUE(WaitUntil([&] { return Writes().size() == 1; }, 1000));
    EXPECT_EQ(Writes()[0].function, 6);
    EXPECT_EQ(Writes()[0].address, 245);
    EXPECT_EQ(Writes()[0].countOrValue, 138);

    // The editable offset field: "+" caps, "-" does not; no step chosen steps by 1.
    struct Case {
        const char *field;
        QRadioButton *step;
        QPushButton *button;
        const char *shown;
    };
    // Worked cases: with no step radio, 100 steps to 101. RadioButton48 with "+" from 5000 is
    // capped at 4095. RadioButton45 with "-" from 5000 gives 4000, a step of 1000.
    const Case cases[] = {
        {"100", nullptr, r->Button194, "101"},
        {"5000", r->RadioButton48, r->Button194, "4095"},
        {"5000", r->RadioButton45, r->Button193, "4000"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.field) + " " + k.button->text().toStdString());
        if (k.step)
            ClickAsUser(k.step);
        Type(r->Edit154, k.field);
        ClearRequests();
        EXPECT_TRUE(ClickReturnsWithoutPause(k.button));
        EXPECT_TRUE(Main()->ReadTimer->isActive());
        EXPECT_EQ(r->Edit154->text(), k.shown);
        ASSERT_TRUE(WaitUntil([&] { return Writes().size() == 1; }, 1000));
        EXPECT_EQ(Writes()[0].function, 16);
        EXPECT_EQ(Writes()[0].address, 248);
        // The shown value goes to register 248 as a function-16 float, byte for byte as FloatBytes
        // encodes it.
        EXPECT_EQ(BlockData(Writes()[0]), FloatBytes(QString(k.shown).toFloat()));
    }
    ClickAsUser(r->SpeedButton30);
    ASSERT_FALSE(Main()->ReadTimer->isActive());
    SentSoFar();   // the last read is in the log before it is cleared

    // No gain chosen (the state at start): nothing is sent.
    ClearRequests();
    ClickAsUser(r->Button200);
    // Pump gives any request 400 ms to appear before the log is checked.
    Pump(400);
    EXPECT_TRUE(SentSoFar().empty());

    // LED current, gain and offset are each followed by a re-read.
    r->ComboBox10->setFocus();
    // Two Down presses from index -1 reach index 1, whose text is "2".
    QTest::keyClick(r->ComboBox10, Qt::Key_Down);
    ASSERT_EQ(r->ComboBox10->currentText(), "1");
    QTest::keyClick(r->ComboBox10, Qt::Key_Down);
    ASSERT_EQ(r->ComboBox10->currentText(), "2");
    Type(r->Edit152, "60");
    Type(r->Edit154, "2222");
    struct Write {
        QPushButton *button;
        uint16_t reg;
    };
    // Each button writes one register with function 0x60 and then runs the three-read re-read.
    // ReadDone on TabSheet37 marks the end of that re-read.
    for (const Write &w : {Write{r->Button191, 210}, Write{r->Button200, 209}, Write{r->Button195, 44}}) {
        SCOPED_TRACE(w.reg);
        ClearRequests();
        ClickAsUser(w.button);
        ASSERT_TRUE(WaitUntil([&] { return ReadDone(r->TabSheet37); }, 3000));
        ASSERT_EQ(Writes().size(), 1u);
        EXPECT_EQ(Writes()[0].function, 0x60);
        EXPECT_EQ(Writes()[0].address, w.reg);
        EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {20, 12}, {32, 16}}));
    }
    EXPECT_EQ(device->holding(210), 60);
    // The gain register gets the combo index, 1 for the entry "2", not its text, and the record
    // follows it.
    EXPECT_EQ(device->holding(209), 1);
    EXPECT_FLOAT_EQ(device->holdingFloat(44), 2222.0f);
    EXPECT_EQ(RohoelRecord.LedCurrent, 60);
    EXPECT_EQ(RohoelRecord.Gain, 1);
    EXPECT_EQ(RohoelRecord.Offset, 2222);
}

TEST_F(RohoelTest, SettingsFileRoundTrip)
{
    ConnectRohoel();
    TRohoelPages *r = Rohoel();
    // Saving straight after connecting gives the profile's values: coefficients 1 to 6, average
    // filter on, filter length 20, each line ending in CRLF.
    EXPECT_EQ(SavedSettings("crude"),
              SettingsFile("Quenor Crude oil", "123", "on",
                           "A0: 1.000000E+00\r\nA1: 2.000000E+00\r\nA2: 3.000000E+00\r\nA3: 4.000000E+00\r\n"
                           "A4: 5.000000E+00\r\nA5: 6.000000E+00\r\nAverage filter: on\r\nFilter length: 20\r\n"));

    // Another sensor's values, then the file again.
    for (int k = 0; k < 6; ++k)
        device->setHoldingFloat(20 + 2 * k, 0.5f);
    device->setHoldingFloat(36, 0.0f);
    device->setHoldingFloat(38, 5.0f);
    device->setHolding(211, 0);
    ClearRequests();
    // The page is re-read so it shows the other sensor's values. Waiting for RadioButton50 ensures
    // that float 36 = 0 (filter off) has arrived.
    r->ReadConfigStepRohoel();
    ASSERT_TRUE(WaitUntil([&] { return ReadDone(r->TabSheet37) && r->RadioButton50->isChecked(); }, 3000));
    // Loading overwrites the values just read with the file's coefficients, filter length and
    // average filter.
    Load(dir.filePath("crude.cfg"));
    EXPECT_EQ(r->Edit142->text(), "1.000000E+00");
    EXPECT_EQ(r->Edit147->text(), "6.000000E+00");
    EXPECT_EQ(r->Edit148->text(), "20");
    EXPECT_TRUE(r->RadioButton49->isChecked());
    // The termination is not loaded.
    EXPECT_TRUE(r->RadioButton44->isChecked());
    EXPECT_EQ(Tag(r->RadioButton43), 0);

    OpenNode("Parameter");
    ClearRequests();
    // Every loaded value is sent back: coefficients to 20+2k, 1.0 to register 36 for the filter
    // on, and 20 to 38.
    ClickAsUser(r->Button188);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(1); }, 8000));
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(device->holdingFloat(20 + 2 * k), float(k + 1)) << k;
    EXPECT_FLOAT_EQ(device->holdingFloat(36), 1.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(38), 20.0f);
    EXPECT_EQ(device->holding(211), 0);

    // The "off" line as written loads too.
    r->RadioButton50->setChecked(true);
    // The off state is saved under this line exactly as the program writes it. Loading that file
    // after RadioButton49 was set must bring RadioButton50 back.
    EXPECT_TRUE(SavedSettings("crude_off").contains("\r\nAvarage filter: off\r\n"));
    r->RadioButton49->setChecked(true);
    Load(dir.filePath("crude_off.cfg"));
    EXPECT_TRUE(r->RadioButton50->isChecked());
}

} // namespace

// The conductivity sensor's configuration read, live values, monitor windows
// and measurement log, against the simulated sensor.
#include "e2e/test_lf_fixture.h"
#include "support/main_input.h"

#include "app/Monitor.h"
#include "app/PageFamilies.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolButton>

namespace {

using LfConfigTest = LfFixture;

TEST_F(LfConfigTest, Firmware310InRange3ReadsSevenStepsAndFillsThePages)
{
    QSignalSpy status(Main()->statusBar(), &QStatusBar::messageChanged);
    // Register 208 = 3 selects range 3, which RadioButton52 shows. The 6 preset in 226 ends up in
    // SensorAssignment[2].
    ConnectLf(310, {{208, 3}, {224, 1}, {225, 2}, {226, 6}});
    // From firmware 310 on, all seven read steps run, in the order kAllConfigReads gives.
    EXPECT_EQ(ConfigReads(), kAllConfigReads);
    // After the last step the command block is back to no pending request.
    EXPECT_EQ(CommandBlock.RequestCode, RequestNone);

    TLfPages *lf = Lf();
    EXPECT_TRUE(lf->RadioButton52->isChecked());
    EXPECT_EQ(lf->Label219->text(), "0 - 120 mS");
    EXPECT_EQ(lf->Label221->text(), "0 - 120 mS");
    // The temperature values show 4 decimals, the TDS and chloride factors 2, and the coefficients
    // 6 decimals in exponent form.
    EXPECT_EQ(lf->Edit7->text(), "25.0000");
    EXPECT_EQ(lf->Edit8->text(), "0.0200");
    EXPECT_TRUE(lf->RadioButton1->isChecked());
    EXPECT_EQ(lf->Edit9->text(), "0.64");
    EXPECT_EQ(lf->Edit217->text(), "1.65");
    EXPECT_EQ(lf->ComboBox2->currentText(), "Conductivity");
    EXPECT_EQ(lf->ComboBox4->currentText(), "Chlorid");
    EXPECT_EQ(lf->Label21->text(), "mS");
    EXPECT_EQ(lf->Label22->text(), QString::fromUtf8("°C"));
    EXPECT_EQ(lf->Label23->text(), "mg/l");
    EXPECT_EQ(lf->Edit104->text(), "-5.000000E-01");
    EXPECT_EQ(lf->Edit105->text(), "1.020000E+00");
    EXPECT_EQ(lf->Edit113->text(), "1.500000E+00");
    EXPECT_EQ(lf->Edit116->text(), "-1.250000E-09");
    // Visibility is checked relative to TabSheet4, so it holds even while that page is not on
    // screen.
    EXPECT_TRUE(lf->Button178->isVisibleTo(lf->TabSheet4));

    // What the read filled is not marked once it has ended.
    for (QWidget *w : std::initializer_list<QWidget *>{lf->Edit7, lf->Edit8, lf->Edit9, lf->Edit217,
                                                       lf->RadioButton1, lf->RadioButton2}) {
        EXPECT_EQ(Tag(w), 0) << w->objectName().toStdString();
        EXPECT_FALSE(ShowsMark(w)) << w->objectName().toStdString();
    }
    // The spy keeps every status message. The read's message may already have been replaced, so
    // the whole history is searched.
    bool read = false;
    for (const QList<QVariant> &args : status)
        read |= args.at(0).toString() == "Configuration was read";
    EXPECT_TRUE(read);

    // Firmware 300 and later: the values belong to range 1's fields whatever the range.
    EXPECT_EQ(LfRecord.RangeMountingType, 3);
    EXPECT_FLOAT_EQ(LfRecord.TemperatureReference, 25.0f);
    EXPECT_FLOAT_EQ(LfRecord.TemperatureFactor, 0.02f);
    EXPECT_FLOAT_EQ(LfRecord.Range1Coefficients[0], 1.5f);
    EXPECT_FLOAT_EQ(LfRecord.Range1Coefficients[3], -1.25e-9f);
    EXPECT_FLOAT_EQ(LfRecord.TemperatureA1, 1.02f);
    EXPECT_FLOAT_EQ(LfRecord.TdsFactor, 0.64f);
    EXPECT_FLOAT_EQ(LfRecord.ChlorideFactor, 1.65f);
    EXPECT_EQ(LfRecord.SensorAssignment[2], 6);
    EXPECT_EQ(LfRecord.Termination, 1);
}

TEST_F(LfConfigTest, OldFirmwareSkipsSteps)
{
    struct Case {
        int firmware;
        std::vector<std::pair<int, int>> reads;
        bool assignment;
    };
    const Case cases[] = {
        {201, {{208, 1}, {28, 4}, {209, 1}, {16, 12}}, false},
        {250, {{208, 1}, {28, 4}, {209, 1}, {211, 1}, {224, 3}, {16, 12}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firmware);
        // TearDown and SetUp restart the fixture, so each firmware case connects to a fresh
        // simulator.
        TearDown();
        SetUp();
        ConnectLf(c.firmware, {{208, 1}});
        EXPECT_EQ(ConfigReads(), c.reads);
        TLfPages *lf = Lf();
        EXPECT_EQ(lf->Edit217->text(), "");   // the chloride factor is not read
        EXPECT_EQ(lf->ComboBox2->isEnabled(), c.assignment);
        EXPECT_EQ(lf->Edit9->isEnabled(), c.assignment);
        // The sensor assignment controls are enabled and Button178 is shown only in the firmware
        // 250 case.
        EXPECT_EQ(lf->Button178->isHidden(), !c.assignment);
        // Range 2 below firmware 300: the edits show the values, the record keeps them in set 0.
        EXPECT_EQ(lf->Edit7->text(), "25.0000");
        EXPECT_EQ(lf->Edit113->text(), "1.500000E+00");
        // Below firmware 300 the read values go to coefficient set 0 (the first coefficient at
        // index 0, temperature reference at 4, factor at 5). Range 1's fields stay 0.
        EXPECT_FLOAT_EQ(LfRecord.CoefficientSets[0][0], 1.5f);
        EXPECT_FLOAT_EQ(LfRecord.CoefficientSets[0][4], 25.0f);
        EXPECT_FLOAT_EQ(LfRecord.CoefficientSets[0][5], 0.02f);
        EXPECT_FLOAT_EQ(LfRecord.Range1Coefficients[0], 0.0f);
        EXPECT_FLOAT_EQ(LfRecord.TemperatureReference, 0.0f);
    }
}

class LfLiveTest : public LfFixture {
protected:
    void SetUp() override
    {
        LfFixture::SetUp();
        // Counts each answer dispatched with the live-read code. Tick waits for this count to
        // grow.
        Main()->DispatchObserver = [this](uint8_t code, const uint8_t *, int) { live += code == RequestLfLive; };
    }
    // One tick of cyclic reading and its answer.
    void Tick()
    {
        const int before = live;
        // Calls the timer slot directly, so a tick does not depend on the timer's interval.
        Main()->ReadTimerTimer();
        ASSERT_TRUE(WaitUntil([&] { return live > before; }));
    }
    QByteArray LogBytes() const
    {
        QFile f(dir.filePath("run1.csv"));
        // Returns an empty array when the file is absent or cannot be opened, e.g. when a folder
        // has the name.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The fitting workbench is replaced by one that records what it is given.
    struct Recorder : FittingWorkbench {
        std::vector<float> *values = nullptr;
        void CaptureFittingValue(float v) override { values->push_back(v); }
        void ResetFittingPage() override {}
        void TabTimerTimer() override {}
        bool FitValid() const override { return false; }
        double FitCoefficient(int) const override { return 0; }
    } recorder;
    void CaptureFitting(std::vector<float> &values)
    {
        // The recorder does not own the vector. The caller's vector must stay alive while the main
        // window can still call the page.
        recorder.values = &values;
        Main()->FittingPage = &recorder;
    }
    int live = 0;
};

TEST_F(LfLiveTest, MeasuringPageMonitorsCaptureAndLog)
{
    ConnectLf(310);
    std::vector<float> captured;
    CaptureFitting(captured);
    for (TMonitorForm *form : std::initializer_list<TMonitorForm *>{Form1, Form2, Form3})
        form->show();

    // Logging on: the name chosen is "run1", the file "run1.csv".
    dialogs->fileAnswers.push_back(dir.filePath("run1"));
    // Checking the box opens the save dialog. The stub answers "run1", and ".csv" is added to make
    // the log file name.
    Main()->CheckBox1->setChecked(true);
    EXPECT_EQ(Tag(Main()->SaveDialog1), 1);
    EXPECT_EQ(Main()->LogFileName, dir.filePath("run1.csv"));
    EXPECT_FALSE(Main()->DataLoggerStatusPanel->isHidden());
    EXPECT_EQ(Main()->ReadTimer->interval(), 1000);
    OpenDataPage(Main());
    // Item 4 of the data page's interval combo sets the read timer from its 1000 ms default to
    // 30000 ms.
    ChooseComboItemAsUser(Main()->ComboBox5, 4);
    EXPECT_EQ(Main()->ReadTimer->interval(), 30000);

    OpenDeviceChild(Main(), "Measuring");
    PressAsUser(Lf()->SpeedButton1);   // the read toggle
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    // Tag 1 on the read toggle marks cyclic reading as running.
    EXPECT_EQ(Tag(Lf()->SpeedButton1), 1);
    Tick();
    Tick();
    PressAsUser(Lf()->SpeedButton1);
    EXPECT_FALSE(Main()->ReadTimer->isActive());

    EXPECT_EQ(Lf()->Edit11->text(), "1413.000");
    EXPECT_EQ(Lf()->Edit12->text(), "24.500");
    EXPECT_EQ(Lf()->Edit13->text(), "1380.250");
    EXPECT_EQ(Lf()->Edit120->text(), "23456");
    EXPECT_EQ(Main()->LiveValues[1], 24.5f);
    EXPECT_EQ(Form1->PointCount(), 2);
    EXPECT_EQ(Form2->PointCount(), 2);
    EXPECT_EQ(Form3->PointCount(), 2);
    // Each tick passes the raw count, 23456 (also shown in Edit120), to the fitting page, once per
    // tick.
    EXPECT_EQ(captured, (std::vector<float>{23456.0f, 23456.0f}));

    const QList<QByteArray> lines = LogBytes().split('\n');
    // Splitting on '\n' gives the header, two rows, and an empty piece after the final "\r\n".
    ASSERT_EQ(lines.size(), 4);   // header, two rows, nothing after the last line end
    EXPECT_EQ(lines[0], QString::fromUtf8("DateTime;Conductivity µS;Temperature °C;Conductivity uncomp. µS;\r")
                            .toLatin1());
    for (int i = 1; i <= 2; ++i)
        EXPECT_TRUE(lines[i].endsWith(";1413.000;24.500;1380.250;\r")) << lines[i].toStdString();
    EXPECT_TRUE(lines[3].isEmpty());
    // Only the ".csv" name is created, never a file with the bare name chosen.
    EXPECT_FALSE(QFile::exists(dir.filePath("run1")));

    // "Stop" ends logging; a second run appends its own header after the rows.
    PressInWindow(Main(), Main()->Button91);
    EXPECT_EQ(Tag(Main()->SaveDialog1), 0);
    EXPECT_FALSE(Main()->CheckBox1->isChecked());
    EXPECT_TRUE(Main()->DataLoggerStatusPanel->isHidden());
    // Once logging has stopped, a tick adds no row: the file still has three line ends.
    Tick();
    EXPECT_EQ(LogBytes().count('\n'), 3);
    dialogs->fileAnswers.push_back(dir.filePath("run1"));
    Main()->CheckBox1->setChecked(true);
    const QByteArray header =
        QString::fromUtf8("DateTime;Conductivity µS;Temperature °C;Conductivity uncomp. µS;\r\n").toLatin1();
    // Logging again to the same file appends a fresh header after the existing rows instead of
    // truncating them.
    EXPECT_TRUE(LogBytes().endsWith(";\r\n" + header));
    EXPECT_EQ(LogBytes().count("DateTime;"), 2);
}

TEST_F(LfLiveTest, RowThatCannotBeWrittenIsShownOnTheLoggerPanel)
{
    ConnectLf(310);
    dialogs->fileAnswers.push_back(dir.filePath("run1"));
    Main()->CheckBox1->setChecked(true);
    Tick();
    EXPECT_EQ(Main()->DataLoggerLabel->text(), "Data Logger running");

    // The file turns into a folder: the row is lost and the panel says so.
    ASSERT_TRUE(QFile::remove(dir.filePath("run1.csv")));
    // A folder with the log's name makes opening the file fail on the next tick.
    ASSERT_TRUE(QDir(dir.path()).mkdir("run1.csv"));
    Tick();
    EXPECT_TRUE(Main()->DataLoggerLabel->text().startsWith("Data Logger: row not written"));
    EXPECT_TRUE(Main()->DataLoggerLabel->text().contains("run1.csv"));

    ASSERT_TRUE(QDir(dir.path()).rmdir("run1.csv"));
    Tick();
    EXPECT_EQ(Main()->DataLoggerLabel->text(), "Data Logger running");
    // With the folder gone, the next tick writes a single row. The file then holds one line end
    // and no header.
    EXPECT_EQ(LogBytes().count('\n'), 1);   // the row after the failure
}

TEST_F(LfLiveTest, CancelledOrUnwritableLogFile)
{
    ConnectLf(310);
    // No file answer is queued, so the dialog counts as cancelled and the box unchecks itself.
    Main()->CheckBox1->setChecked(true);   // dialog cancelled
    EXPECT_FALSE(Main()->CheckBox1->isChecked());
    EXPECT_EQ(Tag(Main()->SaveDialog1), 0);

    // The folder does not exist, so the file cannot be created. The message shows, and logging
    // stays off.
    dialogs->fileAnswers.push_back(dir.filePath("missing/run1"));
    Main()->CheckBox1->setChecked(true);
    EXPECT_EQ(dialogs->messages(), QStringList({"File error!!!"}));
    EXPECT_EQ(Tag(Main()->SaveDialog1), 0);
    EXPECT_TRUE(Main()->DataLoggerStatusPanel->isHidden());
}

TEST_F(LfLiveTest, RawValueOfOldFirmwareAndCountsBelow300)
{
    ConnectLf(299);
    std::vector<float> captured;
    CaptureFitting(captured);
    Tick();
    EXPECT_EQ(Lf()->Edit11->text(), "1413.000");
    // Firmware 299 shows the live values but leaves the count edit empty. The count still reaches
    // the fitting page.
    EXPECT_EQ(Lf()->Edit120->text(), "");   // counts are shown from firmware 300 on
    EXPECT_EQ(captured, std::vector<float>{23456.0f});

    PrepareRead(CommandBlock, RequestLfRaw, 4, 0x0125, 2);
    // Calling the command timer slot sends the queued raw read. Its answer reaches the fitting
    // page as the second captured value.
    Main()->CmdTimerTimer();
    ASSERT_TRUE(WaitUntil([&] { return captured.size() == 2; }));
    EXPECT_EQ(captured[1], 12345.0f);
}

} // namespace

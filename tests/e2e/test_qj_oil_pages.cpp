// The oil-in-water sensor found, read and shown: search and configuration
// read, live values, the fitting page's capture and level, and the
// "Production" node.
#include "e2e/test_qj_oil_fixture.h"
#include "support/main_input.h"

#include "app/Forms.h"
#include "app/Monitor.h"
#include "app/PageFamilies.h"
#include "devices/conductivity/Fitting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Test fixture that collects the raw value of each live answer, so tests can count polls with
// Live() and see the latest value through raws.back().
class QjOilPagesTest : public QjOilFixture {
protected:
    void SetUp() override
    {
        QjOilFixture::SetUp();
        // The observer is called for every dispatched answer, but it keeps only answers to
        // RequestQjOilLive. For those it stores the float that RxFloat takes from the frame at
        // position 3.
        Main()->DispatchObserver = [this](uint8_t code, const uint8_t *rx, int) {
            if (code == RequestQjOilLive)
                raws.push_back(RxFloat(rx, 3));
        };
    }
    void TearDown() override
    {
        // The read timer is stopped before the base tear-down, so no polling tick runs into it.
        Main()->ReadTimer->stop();
        QjOilFixture::TearDown();
    }
    // The count only grows from SetUp on. Tests therefore compare it with a value taken earlier
    // rather than with a fixed number.
    int Live() const { return int(raws.size()); }
    // True only when Panel50's window colour is exactly Qt::red. findChild's result is used
    // without a null check, so the panel must exist.
    bool PanelRed() const
    {
        auto *panel = Main()->findChild<QFrame *>("Panel50");
        return panel->palette().color(QPalette::Window) == QColor(Qt::red);
    }
    std::vector<float> raws;
};

TEST_F(QjOilPagesTest, SearchFindsTheSensorAtSevenAndReadsItsConfiguration)
{
    sim::Profile p = sim::profileByName("qjoil");
    p.firmware = 221;
    p.slaveId = 7;
    // Register 211 holds the termination and 209 the gain, as the QjOilRecord checks below show. A
    // gain register of 3 appears as "8" in ComboBox6; other tests show 0 as "1" and 4 as "16".
    p.holding[211] = 0;
    p.holding[209] = 3;
    ResetProductionRecords();
    ConnectSimulator(p);
    Main()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    ClickAsUser(Main()->Button5);   // "Start"
    // DeviceType 102 marks the sensor as identified. The search and identification must finish
    // within 8 s.
    ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceType == 102; }, 8000));
    ASSERT_TRUE(WaitForConfigurationRead());
    Pump(300);

    EXPECT_EQ(CurrentSlaveId, 7);
    std::vector<std::tuple<int, int, int, int>> reads;   // slave, function, register, count after identification
    bool identified = false;
    // Every request up to the function-3 read at address 0 belongs to the search and
    // identification. Only the requests after it are collected as the configuration read.
    for (const sim::Request &r : device->requests()) {
        if (r.function == 3 && r.address == 0)
            identified = true;
        else if (identified)
            reads.emplace_back(r.slave, r.function, r.address, r.countOrValue);
    }
    // The order is termination, gain, then 12 registers from 20. Those 12 registers are six
    // two-register floats, one for each of Edit20 to Edit25.
    EXPECT_EQ(reads, (std::vector<std::tuple<int, int, int, int>>{{7, 3, 211, 1}, {7, 3, 209, 1}, {7, 3, 20, 12}}));

    TQjOilPages *oil = Oil();
    OpenNode("Parameter");
    EXPECT_EQ(Current(), oil->TabSheet10);
    EXPECT_TRUE(oil->RadioButton6->isChecked());
    EXPECT_EQ(oil->RadioButton6->text(), "off");
    EXPECT_EQ(oil->ComboBox6->currentText(), "8");
    // Coefficients appear in scientific notation with six decimals. For example, k = 0 holds 1.0f
    // and shows "1.000000E+00".
    const QLineEdit *a[6] = {oil->Edit20, oil->Edit21, oil->Edit22, oil->Edit23, oil->Edit24, oil->Edit25};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(a[k]->text(), QString("%1.000000E+00").arg(k + 1)) << k;
    // After a fresh read, no field is marked as changed: its tag is 0 and no mark is drawn.
    for (const QWidget *w : std::initializer_list<const QWidget *>{oil->Edit20, oil->Edit21, oil->Edit22, oil->Edit23,
                                                                   oil->Edit24, oil->Edit25, oil->RadioButton5,
                                                                   oil->RadioButton6, oil->Panel9}) {
        EXPECT_EQ(Tag(w), 0) << w->objectName().toStdString();
        EXPECT_FALSE(ShowsMark(w)) << w->objectName().toStdString();
    }
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Configuration was read");
    // The read leaves no command pending.
    EXPECT_EQ(CommandBlock.RequestCode, RequestNone);
    EXPECT_EQ(QjOilRecord.Gain, 3);
    EXPECT_EQ(QjOilRecord.Termination, 0);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(QjOilRecord.Coefficients[k], float(k + 1));
}

TEST_F(QjOilPagesTest, GainRegisterAboveSevenIsKeptAndLeavesTheListEmpty)
{
    // A gain of 9 lies beyond the box's list, and a termination of 5 is neither of the two
    // choices.
    ConnectQjOil(221, {{209, 9}, {211, 5}});
    EXPECT_EQ(QjOilRecord.Gain, 9);
    EXPECT_EQ(QjOilRecord.Termination, 5);
    // The record keeps 9, but the box selects nothing (index -1).
    EXPECT_EQ(Oil()->ComboBox6->currentIndex(), -1);
    // Any nonzero termination checks RadioButton5. Termination 0 checks the "off" button
    // RadioButton6.
    EXPECT_TRUE(Oil()->RadioButton5->isChecked());

    // No gain chosen: "write changes" sends no gain, even when its panel is marked.
    // Choosing in the box would show a gain, so the mark comes from the box's handler.
    Oil()->ComboBox6Change();
    OpenNode("Parameter");
    device->clearRequests();
    ClickAsUser(Oil()->Button93);
    // KonfigTimer's tag 99 together with one 12-register read at 20 shows that the write-changes
    // run and its re-read have both ended.
    ASSERT_TRUE(WaitUntil([&] { return Tag(Main()->KonfigTimer) == 99 && ReadCount(20, 12) == 1; }, 6000));
    EXPECT_TRUE(Writes().empty());
    // The re-read clears the gain panel's mark even though nothing was written.
    EXPECT_EQ(Tag(Oil()->Panel9), 0);
}

TEST_F(QjOilPagesTest, LiveValuesGoToThePageMonitorsAndLog)
{
    ConnectQjOil();
    TQjOilPages *oil = Oil();
    for (TMonitorForm *form : std::initializer_list<TMonitorForm *>{Form1, Form2})
        form->show();
    // The file dialog's answer is queued before CheckBox1 is checked. The log then appears as
    // run1.csv.
    dialogs->fileAnswers.push_back(dir.filePath("run1"));
    Main()->CheckBox1->setChecked(true);

    OpenNode("Measuring");
    ASSERT_EQ(Current(), oil->TabSheet11);
    // SpeedButton3 and the main SpeedButton2 both take tag 1 while reading runs.
    ClickAsUser(oil->SpeedButton3);
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    EXPECT_EQ(Tag(oil->SpeedButton3), 1);
    EXPECT_EQ(Tag(Main()->SpeedButton2), 1);
    ASSERT_TRUE(WaitUntil([&] { return Live() >= 2; }, 4000));
    ClickAsUser(oil->SpeedButton3);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    // After the stop, the test waits for the answers to the function-4 requests already sent.
    // Live() is then final before the counts are compared.
    ASSERT_TRUE(WaitForAnswersTo([](const sim::Request &r) { return r.function == 4; }, [&] { return Live(); }));

    EXPECT_EQ(oil->Edit19->text(), "12.345");
    // LiveValues[0] is the ppm value and [1] the raw mV, in the same order as the log's columns.
    EXPECT_FLOAT_EQ(Main()->LiveValues[0], 12.345f);
    EXPECT_FLOAT_EQ(Main()->LiveValues[1], 678.9f);
    EXPECT_EQ(Form1->PointCount(), Live());
    EXPECT_EQ(Form2->PointCount(), Live());

    QFile log(dir.filePath("run1.csv"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // One header line, one line per answer, and the empty piece that split leaves after the last
    // '\n'.
    ASSERT_EQ(lines.size(), Live() + 2);
    EXPECT_EQ(lines[0], "DateTime;Fluorescence ppm;Fluorescence RAW mV;\r");
    for (int i = 1; i <= Live(); ++i)
        EXPECT_TRUE(lines[i].endsWith(";12.345;678.900;\r")) << lines[i].toStdString();
}

TEST_F(QjOilPagesTest, FittingPageAveragesTheRawValueAndShowsTheLevel)
{
    ConnectQjOil();
    auto *fitting = Main()->findChild<TFittingPage *>("FittingPage");
    ASSERT_NE(fitting, nullptr);
    OpenNode("Calibration");
    ASSERT_TRUE(WaitUntil([&] { return Current() == fitting->TabSheet6; }, 1000));
    EXPECT_FALSE(fitting->Panel50->isHidden());
    EXPECT_FALSE(fitting->ProgressBar2->isHidden());

    // 0x0104 is the raw input that the capture averages. It is 600 first and 700 later, so a
    // captured average falls strictly between them.
    device->setInputFloat(0x0104, 600.0f);
    ClickAsUser(fitting->CheckBox2);   // "Measure": the 45 s average is announced, reading starts
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages()[0], "Attention! Raw value passes 45 seconds average filter");
    ClickAsUser(fitting->PointButtons[0]);
    const int first = Live();
    ASSERT_TRUE(WaitUntil([&] { return Live() >= first + 2; }, 4000));
    device->setInputFloat(0x0104, 700.0f);
    // Waiting for raws.back() to be 700 ensures the new value has actually been read. The capture
    // then spans answers with both values.
    ASSERT_TRUE(WaitUntil([&] { return raws.back() == 700.0f && Live() >= first + 4; }, 4000));
    Pump(50);
    // Neither the first nor the last raw value: their average.
    const double captured = fitting->ValueListEditor1->item(0, 0)->text().toDouble();
    EXPECT_GT(captured, 600.0);
    EXPECT_LT(captured, 700.0);
    // The capture bar has advanced at least once for each of the four answers waited for.
    EXPECT_GE(fitting->ProgressBar2->value(), 4);

    struct Case {
        float level;
        bool red;
        int bar;
    };
    // The level at 0x010C is shown truncated, so 4001.7 gives 4001. The panel turns red only above
    // 4000: 4000 itself stays normal, 4001.7 is red.
    for (const Case &c : {Case{2500.0f, false, 2500}, Case{4001.7f, true, 4001}, Case{4000.0f, false, 4000}}) {
        device->setInputFloat(0x010C, c.level);
        ASSERT_TRUE(WaitUntil([&] { return fitting->ProgressBar3->value() == c.bar; }, 3000)) << c.level;
        EXPECT_EQ(PanelRed(), c.red) << c.level;
    }
    // Unchecking "Measure" stops the reading it started.
    ClickAsUser(fitting->CheckBox2);
}

TEST_F(QjOilPagesTest, ProductionNodeOpensTheProductionPageAndLeavingItStopsReading)
{
    ConnectQjOil();
    TQjOilPages *oil = Oil();
    // The usual children keep their places; "Production" follows them.
    EXPECT_EQ(Children(), QStringList({"Info", "Parameter", "Calibration", "Measuring", "Production"}));

    OpenNode("Measuring");
    ClickAsUser(oil->SpeedButton3);
    ASSERT_TRUE(Main()->ReadTimer->isActive());
    // Opening Production while reading runs must stop the read timer.
    OpenNode("Production");
    ASSERT_EQ(Current(), oil->TabSheet7);
    // Showing it stops reading, and the read buttons say so.
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(Tag(oil->SpeedButton3), 0);
    EXPECT_EQ(Tag(Main()->SpeedButton2), 0);
    // The offset field starts at "0", with the first step choice RadioButton29 checked.
    EXPECT_EQ(oil->Edit101->text(), "0");
    EXPECT_TRUE(oil->RadioButton29->isChecked());

    // So its own "read" starts reading at the first press.
    ClickAsUser(oil->SpeedButton10);
    // The production toggle shows its state in its caption: "Stop" while reading, "read"
    // otherwise.
    EXPECT_EQ(oil->SpeedButton10->text(), "Stop");
    EXPECT_EQ(Tag(oil->SpeedButton10), 1);
    EXPECT_EQ(Tag(oil->SpeedButton3), 1);
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    const int before = Live();
    ASSERT_TRUE(WaitUntil([&] { return Live() > before; }, 3000));

    // Leaving Production also stops reading and resets every read toggle.
    OpenNode("Parameter");
    EXPECT_EQ(Current(), oil->TabSheet10);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(oil->SpeedButton10->text(), "read");
    EXPECT_EQ(Tag(oil->SpeedButton10), 0);
    EXPECT_EQ(Tag(oil->SpeedButton3), 0);
    EXPECT_EQ(Tag(Main()->SpeedButton2), 0);

    // In German the node is "Fertigung" and still opens the page.
    ChooseFromMenu(Main(), Main()->Deutsch1);
    // value(4) yields an empty string if the node is missing, so this check fails cleanly rather
    // than crashing.
    EXPECT_EQ(Children().value(4), "Fertigung");
    OpenNode("Fertigung");
    EXPECT_EQ(Current(), oil->TabSheet7);
    // English is restored so that later checks compare English captions again.
    ChooseFromMenu(Main(), Main()->English1);
}

} // namespace

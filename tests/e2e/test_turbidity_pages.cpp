// The turbidity sensor (109) found, read and shown: the configuration read by
// firmware, live values with the raw value and the status picture, the
// fitting page's capture, and the tree with its Calibration and Production nodes.
#include "e2e/test_turbidity_fixture.h"

#include "app/Forms.h"
#include "app/Monitor.h"
#include "app/PageFamilies.h"
#include "devices/conductivity/Fitting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolButton>

namespace {

class TurbidityPagesTest : public TurbidityFixture {
protected:
    void SetUp() override
    {
        TurbidityFixture::SetUp();
        Main()->DispatchObserver = [this](uint8_t code, const uint8_t *, int) {
            if (code == RequestTurbidityLive)
                ++live;
        };
    }
    int ImageShown() const { return Turb()->Image1->property("ImageIndex").toInt(); }
    // Reads live values until `n` more answers came, then stops reading.
    void ReadLive(int n)
    {
        OpenNode("Measuring");
        ASSERT_EQ(Current(), Turb()->TabSheet26);
        const int before = live;
        if (Tag(Turb()->SpeedButton9) == 0)
            ClickAsUser(Turb()->SpeedButton9);
        ASSERT_TRUE(WaitUntil([&] { return live >= before + n; }, 5000));
        ClickAsUser(Turb()->SpeedButton9);
        Pump(200);
    }
    int live = 0;
};

TEST_F(TurbidityPagesTest, ConfigurationReadAtFirmware300FillsPagesAndRecord)
{
    std::map<int, uint16_t> holding = WithFloat({{211, 0}}, 36, 0.5f);
    holding = WithFloat(holding, 38, 12.7f);
    WatchStatus();
    ConnectTurbidity(300, holding);
    TTurbidityPages *t = Turb();

    EXPECT_EQ(Main()->Edit1->text(), "Quenor Turbidity");
    EXPECT_EQ(Main()->Edit3->text(), "70123");   // register 123 + 70000
    EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {16, 16}, {32, 16}}));
    // The temperature-correction group is hidden, but firmware 300 fills it.
    EXPECT_TRUE(t->TemperatureCorrectionGroup->isHidden());
    EXPECT_EQ(t->Edit119->text(), "2.500000E-01");
    EXPECT_EQ(t->Edit169->text(), "-1.000000E-03");
    EXPECT_EQ(t->Edit118->text(), "1.500000E+00");
    EXPECT_FLOAT_EQ(TurbidityRecord.TempCorrectionA1, 0.25f);
    EXPECT_FLOAT_EQ(TurbidityRecord.TempCorrectionA2, -0.001f);

    OpenNode("Parameter");
    EXPECT_EQ(Current(), t->TabSheet25);
    EXPECT_TRUE(t->RadioButton24->isChecked());
    const QLineEdit *a[6] = {t->Edit81, t->Edit82, t->Edit83, t->Edit84, t->Edit85, t->Edit86};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(a[k]->text(), QString("%1.000000E+00").arg(k + 1)) << k;
        EXPECT_FLOAT_EQ(TurbidityRecord.Coefficients[k], float(k + 1)) << k;
    }
    // 0.5 is "on" on the page but 0 in the record.
    EXPECT_TRUE(t->RadioButton25->isChecked());
    EXPECT_EQ(TurbidityRecord.AverageFilter, 0);
    // 12.7 s: the page rounds, the record truncates.
    EXPECT_EQ(t->Edit87->text(), "13");
    EXPECT_EQ(TurbidityRecord.FilterLength, 12);
    EXPECT_EQ(t->Edit88->text(), "1.500000E-01");
    EXPECT_EQ(t->Edit89->text(), "1.200000E+00");
    EXPECT_FLOAT_EQ(TurbidityRecord.TssA0, 0.15f);
    EXPECT_FLOAT_EQ(TurbidityRecord.TssA1, 1.2f);
    EXPECT_FLOAT_EQ(TurbidityRecord.TempCorrection, 2.5f);
    EXPECT_EQ(TurbidityRecord.Offset, 2048);
    EXPECT_EQ(TurbidityRecord.Termination, 0);
    // Nothing reads the gains and the LED current.
    EXPECT_EQ(TurbidityRecord.Gain, 0);
    EXPECT_EQ(TurbidityRecord.LedCurrent, 0);
    EXPECT_EQ(TurbidityRecord.GainRef, 0);

    for (const char *name : {"Edit81", "Edit86", "Edit87", "Edit88", "Edit89", "Edit118", "Edit119", "Edit169",
                             "RadioButton23", "RadioButton24", "RadioButton25", "RadioButton26"}) {
        QWidget *w = Main()->findChild<QWidget *>(name);
        EXPECT_EQ(Tag(w), 0) << name;
        EXPECT_FALSE(ShowsMark(w)) << name;
    }
    EXPECT_TRUE(statusTexts.contains("Configuration was read"));
    EXPECT_EQ(CommandBlock.RequestCode, RequestNone);
    // From firmware 300 on the REF potentiometer is offered.
    EXPECT_TRUE(t->RadioButton42->isEnabled());
}

TEST_F(TurbidityPagesTest, Firmware299LeavesTheTemperatureCorrectionUntouched)
{
    ConnectTurbidity(299);
    TTurbidityPages *t = Turb();
    EXPECT_EQ(t->Edit118->text(), "");
    EXPECT_EQ(t->Edit119->text(), "");
    EXPECT_EQ(t->Edit169->text(), "");
    EXPECT_EQ(TurbidityRecord.TempCorrectionA1, 0.0f);
    EXPECT_EQ(TurbidityRecord.TempCorrectionA2, 0.0f);
    EXPECT_EQ(t->Edit81->text(), "1.000000E+00");

    // What stands there stays, also through a second read.
    t->Edit119->setText("kept");
    TurbidityRecord.TempCorrectionA1 = 7.0f;
    t->ReadConfigStepTurbidity();
    ASSERT_TRUE(WaitUntil([&] { return ReadDone(t->TabSheet25, 2); }, 3000));
    EXPECT_EQ(t->Edit119->text(), "kept");
    EXPECT_EQ(t->Edit118->text(), "");
    EXPECT_EQ(TurbidityRecord.TempCorrectionA1, 7.0f);
    // Below firmware 300 the REF potentiometer is not offered.
    EXPECT_FALSE(t->RadioButton42->isEnabled());
    EXPECT_TRUE(t->RadioButton41->isChecked());
}

TEST_F(TurbidityPagesTest, LiveValuesGoToThePageMonitorsLogAndStatusPicture)
{
    ConnectTurbidity();
    TTurbidityPages *t = Turb();
    for (TMonitorForm *form : std::initializer_list<TMonitorForm *>{Form1, Form2, Form3})
        form->show();
    dialogs->fileAnswers.push_back(dir.filePath("run1"));
    Main()->CheckBox1->setChecked(true);

    ReadLive(2);
    EXPECT_EQ(t->Edit79->text(), "12.345");
    EXPECT_EQ(t->Edit80->text(), "21.500");
    EXPECT_EQ(t->Edit90->text(), "8.250");
    EXPECT_EQ(t->Edit139->text(), "150.000");   // raw 2 - raw 1
    EXPECT_EQ(t->Edit140->text(), "");
    EXPECT_EQ(t->Edit141->text(), "");
    // The raw value's controls stay hidden, as identification left them.
    EXPECT_TRUE(t->Edit139->isHidden());
    EXPECT_TRUE(t->Label127->isHidden());
    EXPECT_FLOAT_EQ(Main()->LiveValues[0], 12.345f);
    EXPECT_FLOAT_EQ(Main()->LiveValues[1], 21.5f);
    EXPECT_FLOAT_EQ(Main()->LiveValues[2], 8.25f);
    EXPECT_EQ(Form1->PointCount(), live);
    EXPECT_EQ(Form2->PointCount(), live);
    EXPECT_EQ(Form3->PointCount(), live);
    EXPECT_EQ(ImageShown(), 1);   // status 0x0004

    // Only bit 2 of the low byte switches the picture.
    device->setInput(0x0100, 0x0400);
    ReadLive(1);
    EXPECT_EQ(ImageShown(), 0);
    device->setInput(0x0100, 0x0104);
    ReadLive(1);
    EXPECT_EQ(ImageShown(), 1);

    // A temperature that large keeps fixed notation (precision 10), a turbidity turns to exponent (7).
    device->setInputFloat(0x0101, 12345678.0f);
    device->setInputFloat(0x0104, 12345678.0f);
    ReadLive(1);
    Main()->CheckBox1->setChecked(false);

    QFile log(dir.filePath("run1.csv"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), live + 2);
    EXPECT_EQ(lines[0], QString::fromUtf8("DateTime;Turbidity FNU;Temperature °C;TSS mg/l\r").toLatin1());
    for (int i = 1; i < live; ++i)
        EXPECT_TRUE(lines[i].endsWith(";12.345;21.500;8.250;\r")) << lines[i].toStdString();
    EXPECT_TRUE(lines[live].endsWith(";1.234568E7;12345678.000;8.250;\r")) << lines[live].toStdString();
    EXPECT_EQ(lines[live].count(';'), 4);
}

TEST_F(TurbidityPagesTest, Firmware414ShowsTheRawSignalsOneByOneAndCapturesTheirDifference)
{
    ConnectTurbidity(414);
    TTurbidityPages *t = Turb();
    auto *fitting = Main()->findChild<TFittingPage *>("FittingPage");
    OpenNode("Calibration");
    ASSERT_TRUE(WaitUntil([&] { return Current() == fitting->TabSheet6; }, 1000));
    ClickAsUser(fitting->CheckBox2);   // "Measure" starts reading
    ClickAsUser(fitting->PointButtons[0]);
    const int before = live;
    ASSERT_TRUE(WaitUntil([&] { return live >= before + 2; }, 4000));
    ClickAsUser(fitting->CheckBox2);
    EXPECT_TRUE(WaitUntil([&] { return fitting->ValueListEditor1->item(0, 0)->text() == "150.000"; }))
        << fitting->ValueListEditor1->item(0, 0)->text().toStdString();
    EXPECT_EQ(t->Edit139->text(), "100.000");
    EXPECT_EQ(t->Edit140->text(), "250.000");
    EXPECT_EQ(t->Edit141->text(), "400.000");
    EXPECT_TRUE(dialogs->messages().isEmpty());   // no 45 s average for this sensor
}

TEST_F(TurbidityPagesTest, TreeHasCalibrationAndProductionAfterTheUsualChildren)
{
    ConnectTurbidity();
    TTurbidityPages *t = Turb();
    EXPECT_EQ(Children(), QStringList({"Info", "Parameter", "Measuring", "Calibration", "Production"}));

    // "Calibration" shows "Cal_QJ_Turb", which moves on to the fitting page.
    auto *fitting = Main()->findChild<TFittingPage *>("FittingPage");
    OpenNode("Calibration");
    ASSERT_TRUE(WaitUntil([&] { return Current() == fitting->TabSheet6; }, 1000));
    EXPECT_FALSE(fitting->CheckBox2->isHidden());
    EXPECT_TRUE(fitting->Panel50->isHidden());

    // The data page: temperature only below firmware 300.
    Main()->TreeNodeClicked(Main()->DataNode->child(0));
    EXPECT_EQ(Main()->Button12->text(), "Turbidity");
    EXPECT_FALSE(Main()->Button13->isVisibleTo(Main()->TabSheet5));
    EXPECT_EQ(Main()->Button14->text(), "TSS");

    OpenNode("Measuring");
    ClickAsUser(t->SpeedButton9);
    ASSERT_TRUE(Main()->ReadTimer->isActive());
    OpenNode("Production");
    ASSERT_EQ(Current(), t->TabSheet30);
    // Showing it stops reading, and the read buttons say so.
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(Tag(t->SpeedButton9), 0);
    EXPECT_TRUE(t->OffsetGroup->isHidden());
    EXPECT_EQ(t->ComboBox8->currentText(), "1");
    EXPECT_EQ(t->ComboBox11->currentText(), "1");
    EXPECT_TRUE(t->RadioButton41->isChecked());
    EXPECT_TRUE(t->Button154->isEnabled());
    EXPECT_TRUE(t->Button158->isHidden());

    // The production read button has its own fixed captions.
    ClickAsUser(t->SpeedButton16);
    EXPECT_EQ(t->SpeedButton16->text(), "stop");
    EXPECT_EQ(Tag(t->SpeedButton9), 1);
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    const int before = live;
    ASSERT_TRUE(WaitUntil([&] { return live > before; }, 3000));
    ClickAsUser(t->SpeedButton16);
    EXPECT_EQ(t->SpeedButton16->text(), "read");
    EXPECT_FALSE(Main()->ReadTimer->isActive());

    // Leaving the page stops reading and takes the potentiometer back to the turbidity channel.
    ClickAsUser(t->SpeedButton16);
    ClickAsUser(t->RadioButton42);
    ASSERT_TRUE(t->RadioButton42->isChecked());
    OpenNode("Parameter");
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(t->SpeedButton16->text(), "read");
    EXPECT_EQ(Tag(t->SpeedButton16), 0);
    EXPECT_EQ(Tag(t->SpeedButton9), 0);
    EXPECT_TRUE(t->RadioButton41->isChecked());
    OpenNode("Production");
    EXPECT_TRUE(t->RadioButton41->isChecked());
}

} // namespace

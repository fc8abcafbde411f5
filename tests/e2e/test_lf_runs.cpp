// The wizard's runs over the reference resistors against the simulated
// sensor: head test, calibration, customer test loop, a sensor that falls
// silent, counts beyond 16 bits and the operator's cancel.
#include "e2e/test_lf_production_fixture.h"

#include "devices/conductivity/core/fitting_workbench.h"
#include "platform/core/number_text.h"
#include "protocols/SettingsValues.h"
#include "protocols/core/test_values.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {


// Collects the text of one column from top to bottom. Every row must hold an item in that column,
// since each cell's item is dereferenced without a check.
QStringList Column(const QTableWidget *grid, int column)
{
    QStringList out;
    for (int row = 0; row < grid->rowCount(); ++row)
        out << grid->item(row, column)->text();
    return out;
}

// The colour a grid cell is painted with, away from its text.
QColor CellColour(QTableWidget *grid, int row, int column)
{
    // visualItemRect is in viewport coordinates, which is why the viewport itself is grabbed and
    // not the whole table widget.
    const QRect rect = grid->visualItemRect(grid->item(row, column));
    const QImage image = grid->viewport()->grab().toImage();
    // Samples the rendered pixels rather than the item's stored brush, so the check sees the
    // colour the operator actually sees.
    return image.pixelColor(rect.right() - 3, rect.center().y());
}

// Runs `action` once, in the middle of a run: right after the run shows
// `status`, in the wait that follows it. Tied to what the program does, not to
// when the simulator gets around to logging a request.
class DuringRun {
public:
    // The action fires at most once per object, and only on an exact match of the status text.
    // Other status messages, and later repeats of the same one, are ignored.
    DuringRun(QStatusBar *bar, const QString &status, std::function<void()> action)
    {
        // The lambda captures `this`, so the object must outlive the run it watches. The
        // destructor drops the connection for that reason.
        m_connection = QObject::connect(bar, &QStatusBar::messageChanged, bar, [this, bar, status, action](const QString &t) {
            if (m_done || t != status)
                return;
            m_done = true;
            // Deferring with a zero timer runs the action from the event loop, after
            // messageChanged has returned. A click made here then lands in the run's wait rather
            // than inside the status update.
            QTimer::singleShot(0, bar, action);
        });
    }
    ~DuringRun() { QObject::disconnect(m_connection); }

private:
    QMetaObject::Connection m_connection;
    // Set before the action is queued, so a second matching message in the same run cannot queue
    // it again.
    bool m_done = false;
};

class LfRunsTest : public LfProductionFixture {
protected:
    // The cases re-run SetUp after TearDown, so each case starts from the fixture's state with
    // these resistor names.
    void SetUp() override
    {
        LfProductionFixture::SetUp();
        LfResistorNames = kNames;
    }
    // Makes the start button visible and enabled directly, then clicks it as the operator would,
    // without walking the step flow that would normally reveal it.
    void StartCalibration()
    {
        // The step flow of "Fertigung 1" shows "kalibrieren" for a sensor with a serial number.
        Wizard()->Button262->show();
        Wizard()->Button262->setEnabled(true);
        ClickAsUser(Wizard()->Button262);
    }
    // Expected number texts are built with the system decimal point, so they match on a comma
    // locale as well, e.g. "2,000000E-03".
    static QString Dp() { return QString(SystemDecimalPoint()); }
};

TEST_F(LfRunsTest, HeadTestSwitchesEveryResistorAndJudgesTheCounts)
{
    // Each case gives eight counts: four for range 0, then four for range 1. It also gives the
    // overall verdict and the (range, row) cells expected to be painted as out of tolerance.
    struct Case {
        const char *name;
        std::array<float, 8> counts;
        bool pass;
        std::vector<std::pair<int, int>> painted;   // (range, row)
    };
    const Case cases[] = {
        {"limits themselves pass", {1000, 3000, 3500, 4500, 5500, 6500, 7500, 8500}, true, {}},
        {"below, zero and above fail", {999, 2500, 3500, 4500, 0, 6500, 7500, 9001}, false, {{0, 0}, {1, 0}, {1, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A flow-through sensor of the µS range.
        Start(310, {{208, 2}}, "TabSheet46");
        LfResistorNames = kNames;
        // Resistor k gets the window 1000(k+1) to 1000(k+1)+1000, so k=0 is 1000–2000 and k=7 is
        // 8000–9000. In the first case 1000 and 3000 sit exactly on limits and still pass. In the
        // second case 999, 0 (window 5000–6000) and 9001 fail, giving cells (0,0), (1,0) and
        // (1,3); 2500 stays inside 2000–3000.
        for (int k = 0; k < 8; ++k) {
            LfCountLimits[size_t(2 * k)] = uint16_t(1000 * (k + 1));
            LfCountLimits[size_t(2 * k + 1)] = uint16_t(1000 * (k + 1) + 1000);
        }
        Wizard()->ShowCountLimits();
        SetCounts(Counts(c.counts));
        bool lockedDuringRun = false;
        // After the second resistor was switched in.
        DuringRun probe(Main()->statusBar(), "Messung 2. Widerstand - Bereich 1",
                        [&] {
                            // At this point the tree, the menu and the next-step button must be
                            // locked while cancel stays available.
                            lockedDuringRun = !Main()->TreeView1->isEnabled() && !Main()->menuBar()->isEnabled()
                                              && !Wizard()->Button263->isEnabled() && Wizard()->QpCancel->isEnabled();
                        });

        // The checks below expect the whole run to be over once the click returns.
        ClickAsUser(Wizard()->Button259);

        EXPECT_TRUE(lockedDuringRun);
        EXPECT_EQ(ResistorSwitches(), kAllResistors);
        // Register 208 goes to range 0, then range 1, and then back to the 2 it held at start, as
        // the next check confirms.
        EXPECT_EQ(SingleWrites(208), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(device->holding(208), 2);
        EXPECT_EQ(dialogs->messages(),
                  QStringList(c.pass ? QString::fromUtf8("Alle Messwerte liegen innerhalb der Toleranz !")
                                     : QString::fromUtf8("Es liegen Messwerte außerhalb der Toleranz vor !!!")));
        QTableWidget *grids[2] = {Wizard()->StringGrid5, Wizard()->StringGrid6};
        for (int range = 0; range < 2; ++range) {
            QStringList counts;
            for (int row = 0; row < 4; ++row)
                counts << QString::number(c.counts[size_t(4 * range + row)]);
            EXPECT_EQ(Column(grids[range], 1), counts);
            // Row 1 shows the lower limit of resistor 4r+1: 2000 for range 0 and 6000 for range 1.
            EXPECT_EQ(Column(grids[range], 2).value(1), QString::number(1000 * (4 * range + 2)));
            for (int row = 0; row < 4; ++row) {
                const bool painted = std::find(c.painted.begin(), c.painted.end(), std::pair{range, row})
                                     != c.painted.end();
                // Only the cells listed in the case may carry the highlight colour. Every other
                // cell must not.
                EXPECT_EQ(CellColour(grids[range], row, 1) == QColor(255, 229, 153), painted) << range << row;
            }
        }
        EXPECT_EQ(Column(Wizard()->StringGrid5, 0), QStringList({"1.2 kOhm", "3.3 kOhm", "22 kOhm", "1.69 kOhm"}));
        EXPECT_EQ(Column(Wizard()->StringGrid6, 0), QStringList({"27 Ohm", "1 kOhm", "3.3 kOhm", "68 Ohm"}));
        EXPECT_EQ(Wizard()->Edit203->text(), "-----");
        // One progress step per resistor, four in each range.
        EXPECT_EQ(Wizard()->ProgressBar4->value(), 4);
        EXPECT_EQ(Wizard()->ProgressBar5->value(), 4);
        EXPECT_TRUE(Wizard()->Button263->isEnabled());
        EXPECT_TRUE(Main()->TreeView1->isEnabled());
        EXPECT_FALSE(Wizard()->QpCancel->isEnabled());
        // A head test only reads. No block write may reach the sensor.
        EXPECT_TRUE(BlockWriteAddresses().empty());
        // Tearing down and setting up again gives each case a fresh simulator and wizard.
        TearDown();
        SetUp();
    }
}

TEST_F(LfRunsTest, CalibrationFitsChecksAndWritesOnlyWhenConfirmed)
{
    struct Case {
        const char *name;
        float setpointSet1;
        bool answer;
        bool calibrated;
        int questions;
    };
    const Case cases[] = {
        {"all within, Yes", 9.258f, true, true, 1},
        {"all within, Cancel", 9.258f, false, false, 1},
        {"one set out of tolerance", 20.0f, true, false, 0},
    };
    // Four coefficient sets of four floats, each float taking two registers. Set s starts at
    // 36+16s, so set 2 is 68, 70, 72 and 74.
    const int expectedRegisters[16] = {36, 38, 40, 42, 52, 54, 56, 58, 68, 70, 72, 74, 84, 86, 88, 90};
    // The points divided by the first count of 5000 give these slopes: 500/5000 = 0.1, 5/5000 =
    // 0.001, 1000/5000 = 0.2 and 10/5000 = 0.002. The points scale with the counts 5000, 10000 and
    // 20000, so the fitted intercept is zero.
    const float slopes[4] = {0.1f, 0.001f, 0.2f, 0.002f};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start(310, {{208, 3}}, "TabSheet46");
        LfResistorNames = kNames;
        LfCalibrationPoints = {500, 1000, 2000, 5, 10, 20, 1000, 2000, 4000, 10, 20, 40};
        // With set 1's setpoint at 20, its test reading of 9.0 misses by 11, far beyond the 3
        // allowed by MaxToleranz. The run then ends without asking. At 9.258 it misses by only
        // 0.258.
        LfSetpoints = {651.52f, c.setpointSet1, 1300.0f, 18.0f};
        MaxToleranz = 3.0f;
        SetCounts(Counts({5000, 10000, 20000, 6500, 5000, 10000, 20000, 9000}));
        // These values must survive unchanged unless the operator confirms the write.
        LfRecord.CoefficientSets[3][1] = 7.0f;
        LfRecord.LfCalibrationCounts[0] = 11;
        Lf()->Edit114->setText("as before");
        Lf()->RadioButton3->setChecked(true);
        // Queued answer for the single confirmation question. Yes writes, Cancel does not.
        dialogs->questionAnswers.push_back(c.answer);

        StartCalibration();

        EXPECT_EQ(ResistorSwitches(), kAllResistors);
        // Range 0, then range 1, then back to the starting 3.
        EXPECT_EQ(SingleWrites(208), (std::vector<int>{0, 1, 3}));
        EXPECT_EQ(dialogs->count("question"), c.questions);
        EXPECT_EQ(dialogs->messages().size(), 1);
        const std::vector<sim::Request> requests = device->requests();
        if (c.calibrated) {
            EXPECT_EQ(BlockWriteAddresses(), std::vector<int>(std::begin(expectedRegisters), std::end(expectedRegisters)));
            for (int set = 0; set < 4; ++set) {
                // The intercept comes out of a float fit, so it is only near zero. The two higher
                // terms are written as exact zeros.
                EXPECT_NEAR(device->holdingFloat(36 + 16 * set), 0.0f, 1e-4) << set;
                EXPECT_FLOAT_EQ(device->holdingFloat(38 + 16 * set), slopes[set]) << set;
                EXPECT_EQ(device->holdingFloat(40 + 16 * set), 0.0f) << set;
                EXPECT_EQ(device->holdingFloat(42 + 16 * set), 0.0f) << set;
            }
            // The range goes back after the sixteen writes.
            EXPECT_EQ(requests.back().function, 6);
            EXPECT_EQ(requests.back().address, 208);
            EXPECT_FLOAT_EQ(LfRecord.CoefficientSets[3][1], 0.002f);
            EXPECT_EQ(std::vector<uint16_t>(std::begin(LfRecord.LfCalibrationCounts),
                                            std::end(LfRecord.LfCalibrationCounts)),
                      (std::vector<uint16_t>{5000, 10000, 20000, 6500, 5000, 10000, 20000, 9000}));
            // Set 3's slope 0.002 is shown in six-decimal exponent form.
            EXPECT_EQ(Lf()->Edit114->text(), "2" + Dp() + "000000E-03");
            EXPECT_TRUE(Lf()->RadioButton52->isChecked());
        } else {
            EXPECT_TRUE(BlockWriteAddresses().empty());
            EXPECT_EQ(LfRecord.CoefficientSets[3][1], 7.0f);
            EXPECT_EQ(LfRecord.LfCalibrationCounts[0], 11);
            EXPECT_EQ(Lf()->Edit114->text(), "as before");
            EXPECT_TRUE(Lf()->RadioButton3->isChecked());
        }
        // A passed run leads on to the wet test, also when Cancel kept the coefficients out of the sensor.
        EXPECT_EQ(Wizard()->Button264->isEnabled(), c.questions == 1);
        EXPECT_FALSE(Wizard()->Button265->isEnabled());
        EXPECT_TRUE(Wizard()->Button266->isEnabled());

        // Memos and check values whatever the verdict.
        EXPECT_EQ(Wizard()->Memo6->toPlainText().split('\n'),
                  QStringList({"A0 = 0" + Dp() + "000000E+00", "A1 = 1" + Dp() + "000000E-01", "", "Testmessung:",
                               QString::fromUtf8("Soll: 651") + Dp() + QString::fromUtf8("52µS"),
                               QString::fromUtf8("Ist:  650") + Dp() + QString::fromUtf8("00µS"), "", "Abweichung:",
                               "0" + Dp() + "05%"}));
        EXPECT_EQ(Wizard()->Memo8->toPlainText().split('\n').value(5), "Ist:  9" + Dp() + "00mS");
        EXPECT_EQ(Wizard()->Memo7->toPlainText().split('\n').value(1), "A1 = 2" + Dp() + "000000E-01");
        EXPECT_EQ(Wizard()->Memo9->toPlainText().split('\n').value(8), "0" + Dp() + "00%");
        // The four sets' test checks land at indices 4 to 7 of the shared test values.
        EXPECT_FLOAT_EQ(TestValues.TestReferenceValues[4], 651.52f);
        EXPECT_FLOAT_EQ(TestValues.TestMeasuredValues[4], 650.0f);
        EXPECT_NEAR(TestValues.TestDeviationValues[4], 0.050667f, 1e-5);
        EXPECT_FLOAT_EQ(TestValues.TestMeasuredValues[5], 9.0f);
        EXPECT_FLOAT_EQ(TestValues.TestReferenceValues[7], 18.0f);
        EXPECT_EQ(Column(Wizard()->StringGrid7, 1), QStringList({"5000", "10000", "20000", "6500"}));
        EXPECT_EQ(Column(Wizard()->StringGrid8, 0), QStringList({"27 Ohm", "1 kOhm", "3.3 kOhm", "68 Ohm"}));
        TearDown();
        SetUp();
    }
}

TEST_F(LfRunsTest, CalibrationStopsOnAFaultyMeasurementAndWritesNothing)
{
    struct Case {
        const char *name;
        std::array<float, 8> counts;
        std::optional<uint8_t> silentFrom;
        QStringList messageParts;
        QStringList rangeOneCounts;
    };
    // The first case stops the sensor answering from the given switch mask onward. The second
    // feeds 70000, which cannot fit in a 16-bit register. Each row names the resistor and the text
    // expected in the one error message, and the counts shown before the stop.
    const Case cases[] = {
        {"silent after R2 is switched", {5000, 10000, 20000, 6500, 5000, 10000, 20000, 9000}, 0x02,
         {"R2 (3.3 kOhm)", "No answer"}, {"5000", "", "", ""}},
        {"counts beyond 16 bits", {5000, 10000, 70000, 6500, 5000, 10000, 20000, 9000}, std::nullopt,
         {"R1 (22 kOhm)", "70000"}, {"5000", "10000", "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start(310, {{208, 1}}, "TabSheet46");
        LfResistorNames = kNames;
        sim::LfCounts counts = Counts(c.counts);
        counts.silentFromMask = c.silentFrom;
        SetCounts(counts);
        LfRecord.CoefficientSets[0][1] = 7.0f;

        StartCalibration();

        // ASSERT rather than EXPECT, because the loop below indexes the first message.
        ASSERT_EQ(dialogs->messages().size(), 1);
        for (const QString &part : c.messageParts)
            EXPECT_TRUE(dialogs->messages()[0].contains(part)) << dialogs->messages()[0].toStdString();
        EXPECT_EQ(Column(Wizard()->StringGrid7, 1), c.rangeOneCounts);
        EXPECT_TRUE(BlockWriteAddresses().empty());
        // Even after a fault, the run ends on the same switch word as a cancelled run and puts the
        // range back to its starting 1.
        EXPECT_EQ(ResistorSwitches().back(), 0x9200);
        EXPECT_EQ(SingleWrites(208).back(), 1);
        EXPECT_EQ(LfRecord.CoefficientSets[0][1], 7.0f);
        EXPECT_EQ(dialogs->count("question"), 0);
        EXPECT_FALSE(Wizard()->Button264->isEnabled());
        EXPECT_TRUE(Wizard()->Button266->isEnabled());
        // No resistor box may stay checked after the stop.
        for (int bit = 0; bit < 8; ++bit)
            EXPECT_FALSE(Lf()->ResistorBox(bit)->isChecked());
        TearDown();
        SetUp();
    }
}

TEST_F(LfRunsTest, CancelledCalibrationSwitchesOffAndWritesNothing)
{
    Start(310, {{208, 0}}, "TabSheet46");
    SetCounts(Counts({5000, 10000, 20000, 6500, 5000, 10000, 20000, 9000}));
    bool lockedDuringRun = false;
    // Cancelled while the third resistor (0x9201) settles.
    DuringRun cancel(Main()->statusBar(), "Messung 3. Widerstand - Bereich 1",
                     [&] {
                         lockedDuringRun = !Main()->TreeView1->isEnabled() && !Wizard()->Button266->isEnabled();
                         ClickAsUser(Wizard()->CalibrationCancel);
                     });

    StartCalibration();
    SentSoFar();   // the range write-back may still be on the line

    EXPECT_TRUE(lockedDuringRun);
    // Three resistors were switched in before the cancel, and the final switch-off follows them.
    // The fourth resistor is never reached.
    EXPECT_EQ(ResistorSwitches(), (std::vector<int>{0x9208, 0x9202, 0x9201, 0x9200}));
    EXPECT_TRUE(BlockWriteAddresses().empty());
    // Range 0 for the run, then written back to the 0 it started with.
    EXPECT_EQ(SingleWrites(208), (std::vector<int>{0, 0}));
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Run cancelled: every resistor switched off, nothing written.");
    EXPECT_TRUE(Main()->TreeView1->isEnabled());
    EXPECT_FALSE(Wizard()->Button264->isEnabled());
    EXPECT_TRUE(Wizard()->Button266->isEnabled());
    EXPECT_FALSE(Wizard()->CalibrationCancel->isEnabled());
}

TEST_F(LfRunsTest, TestLoopShowsTheActiveCoefficientsValues)
{
    struct Case {
        int range;
        std::vector<int> switches;
        const char *rangeText, *unitText;
    };
    const Case cases[] = {
        {1, {0x9280, 0x9220, 0x9210, 0x9240, 0x9200}, "Type T: Measuring range 0-120mS", "Measured value [mS]"},
        {2, {0x9208, 0x9202, 0x9201, 0x9204, 0x9200}, "Type R: Measuring range 40-3000µS", "Measured value [µS]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range);
        std::map<int, uint16_t> holding{{208, uint16_t(c.range)}};
        // A0 = 2 and A1 = 0.01 stored as the sensor's active coefficients. A count of 1000
        // therefore reads 2 + 0.01 × 1000 = 12.
        PutFloat(holding, 20, 2.0f);    // A0
        PutFloat(holding, 22, 0.01f);   // A1
        Start(310, holding, "TabSheet3");
        sim::LfCounts counts;
        for (size_t n = 0; n < 4; ++n)
            counts.byRangeAndMask[{uint16_t(c.range), uint8_t(c.switches[n] & 0xFF)}] = float(1000 * (n + 1));
        SetCounts(counts);

        ClickAsUser(Lf()->Button267);

        EXPECT_EQ(Main()->PageControl1->currentWidget(), Wizard()->TabSheet46);
        EXPECT_EQ(Wizard()->PageControl2->currentWidget(), Wizard()->TabSheet51);
        EXPECT_EQ(ResistorSwitches(), c.switches);
        // The test loop measures in the sensor's current range and never writes register 208.
        EXPECT_TRUE(SingleWrites(208).empty());
        EXPECT_EQ(Wizard()->Label324->text(), QString::fromUtf8(c.rangeText));
        EXPECT_EQ(Wizard()->Label342->text(), QString::fromUtf8(c.unitText));
        EXPECT_EQ(Column(Wizard()->StringGrid9, 0), QStringList({"Value 1", "Value 2", "Value 3", "Value 4"}));
        EXPECT_EQ(Column(Wizard()->StringGrid9, 1), QStringList({"12", "22", "32", "42"}));
        EXPECT_EQ(Wizard()->ProgressBar8->value(), 4);
        EXPECT_EQ(Main()->statusBar()->currentMessage(), "Measuring finished");
        // The return button brings the main page back to the coefficients tab.
        ClickAsUser(Wizard()->Button268);
        EXPECT_EQ(Main()->PageControl1->currentWidget(), Lf()->TabSheet3);
        TearDown();
        SetUp();
    }
}

} // namespace

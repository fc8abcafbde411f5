// The fitting page of the real main window: set-up per device type, live
// capture, the point table, fits with their chart pictures, and the settings
// files read when the test-protocol window is created.
#include "support/app_fixture.h"
#include "support/user_input.h"

#include "app/Tags.h"
#include "database/core/records.h"
#include "devices/conductivity/Fitting.h"
#include "devices/conductivity/Wizard_lf.h"
#include "platform/localisation.h"
#include "protocols/SettingsValues.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QChartView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>

#include "protocols/TestProtokoll.h"

namespace {

class FittingPageTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // temp is made with the fixture, so a folder that could not be created stops the test
        // here, before TempPath is pointed at an invalid path.
        ASSERT_TRUE(temp.isValid());
        // The fits write their chart pictures, such as fit_dump.bmp and lf_N.bmp, under TempPath,
        // so each test gets a fresh folder that it can read and delete from.
        Main()->TempPath = temp.path();
        page = Main()->findChild<TFittingPage *>("FittingPage");
        ASSERT_NE(page, nullptr);
        // The conductivity set-up reads this range code; the conductivity test sets it to 2 or 1
        // itself, and every other test sees 0.
        LfRecord.RangeMountingType = 0;
        // Clicks go through the window, as a person's do.
        Main()->show();
        // Without an exposed window, QTest clicks and the screen grab in the chart test would not
        // reach what is drawn.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    }
    void TearDown() override
    {
        // Ticking CheckBox2 or the conductivity set-up starts ReadTimer, so it is stopped before
        // the fixture takes the window down.
        Main()->ReadTimer->stop();
        AppFixture::TearDown();
    }

    // Going to TabSheet2 first makes TabSheet6 be entered afresh, so the page's set-up runs for
    // the new DeviceType on every call, as the per-type loop needs.
    void showFittingFor(int type)
    {
        Main()->DeviceType = type;
        Main()->ShowPage(Main()->TabSheet2);
        Main()->ShowPage(page->TabSheet6);
    }
    // Rows by Enter, then the cells.
    void fill(const std::vector<std::pair<QString, QString>> &rows)
    {
        // Enter appends rows as a user would, so the new rows get items (and for conductivity
        // their ellipsis); rows beyond rows.size() are never removed and keep their text.
        while (page->ValueListEditor1->rowCount() < int(rows.size()))
            QTest::keyClick(page->ValueListEditor1, Qt::Key_Return);
        for (size_t i = 0; i < rows.size(); ++i) {
            // Every row up to rows.size() must already have items in both columns, which the rows
            // made by Enter do.
            page->ValueListEditor1->item(int(i), 0)->setText(rows[i].first);
            page->ValueListEditor1->item(int(i), 1)->setText(rows[i].second);
        }
    }
    QString cell(int row, int column) const
    {
        // Rows are counted from 1, as the point buttons and PressedPointRow count them; a cell
        // with no item reads as an empty string.
        const QTableWidgetItem *item = page->ValueListEditor1->item(row - 1, column);
        return item ? item->text() : QString();
    }
    QString header(int column) const
    {
        return page->ValueListEditor1->horizontalHeaderItem(column)->text();
    }
    QToolButton *ellipsis(int row) const
    {
        // Only rows that carry a widget in the value column have the button; for other device
        // types this gives null.
        QWidget *holder = page->ValueListEditor1->cellWidget(row - 1, 1);
        return holder ? holder->findChild<QToolButton *>("EllipsisButton") : nullptr;
    }

    QTemporaryDir temp;
    TFittingPage *page = nullptr;
};

TEST_F(FittingPageTest, SetUpPerDeviceType)
{
    // key and value are the expected column headers, left and bottom the axis titles, and the four
    // flags say whether CheckBox2, Label217, ProgressBar2 and Panel50 are shown.
    struct Case {
        int type;
        QString key, value, left, bottom;
        bool measure, avgLabel, avgBar, level;
    };
    // Type 110 swaps the columns, with the measured value as key and current as value, and has no
    // "Measure" box; 116 shows the average label without its bar.
    const Case cases[] = {
        {102, "raw value [mV]", "measured value [ppm]", "Measured value", "Raw value", true, true, true, true},
        {115, "raw value [mV]", "measured value [ppm]", "Measured value", "Raw value", true, true, true, true},
        {116, "raw value [mV]", "measured value [FNU]", "Measured value", "Raw value", true, true, false, true},
        {111, "raw value [mV]", "measured value [mA]", "Measured value", "Raw value", true, false, false, false},
        {105, "raw value [mV]", "measured value", "Measured value (log.)", "Raw value", true, false, false, false},
        {110, "measured value", "current [mA]", "Current", "measured value", false, false, false, false},
        {107, "raw value [mV]", "measured value [mV]", "Measured value", "Raw value", true, false, false, false},
        {103, "raw value [mV]", "measured value", "Measured value", "Raw value", true, false, false, false},
        {112, "raw value [mV]", "measured value", "Measured value", "Raw value", true, false, false, false},
    };
    // All types run one after another in the same window, so each row also checks that nothing
    // shown for the type before stays, such as 102's level panel when 111 follows.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        showFittingFor(c.type);
        EXPECT_EQ(header(0), c.key);
        EXPECT_EQ(header(1), c.value);
        EXPECT_EQ(page->AxisLeft->titleText(), c.left);
        EXPECT_EQ(page->AxisBottom->titleText(), c.bottom);
        // isHidden reads the widget's own flag, so it tests what the set-up chose, whatever the
        // visibility of its parents.
        EXPECT_EQ(!page->CheckBox2->isHidden(), c.measure);
        EXPECT_FALSE(page->CheckBox2->isChecked());
        EXPECT_EQ(!page->Label217->isHidden(), c.avgLabel);
        EXPECT_EQ(!page->ProgressBar2->isHidden(), c.avgBar);
        EXPECT_EQ(!page->Panel50->isHidden(), c.level);
        // For these types order 4 can be fitted; conductivity disables orders 4 and 5.
        EXPECT_TRUE(page->OrderButtons[3]->isEnabled());
        EXPECT_TRUE(page->Memo5->isHidden());
        // Without an ellipsis widget the value cell is typed into directly, which the editable
        // flag below confirms.
        EXPECT_EQ(page->ValueListEditor1->cellWidget(0, 1), nullptr);
        EXPECT_TRUE(page->ValueListEditor1->item(0, 1)->flags() & Qt::ItemIsEditable);
    }
    // Leaving the page hides the level panel and shows "Measure" again.
    Main()->ShowPage(Main()->TabSheet2);
    EXPECT_TRUE(page->Panel50->isHidden());
    EXPECT_FALSE(page->CheckBox2->isHidden());
}

TEST_F(FittingPageTest, ConductivitySetUpStartsMeasuringInTheFirstRow)
{
    // The conductivity options page's range text.
    auto *range = Main()->findChild<QLabel *>("Label219");
    ASSERT_NE(range, nullptr);
    // The page copies this text into Label310 when it is set up, as the check further down shows.
    range->setText("40 - 3000 µS");
    // Code 1 gives the mS header and the mS unit in the question; code 2 gives µS.
    for (int code : {2, 1}) {
        SCOPED_TRACE(code);
        LfRecord.RangeMountingType = code;
        showFittingFor(101);
        EXPECT_EQ(header(0), "Counts");
        EXPECT_EQ(header(1), code == 1 ? QString::fromUtf8("Messw. [mS komp,°C]")
                                       : QString::fromUtf8("Messw. [µS komp,°C]"));
        EXPECT_FALSE(page->OrderButtons[3]->isEnabled());
        EXPECT_FALSE(page->OrderButtons[4]->isEnabled());
        EXPECT_FALSE(page->Memo5->isHidden());
        EXPECT_EQ(page->Label310->text(), "40 - 3000 µS");
        ASSERT_NE(ellipsis(1), nullptr);
        // Conductivity values come only through the ellipsis, so the value cell is not editable.
        EXPECT_FALSE(page->ValueListEditor1->item(0, 1)->flags() & Qt::ItemIsEditable);
        // Set-up ticks "Measure", starts reading and presses the button of the first row, so
        // capture begins there.
        EXPECT_TRUE(page->CheckBox2->isChecked());
        EXPECT_TRUE(Main()->ReadTimer->isActive());
        EXPECT_EQ(page->PressedPointRow(), 1);
        EXPECT_FALSE(page->PointButtons[0]->isHidden());

        // The ellipsis asks in the unit of the range.
        dialogs->inputAnswers = {QString("1413"), QString("21")};
        ClickAsUser(ellipsis(1));
        ASSERT_GE(dialogs->asked.size(), 2u);
        // The reference question is the second-last one asked and carries the range's unit as its
        // text.
        EXPECT_EQ(dialogs->asked[dialogs->asked.size() - 2].text, code == 1 ? "mS" : QString::fromUtf8("µS"));
        EXPECT_EQ(dialogs->asked.back().caption, "Temperatur:");
        // The cell holds the reference and the temperature separated by three spaces.
        EXPECT_EQ(cell(1, 1), "1413   21");
    }
    // "Measure" and the reading stay when the page is left, and the read buttons show that reading runs.
    SetTag(Main()->SpeedButton2, 0);
    Main()->ShowPage(Main()->TabSheet2);
    EXPECT_TRUE(page->CheckBox2->isChecked());
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    EXPECT_EQ(Tag(Main()->SpeedButton2), 1);
    EXPECT_TRUE(page->Panel50->isHidden());
}

TEST_F(FittingPageTest, EnterAppendsRowsUpToTen)
{
    showFittingFor(101);
    // The table starts with one row, so nine Enters make ten.
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(page->ValueListEditor1, Qt::Key_Return);
    EXPECT_EQ(page->DataRowCount(), 10);
    // Conductivity rows get the ellipsis and their point button goes down.
    EXPECT_NE(ellipsis(10), nullptr);
    // Each appended row takes the pressed point button with it, and the current row follows (index
    // 9 is row 10).
    EXPECT_EQ(page->PressedPointRow(), 10);
    EXPECT_EQ(page->ValueListEditor1->currentRow(), 9);
    // A tenth Enter is refused, and the count stays at ten.
    QTest::keyClick(page->ValueListEditor1, Qt::Key_Return);
    EXPECT_EQ(page->DataRowCount(), 10);
    // The row-10 button is put down again, so the release caused by Down is seen from a known
    // pressed state.
    page->SetPointRowDown(10);

    // Any other key while measuring releases the point buttons.
    QTest::keyClick(page->ValueListEditor1, Qt::Key_Down);
    EXPECT_EQ(page->PressedPointRow(), 0);
}

TEST_F(FittingPageTest, TypedCellTakesNumbersAndEnterAppendsARow)
{
    showFittingFor(103);
    page->ValueListEditor1->editItem(page->ValueListEditor1->item(0, 0));
    // The in-place editor is a QLineEdit made inside the viewport while the cell is being edited.
    auto *editor = page->ValueListEditor1->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // "x" is refused by the editor, while the minus sign and the decimal comma are kept.
    QTest::keyClicks(editor, "-12,5x");
    EXPECT_EQ(editor->text(), "-12,5");
    // Enter both commits the text and appends a row, making row 2 the current one.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(cell(1, 0), "-12,5");
    EXPECT_EQ(page->DataRowCount(), 2);
    EXPECT_EQ(page->ValueListEditor1->currentRow(), 1);
}

TEST_F(FittingPageTest, EllipsisAnswerLandsInItsOwnRow)
{
    showFittingFor(101);
    // Two Enters give three rows; row 3 is then preset so that it can be seen that the answer for
    // row 2 does not spill into it.
    QTest::keyClick(page->ValueListEditor1, Qt::Key_Return);
    QTest::keyClick(page->ValueListEditor1, Qt::Key_Return);
    ASSERT_EQ(page->DataRowCount(), 3);
    page->ValueListEditor1->item(2, 1)->setText("50   25");

    // The reference uses a comma and the temperature a dot; both are written as typed.
    dialogs->inputAnswers = {QString("1413,5"), QString("21.5")};
    ASSERT_NE(ellipsis(2), nullptr);
    ClickAsUser(ellipsis(2));
    EXPECT_EQ(cell(2, 1), "1413,5   21.5");
    EXPECT_EQ(cell(3, 1), "50   25");

    // A reference that is no number is refused and leaves the cell.
    dialogs->inputAnswers = {QString("14x3"), QString("20")};
    ClickAsUser(ellipsis(2));
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(cell(2, 1), "1413,5   21.5");
}

TEST_F(FittingPageTest, CaptureAveragesTheOilSensorsValues)
{
    showFittingFor(102);
    // For the oil sensor, ticking "Measure" warns that the raw value passes a 45-second average
    // and starts reading.
    page->CheckBox2->setChecked(true);
    EXPECT_EQ(dialogs->messages(), QStringList{"Attention! Raw value passes 45 seconds average filter"});
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    QTest::keyClick(page->ValueListEditor1, Qt::Key_Return);

    // No point button down: the average still counts, no cell changes.
    Main()->CaptureFittingValue(7);
    EXPECT_EQ(page->ProgressBar2->value(), 1);
    EXPECT_EQ(cell(1, 0), "");

    // Pressing a point button restarts the average, so the bar drops to 0.
    ClickAsUser(page->PointButtons[1]);
    EXPECT_EQ(page->ProgressBar2->value(), 0);
    Main()->CaptureFittingValue(10);   // the live decoders' way in
    EXPECT_EQ(cell(2, 0), "10.000");
    // The expected 11 matches the first value filling all 45 places of the average: (44·10 + 55) /
    // 45 = 495 / 45 = 11.
    Main()->CaptureFittingValue(55);
    EXPECT_EQ(cell(2, 0), "11.000");
    // After 60 more samples of 55 every place holds 55, and the bar stops at the window size of
    // 45.
    for (int i = 0; i < 60; ++i)
        Main()->CaptureFittingValue(55);
    EXPECT_EQ(page->ProgressBar2->value(), 45);
    EXPECT_EQ(cell(2, 0), "55.000");

    // Clicking the table releases the point buttons: nothing more is written.
    page->ValueListEditor1->setCurrentCell(0, 1);
    Main()->CaptureFittingValue(99);
    EXPECT_EQ(cell(2, 0), "55.000");
    EXPECT_EQ(cell(1, 0), "");

    // Unticked: the values are ignored.
    page->PointButtons[0]->show();
    page->CheckBox2->setChecked(false);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_TRUE(page->PointButtons[0]->isHidden());
    // Even with a row pressed, values are ignored once "Measure" is unticked.
    page->SetPointRowDown(1);
    Main()->CaptureFittingValue(1);
    EXPECT_EQ(cell(1, 0), "");
}

TEST_F(FittingPageTest, CaptureWithoutAverageWritesTheValueItself)
{
    showFittingFor(103);
    // Type 103 has no average, so ticking gives no warning and each value is written as it comes.
    page->CheckBox2->setChecked(true);
    EXPECT_TRUE(dialogs->messages().isEmpty());
    ClickAsUser(page->PointButtons[0]);
    // Written with three decimals: -1.23456 is rounded to -1.235.
    Main()->CaptureFittingValue(-1.23456f);
    EXPECT_EQ(cell(1, 0), "-1.235");
    // A button below the last row writes nowhere.
    ClickAsUser(page->PointButtons[4]);
    Main()->CaptureFittingValue(5);
    EXPECT_EQ(page->DataRowCount(), 1);
    EXPECT_EQ(cell(1, 0), "-1.235");
}

TEST_F(FittingPageTest, OrderOneFitListsDrawsAndDumpsTheChart)
{
    showFittingFor(103);
    // One data row: the order buttons do nothing.
    fill({{"1", "2"}});
    ClickAsUser(page->OrderButtons[0]);
    EXPECT_TRUE(page->Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(page->FitValid());

    // fill adds two rows to the one already there; "3,0" is read as 3 with the decimal comma.
    fill({{"1", "2"}, {"2", "4"}, {"3,0", "6"}});
    ClickAsUser(page->OrderButtons[0]);
    EXPECT_TRUE(page->FitValid());
    // The points (1,2), (2,4) and (3,6) lie on y = 2x, so A0 = 0 and A1 = 2, with R² shown as
    // 1.000.
    EXPECT_NEAR(FitCoefficients[0], 0.0, 1e-12);
    EXPECT_NEAR(FitCoefficients[1], 2.0, 1e-12);
    EXPECT_EQ(page->Memo1->toPlainText(), "A0 =  0.000000E+00\nA1 =  2.000000E+00");
    EXPECT_EQ(page->Label453->text(), "1.000");
    // Series1 is the curve with 4096 samples, starting at the smallest raw value 1 and stopping
    // short of the largest, 3; Series2 holds the three points.
    EXPECT_EQ(page->Series1->count(), 4096);
    EXPECT_EQ(page->Series2->count(), 3);
    EXPECT_DOUBLE_EQ(page->Series1->at(0).x(), 1.0);
    EXPECT_LT(page->Series1->at(4095).x(), 3.0);
    EXPECT_TRUE(dialogs->messages().isEmpty());

    // A successful fit also saves the chart as fit_dump.bmp in TempPath.
    const QImage dump(temp.filePath("fit_dump.bmp"));
    ASSERT_FALSE(dump.isNull());
    EXPECT_GT(dump.width(), 100);

    // Order 5 of three points: A3..A5 listed as zero.
    ClickAsUser(page->OrderButtons[4]);
    const QStringList lines = page->Memo1->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[5], "A5 =  0.000000E+00");
}

TEST_F(FittingPageTest, FailedFitIsReportedAndCannotBeApplied)
{
    showFittingFor(103);
    fill({{"1", "2"}, {"2", "4"}, {"3", "6"}});
    ClickAsUser(page->OrderButtons[0]);
    ASSERT_TRUE(page->FitValid());
    // The picture of the good fit is deleted, so its absence later shows that the failed fit wrote
    // none.
    QFile::remove(temp.filePath("fit_dump.bmp"));

    // Two equal raw values cannot carry a straight line.
    page->ResetFittingPage();
    // Both points have raw value 1, so no line through them can be solved for.
    fill({{"1", "2"}, {"1", "3"}});
    ClickAsUser(page->OrderButtons[0]);
    EXPECT_FALSE(page->FitValid());
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].startsWith("Fitting failed"));
    for (double c : FitCoefficients)
        EXPECT_EQ(c, 0.0);
    EXPECT_TRUE(page->Memo1->toPlainText().isEmpty());
    // The failure empties the coefficients, the listing and the curve, but keeps the two points in
    // Series2 and the R² label of the previous fit.
    EXPECT_EQ(page->Label453->text(), "1.000");   // R² of the last good fit stays
    EXPECT_EQ(page->Series1->count(), 0);
    EXPECT_EQ(page->Series2->count(), 2);
    EXPECT_FALSE(QFile::exists(temp.filePath("fit_dump.bmp")));

    // "apply" refuses before it asks.
    auto *a0 = new QLineEdit("keep", Main());
    a0->setObjectName("Edit10");
    ClickAsUser(page->Button15);
    // Apply checks the fit before any question is asked and does not start KoeffTimer.
    EXPECT_EQ(dialogs->count("question"), 0);
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_TRUE(dialogs->messages()[1].startsWith("No valid fit"));
    EXPECT_EQ(a0->text(), "keep");
    EXPECT_FALSE(Main()->KoeffTimer->isActive());
}

TEST_F(FittingPageTest, IonSelectiveFitUsesTheLogarithm)
{
    showFittingFor(105);
    // The point with reference 0 is refused with a message, leaving (1,10) and (3,1000).
    fill({{"1", "10"}, {"2", "0"}, {"3", "1000"}});
    ClickAsUser(page->OrderButtons[0]);
    EXPECT_EQ(dialogs->messages(), QStringList{"Value 0 not allowed !"});
    // The fit runs on log10 of the references: (1,1) and (3,3) give A0 = 0 and A1 = 1.
    EXPECT_NEAR(FitCoefficients[0], 0.0, 1e-9);
    EXPECT_NEAR(FitCoefficients[1], 1.0, 1e-9);

    // In pre-calibration mode the references are fitted as they are; 0 is still refused.
    auto *pre = Main()->findChild<QPushButton *>("Button109");
    ASSERT_NE(pre, nullptr);
    // A tag of 1 on Button109 selects pre-calibration mode.
    SetTag(pre, 1);
    ClickAsUser(page->OrderButtons[0]);
    EXPECT_EQ(dialogs->messages(), QStringList({"Value 0 not allowed !", "Value 0 not allowed !"}));
    EXPECT_EQ(page->Series2->count(), 2);
    // Without the logarithm, (1,10) and (3,1000) give a slope of (1000 − 10) / (3 − 1) = 495.
    EXPECT_NEAR(FitCoefficients[1], 495.0, 1e-9);
}

TEST_F(FittingPageTest, ConductivityFitUsesCompensatedReferences)
{
    showFittingFor(101);
    // "Measure" is unticked so that no capture writes into the rows filled here.
    page->CheckBox2->setChecked(false);
    // Row 2 has no raw value and is dropped, so two points remain.
    fill({{"1000", "1000   20"}, {"", "700   25"}, {"2000", "1000   30"}});
    ClickAsUser(page->OrderButtons[0]);
    ASSERT_TRUE(page->FitValid());
    ASSERT_EQ(page->Series2->count(), 2);
    EXPECT_FLOAT_EQ(float(page->Series2->at(0).y()), 896.2322f);
    EXPECT_FLOAT_EQ(float(page->Series2->at(1).y()), 1106.9822f);
    // The compensated values and the reference temperatures are stored per row, counting from 1,
    // so row 1 sits at index 1 and row 3 at index 3.
    EXPECT_FLOAT_EQ(LfCompensatedValues[1], 896.2322f);
    EXPECT_FLOAT_EQ(LfReferenceTemperatures[3], 30.0f);
    // The slope is (1106.9822 − 896.2322) / (2000 − 1000) over the two compensated points.
    EXPECT_NEAR(FitCoefficients[1], (1106.9822 - 896.2322) / 1000, 1e-4);
}

TEST_F(FittingPageTest, RangeFitKeepsTheSetAndItsPicture)
{
    // The conductivity wizard's mS grid.
    auto *grid = Main()->findChild<QTableWidget *>("StringGrid8");
    ASSERT_NE(grid, nullptr);
    const char *counts[3] = {"1000", "2000", "x"};
    // Column 1 of StringGrid8 holds the counts; "x" in the third row is read as 0.
    for (int q = 0; q < 3; ++q)
        grid->setItem(q, 1, new QTableWidgetItem(counts[q]));
    // The references at 9 to 11 pair with the grid's three counts in this call, giving the points
    // (1000,10), (2000,20) and (0,0).
    LfCalibrationPoints[9] = 10;
    LfCalibrationPoints[10] = 20;
    LfCalibrationPoints[11] = 0;   // a count that is no number is taken as 0
    page->Memo1->setPlainText("as it was");

    // These points lie on y = 0.01·x, so set 3 gets A0 = 0 and A1 = 0.01, with its two higher
    // coefficients at zero.
    ASSERT_TRUE(page->FitLfRange(1, 3));
    EXPECT_NEAR(LfFitSets[3][0], 0.0f, 1e-5);
    EXPECT_NEAR(LfFitSets[3][1], 0.01f, 1e-7);
    EXPECT_EQ(LfFitSets[3][2], 0.0f);
    EXPECT_EQ(LfFitSets[3][3], 0.0f);
    // A range fit leaves the listing alone but updates the R² label and the fit's validity.
    EXPECT_EQ(page->Memo1->toPlainText(), "as it was");
    EXPECT_EQ(page->Label453->text(), "1.000");
    EXPECT_TRUE(page->FitValid());
    // Each set's chart is saved as lf_<set>.bmp in TempPath.
    const QImage picture(temp.filePath("lf_3.bmp"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);
    EXPECT_GT(picture.height(), 100);

    // Set 1 reads the same grid; three equal counts fail and say so.
    for (int q = 0; q < 3; ++q)
        grid->item(q, 1)->setText("5");
    // Three equal counts cannot carry a line; the fit reports it once, and the set's picture is
    // still written.
    EXPECT_FALSE(page->FitLfRange(1, 1));
    EXPECT_FALSE(page->FitValid());
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(QFile::exists(temp.filePath("lf_1.bmp")));
}

TEST_F(FittingPageTest, ResetEmptiesTableListingAndChart)
{
    showFittingFor(103);
    fill({{"1", "2"}, {"2", "4"}, {"3", "6"}});
    ClickAsUser(page->OrderButtons[0]);
    // The window's reset leaves one empty row and clears the listing and both series.
    Main()->ResetFittingPage();
    EXPECT_EQ(page->DataRowCount(), 1);
    EXPECT_EQ(cell(1, 0), "");
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_TRUE(page->Memo1->toPlainText().isEmpty());
    EXPECT_EQ(page->Series1->count(), 0);
    EXPECT_EQ(page->Series2->count(), 0);
}

TEST_F(FittingPageTest, TabTimerOpensTheFittingPage)
{
    Main()->DeviceType = 103;
    // The tag names the page to open when TabTimer fires; 6 opens the fitting page.
    SetTag(Main()->TabTimer, 6);
    Main()->TabTimer->start();
    // Nothing changes when the timer is started, only once it fires, after which it stops itself.
    EXPECT_NE(Main()->PageControl1->currentWidget(), page->TabSheet6);
    ASSERT_TRUE(WaitUntil([&] { return Main()->PageControl1->currentWidget() == page->TabSheet6; }));
    EXPECT_FALSE(Main()->TabTimer->isActive());

    Main()->ShowPage(Main()->TabSheet2);
    // With tag 0 the timer fires and stops without changing the page.
    SetTag(Main()->TabTimer, 0);
    Main()->TabTimer->start();
    ASSERT_TRUE(WaitUntil([&] { return !Main()->TabTimer->isActive(); }));   // it has fired
    // Events queued by the firing are handled before the page is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(Main()->PageControl1->currentWidget(), Main()->TabSheet2);
}

// ------------------------------------------------------------ settings files

QByteArray Latin1Crlf(const QString &text)
{
    // The settings files are written with CRLF line ends and in Latin-1, in which "±" has a single
    // byte.
    QString t = text;
    t.replace("\n", "\r\n");
    return t.toLatin1();
}

// The files are written before AppFixture::SetUp, because the window's start-up reads them.
class SettingsFilesTest : public AppFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Start-up reads the files from SettingsFilesFolder, so it must point here first.
        SettingsFilesFolder = folder.path();
        // The keys test case-insensitive lookup ("mb 2 counts4MAX", "[var]"), a decimal comma
        // ("2,5") and counts outside 0 to 65535.
        write("vellix.ini", QString::fromUtf8("[VAR]\n"
                                              "Vorlage Pfad=D:\\Vorlagen\\\n"
                                              "Vorlage Kestrom=Zertifikat.docx\n"
                                              "Firmware=3.10\n"
                                              "MB 1 Counts1min=-1\n"
                                              "MB 1 Counts1max=70000\n"
                                              "mb 2 counts4MAX=812\n"
                                              "maxtoleranz=2,5\n"
                                              "Sollwert R7 Rohr=105.5\n"
                                              "Kalibrierwert R5 Rohr=12,5\n"
                                              "R1=22 kOhm ±1%\n"));
        write("quenor.ini", QString::fromUtf8("[var]\nVorlage Pfad=E:\\QJ\\\nVorlage QuenorPlus_O=QP_O.docx\n"));
        AppFixture::SetUp();
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        // The folder is cleared after the window is gone, so later tests do not read these files.
        SettingsFilesFolder.clear();
    }
    void write(const QString &name, const QString &text)
    {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is closed when f goes out of scope.
        f.write(Latin1Crlf(text));
    }
    QTemporaryDir folder;
};

TEST_F(SettingsFilesTest, StartUpPutsTheValuesWhereTheyBelong)
{
    EXPECT_FLOAT_EQ(MaxToleranz, 2.5f);
    // The count limits are kept modulo 65536: −1 becomes 65535 and 70000 becomes 70000 − 65536 =
    // 4464.
    EXPECT_EQ(LfCountLimits[0], 65535);
    EXPECT_EQ(LfCountLimits[1], 4464);
    // Index 15 is consistent with eight limits per MB, a min and a max for each of Counts1 to
    // Counts4: MB 2 starts at 8, and Counts4 max is 8 + 6 + 1.
    EXPECT_EQ(LfCountLimits[15], 812);
    EXPECT_FLOAT_EQ(LfSetpoints[3], 105.5f);
    EXPECT_DOUBLE_EQ(LfCalibrationPoints[11], 12.5);
    EXPECT_EQ(LfResistorNames[0], QString::fromUtf8("22 kOhm ±1%"));
    // R2 is not in the file, so its name is empty.
    EXPECT_EQ(LfResistorNames[1], "");
    EXPECT_EQ(LfTemplateFolder, "D:\\Vorlagen\\");
    EXPECT_EQ(LfTemplateKestrom, "Zertifikat.docx");
    EXPECT_EQ(QjTemplateFolder, "E:\\QJ\\");
    EXPECT_EQ(QjTemplateQuenorPlusO, "QP_O.docx");

    // The conductivity wizard's head-test grids and the certificates'
    // firmware fields show what start-up read.
    auto *wizard = Main()->findChild<TLfWizard *>();
    ASSERT_NE(wizard, nullptr);
    QTableWidget *range1 = wizard->StringGrid5, *range2 = wizard->StringGrid6;
    QLineEdit *own = TestProtokoll->Edit23, *oem = TestProtokoll->Edit2;
    // Row 0 is Counts1, with column 2 holding the min and column 3 the max; MB 1 Counts4 max is
    // not in the file and shows 0.
    EXPECT_EQ(range1->item(0, 2)->text(), "65535");
    EXPECT_EQ(range1->item(0, 3)->text(), "4464");
    EXPECT_EQ(range1->item(3, 3)->text(), "0");
    EXPECT_EQ(range2->item(3, 3)->text(), "812");
    // Both certificate fields get the Firmware value.
    EXPECT_EQ(own->text(), "3.10");
    EXPECT_EQ(oem->text(), "3.10");

    // A file that is gone gives the defaults on the next reading.
    QFile::remove(folder.filePath("vellix.ini"));
    // Reading again without the file resets MaxToleranz to 3 and empties the limits, names,
    // folders, grids and both fields.
    LoadVellixIni(own, oem);
    EXPECT_FLOAT_EQ(MaxToleranz, 3.0f);
    EXPECT_EQ(LfCountLimits[1], 0);
    EXPECT_EQ(LfResistorNames[0], "");
    EXPECT_EQ(LfTemplateFolder, "");
    EXPECT_EQ(range1->item(0, 3)->text(), "0");
    EXPECT_EQ(range2->item(3, 3)->text(), "0");
    EXPECT_EQ(own->text(), "");
    EXPECT_EQ(oem->text(), "");
}

} // namespace

namespace {

// What the window shows, against the chart drawn afresh: leftovers of an
// earlier drawing (labels of the old range) make them differ.
int PixelsDifferingFromAFreshDrawing(QWidget *view)
{
    // The window is grabbed from the screen and cut to the view's rectangle; view->grab() renders
    // the view anew, and only the area both images share is compared.
    auto differing = [view] {
        const QImage shown = view->screen()->grabWindow(view->window()->winId())
                                 .toImage()
                                 .copy(QRect(view->mapTo(view->window(), QPoint(0, 0)), view->size()));
        // Both images are brought to one format so that equal pixels compare equal.
        const QImage fresh = view->grab().toImage().convertToFormat(shown.format());
        int n = 0;
        for (int y = 0; y < std::min(shown.height(), fresh.height()); ++y)
            for (int x = 0; x < std::min(shown.width(), fresh.width()); ++x)
                n += shown.pixel(x, y) != fresh.pixel(x, y);
        return n;
    };
    // The window repaints in the event loop: wait until it shows the fresh
    // drawing; what still differs after the bound is left over for good.
    int n = 0;
    // The last count is kept whether or not WaitUntil succeeds within 3000 ms, so a lasting
    // difference is returned rather than lost.
    WaitUntil([&] { return (n = differing()) == 0; }, 3000);
    return n;
}

} // namespace

TEST_F(FittingPageTest, RefitLeavesNoLabelsOfTheOldRange)
{
    showFittingFor(103);
    fill({{"1", "2"}, {"2", "4"}, {"3", "6"}});
    ClickAsUser(page->OrderButtons[0]);
    ASSERT_TRUE(page->FitValid());
    // A small first range, whose drawing must match a fresh one before the refit is judged.
    ASSERT_EQ(PixelsDifferingFromAFreshDrawing(page->Chart1), 0);

    page->ResetFittingPage();
    // The new values change the axis ranges by orders of magnitude, so any label of the old range
    // left on screen makes the two drawings differ.
    fill({{"100", "20000"}, {"2000", "45000"}, {"30000", "980000"}});
    ClickAsUser(page->OrderButtons[0]);
    ASSERT_TRUE(page->FitValid());
    EXPECT_EQ(PixelsDifferingFromAFreshDrawing(page->Chart1), 0);
}

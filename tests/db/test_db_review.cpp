// The production review page as the operator opens it with "--> Database":
// header rows, every device type's value rows and formats, the conductivity
// layouts by firmware with the active coefficient set, and what the writer
// then stores of it.
#include "db/db_pages.h"

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace {

struct Expected {
    // With 16 rows in StringGrid3 the first eleven indexes are its rows 5 to 15, so index 11 is
    // StringGrid4's row 0.
    int index;   // over the value rows: StringGrid3 from row 5, then StringGrid4
    QString row; // "caption=value"
};

class ReviewPage : public DbPages {
protected:
    // "--> Database" on the production tab, as the operator leaves it.
    void OpenReview(int type, int firmware, const QString &serial = "4711")
    {
        // Each value is set before the click, so the page reads all of them when it opens. A
        // failed ASSERT here ends only this helper, yet the caller goes on, so later checks in the
        // test may fail as well.
        Main()->DeviceType = type;
        Main()->FirmwareVersion = firmware;
        SerialEdit(type)->setText(serial);
        Main()->UserName = "Operator";
        Main()->Edit6->setText("2024-03-01");
        Main()->Edit2->setText("3.10");
        auto *button = Find<QPushButton>("Button151");
        // The button's page is shown first, so the click reaches the button as the operator would
        // have it open.
        Main()->ShowPage(button->parentWidget());
        ClickAsUser(button);
        ASSERT_EQ(Current(), db->TabSheet32);
    }

    void ChooseOxygenUnit(const char *radio)
    {
        // The oxygen module's unit choice on its options page.
        auto *button = Find<QRadioButton>(radio);
        // The options page must be current for the radio click to land. The assert then confirms
        // that the choice was taken before the review is opened.
        Main()->ShowPage(Main()->Page("TabSheet15"));
        ClickRadio(button);
        ASSERT_TRUE(button->isChecked());
    }

    // A missing cell gives an empty string instead of a null dereference, so an empty row reads as
    // "=". TheVoltageModuleShowsTheHeaderAlone relies on that.
    static QString Text(const QTableWidget *grid, int row, int column)
    {
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : QString();
    }

    // "caption=value" of every value row.
    QStringList ValueRows() const
    {
        QStringList rows;
        // Rows 0 to 4 of StringGrid3 are the header that Header reads, so the value rows start at
        // 5.
        for (int row = 5; row < db->StringGrid3->rowCount(); ++row)
            rows << Text(db->StringGrid3, row, 0) + "=" + Text(db->StringGrid3, row, 1);
        for (int row = 0; row < db->StringGrid4->rowCount(); ++row)
            rows << Text(db->StringGrid4, row, 0) + "=" + Text(db->StringGrid4, row, 1);
        return rows;
    }

    QStringList Header() const
    {
        QStringList rows;
        // In order: serial, entry date, user name, production date, firmware, as
        // HeaderRowsSerialFieldAndWriteCaptionByType checks them.
        for (int row = 0; row < 5; ++row)
            rows << Text(db->StringGrid3, row, 0) + "=" + Text(db->StringGrid3, row, 1);
        return rows;
    }
};

// The micro sign is built from UTF-8, so "40-3000µS" compares correctly whatever the source file's
// encoding.
const QString Micro = QString::fromUtf8("µ");

TEST_F(ReviewPage, ConductivityLayoutsByFirmware)
{
    // These five rows end every conductivity layout, whatever the firmware.
    const QStringList tail = {"TDS Factor=6.50000E-01", "Sensor 1=Conductivity", "Sensor 2=TDS", "Sensor 3=-none-",
                              "Termination=1"};
    const struct {
        const char *label;
        int firmware;
        int rangeMounting;
        QStringList rows;
        std::array<float, 6> activeSet;   // LfActiveSet after showing
    } cases[] = {
        {"310, flow-through 40-3000", 310, 2,
         QStringList{"A0=2.05000E+01", "A1=2.15000E+01", "A2=2.25000E+01", "A3=2.35000E+01", "TC=2.50000E-01",
                     "TF=1.25000E-01", "Counts MB1 1=101", "Counts MB1 2=102", "Counts MB1 3=103",
                     "Counts MB2 1=105", "Counts MB2 2=106", "Counts MB2 3=107", "Messbereich=40-3000" + Micro + "S",
                     "Typ=Rohr"} + tail,
         {20.5f, 21.5f, 22.5f, 23.5f, 0.25f, 0.125f}},
        {"300, immersion 0-120", 300, 1,
         QStringList{"A0=1.05000E+01", "A1=1.15000E+01", "A2=1.25000E+01", "A3=1.35000E+01", "TC=2.50000E-01",
                     "TF=1.25000E-01", "Counts MB1 1=101", "Counts MB1 2=102", "Counts MB1 3=103",
                     "Counts MB2 1=105", "Counts MB2 2=106", "Counts MB2 3=107", "Messbereich=0-120mS", "Typ=Tauch"} +
             tail,
         {10.5f, 11.5f, 12.5f, 13.5f, 0.25f, 0.125f}},
        {"207: range-1 group and set 0", 207, 2,
         QStringList{"Range 1 A0=1.00000E+00", "Range 1 A1=2.00000E+00", "Range 1 A2=3.00000E+00",
                     "Range 1 A3=4.00000E+00", "Range 1 TC=2.50000E-01", "Range 1 TF=1.25000E-01",
                     "Range 2 A0=5.00000E-01", "Range 2 A1=1.50000E+00", "Range 2 A2=2.50000E+00",
                     "Range 2 A3=3.50000E+00", "Range 2 TC=4.50000E+00", "Range 2 TF=5.50000E+00",
                     "Temp A0=7.50000E+00", "Temp A1=8.50000E+00"} +
             tail,
         {}},
        // Below 300 only set 0 is ever filled: 2.08 to 2.99 show what the record keeps, as up to 2.07.
        {"221: range-1 group and set 0", 221, 2,
         QStringList{"Range 1 A0=1.00000E+00", "Range 1 A1=2.00000E+00", "Range 1 A2=3.00000E+00",
                     "Range 1 A3=4.00000E+00", "Range 1 TC=2.50000E-01", "Range 1 TF=1.25000E-01",
                     "Range 2 A0=5.00000E-01", "Range 2 A1=1.50000E+00", "Range 2 A2=2.50000E+00",
                     "Range 2 A3=3.50000E+00", "Range 2 TC=4.50000E+00", "Range 2 TF=5.50000E+00",
                     "Temp A0=7.50000E+00", "Temp A1=8.50000E+00"} +
             tail,
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        FillConductivity(c.rangeMounting);
        std::fill(std::begin(LfActiveSet), std::end(LfActiveSet), -1.0f);
        OpenReview(101, c.firmware);
        // Both layouts fill 19 value rows, 11 after the header in StringGrid3 plus 8 in
        // StringGrid4: 14 layout rows plus the 5-row tail.
        EXPECT_EQ(db->StringGrid3->rowCount(), 16);
        EXPECT_EQ(db->StringGrid4->rowCount(), 8);
        EXPECT_EQ(ValueRows(), c.rows);
        const std::array<float, 6> active = c.firmware >= 300 ? c.activeSet : std::array<float, 6>{-1, -1, -1, -1, -1, -1};
        EXPECT_TRUE(std::equal(active.begin(), active.end(), LfActiveSet)) << "the older layouts leave it alone";
    }

    // 299 is the last firmware of the older layout.
    OpenReview(101, 299);
    EXPECT_EQ(ValueRows().at(0), "Range 1 A0=1.00000E+00");
}

TEST_F(ReviewPage, EveryDeviceTypesRows)
{
    // Fills n floats counting up from `first`: n=6, first=1 gives 1 to 6, hence "O2
    // A5=6.00000E+00". With first=0.5 it gives 0.5 to 5.5, hence "Redox A5=5.50000E+00".
    auto coefficients = [](float *a, int n, float first) {
        for (int i = 0; i < n; ++i)
            a[i] = first + float(i);
    };
    const struct {
        const char *label;
        int type;
        int firmware;
        std::function<void()> fill;
        const char *radio;   // the oxygen unit chosen first, or none
        int rows3, rows4;
        std::vector<Expected> rows;
    } cases[] = {
        {"oil, gain 3", 102, 300, [] { QjOilRecord.Gain = 3; QjOilRecord.LedCurrent = 1413; QjOilRecord.Termination = 1; },
         nullptr, 15, 0, {{0, "A0=0.00000E+00"}, {6, "Gain=8"}, {7, "LED Current=1413"}, {9, "Termination=1"}}},
        {"oil, gain index outside the list", 102, 300, [] { QjOilRecord.Gain = 9; }, nullptr, 15, 0, {{6, "Gain=9"}}},
        {"turbidity 299", 109, 299,
         [&] {
             TurbidityRecord.Gain = 3;
             TurbidityRecord.TempCorrection = 0.5f;
             TurbidityRecord.GainRef = 2;
             TurbidityRecord.AverageFilter = 1;
             TurbidityRecord.FilterLength = 16;
         },
         nullptr, 16, 7,
         {{6, "Gain=8"}, {9, "AVG-Filter=1"}, {10, "Filter Length=16"}, {11, "Temp Correction=5.00000E-01"},
          {17, "Gain Ref="}}},
        {"turbidity 300", 109, 300, [] { TurbidityRecord.TempCorrection = 0.5f; TurbidityRecord.GainRef = 2; }, nullptr,
         16, 7, {{11, "Offset Correction=5.00000E-01"}, {12, "TSS A0=0.00000E+00"}, {17, "Gain Ref=4"}}},
        {"plus oil shows the gain number", 115, 300,
         [] {
             QjOil2Record.Gain = 3;
             QjOil2Record.LedCurrents[2] = 250;
             QjOil2Record.HallDelayRight = 40;
         },
         nullptr, 16, 9, {{6, "Gain=3"}, {10, "LED 3 Current=250"}, {11, "Offset=0"}, {19, "Wiper delay R=40"}}},
        {"plus turbidity", 116, 300, [] { Turbidity2Record.Gain = 3; Turbidity2Record.TssA1 = 2.5f; }, nullptr, 16, 8,
         {{6, "Gain=3"}, {7, "LED Current=0"}, {13, "TSS A1=2.50000E+00"}, {18, "Wiper delay R=0"}}},
        {"crude oil", 114, 300, [] { RohoelRecord.Gain = 7; RohoelRecord.Termination = 1; }, nullptr, 16, 1,
         {{6, "Gain=128"}, {11, "Termination=1"}}},
        {"oxygen in %", 104, 300, [&] { coefficients(O2Record.Coefficients, 6, 1); }, "RadioButton12", 16, 4,
         {{0, "O2 A0=1.00000E+00"}, {5, "O2 A5=6.00000E+00"}, {14, "Unit=1"}}},
        {"oxygen in mg/l", 104, 300, [] {}, "RadioButton11", 16, 4, {{14, "Unit=0"}}},
        {"redox A5", 106, 300,
         [&] {
             coefficients(RedoxRecord.Coefficients, 6, 0.5f);
             coefficients(RedoxRecord.TempCoefficients, 6, 1.5f);
         },
         nullptr, 16, 3, {{5, "Redox A5=5.50000E+00"}, {10, "Temp A4=5.50000E+00"}, {11, "Temp A5=6.50000E+00"}, {13, "PreCal A1=0.00000E+00"}}},
        {"Modbus-CAN optical O2 in mg/l", 108, 300, [] { MbcanRecord.Auswahl = 4; MbcanRecord.Einheit = 1; }, nullptr,
         7, 0, {{0, "Selection=Optical O2"}, {1, "Unit=mg/l"}}},
        {"Modbus-CAN optical O2 in %", 108, 300, [] { MbcanRecord.Auswahl = 4; MbcanRecord.Einheit = 0; }, nullptr, 7,
         0, {{1, "Unit=%"}}},
        {"Modbus-CAN conductivity", 108, 300, [] { MbcanRecord.Auswahl = 2; MbcanRecord.Einheit = 1; }, nullptr, 7, 0,
         {{0, "Selection=Conductivity Kestrom"}, {1, "="}}},
        {"Modbus-CAN nothing selected", 108, 300, [] {}, nullptr, 7, 0, {{0, "Selection="}, {1, "="}}},
        {"current output", 110, 300, [&] { coefficients(StromoutRecord.Pre2Coefficients, 2, 3); }, nullptr, 16, 5,
         {{0, "Current 1 A0=0.00000E+00"}, {10, "Current 2 A4=0.00000E+00"}, {15, "PreCal 2 A1=4.00000E+00"}}},
        {"relay", 113, 300, [] { RelaisRecord.R2Coefficients[1] = -0.5f; }, nullptr, 9, 0,
         {{0, "Relay 1 A0=0.00000E+00"}, {3, "Relay 2 A1=-5.00000E-01"}}},
        {"digital input", 112, 300,
         [] {
             // The negative and the above-16-bit interval must both show unchanged.
             PulsRecord.DigitalInputType[1] = 3;
             PulsRecord.Interval[0] = -5;
             PulsRecord.Interval[1] = 70000;
             PulsRecord.In2Coefficients[5] = 2;
         },
         nullptr, 16, 7,
         {{2, "Digital In 1 Interval=-5"}, {9, "Digital In 2 Typ=3"}, {11, "Digital In 2 Interval=70000"},
          {17, "Digital In 2 A5=2.00000E+00"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Every case starts from cleared records, the relay record set to empty as well, so one
        // case's fill cannot leak into the next.
        ResetProductionRecords();
        RelaisRecord = {};
        c.fill();
        // The unit is chosen before the review opens because the page reads it when opening:
        // RadioButton11 gives Unit=0 and RadioButton12 gives Unit=1.
        if (c.radio)
            ChooseOxygenUnit(c.radio);
        OpenReview(c.type, c.firmware);
        EXPECT_EQ(db->StringGrid3->rowCount(), c.rows3);
        EXPECT_EQ(db->StringGrid4->rowCount(), c.rows4);
        const QStringList rows = ValueRows();
        // The size is checked before any indexing, so a wrong layout fails here rather than
        // through an out-of-range at(). For example, oil gives 15-5+0 = 10 rows.
        ASSERT_EQ(rows.size(), c.rows3 - 5 + c.rows4);
        for (const Expected &e : c.rows)
            EXPECT_EQ(rows.at(e.index), e.row) << "row " << e.index;
    }
}

TEST_F(ReviewPage, GermanLocaleHasADecimalCommaAndNoGroupSeparator)
{
    // The German locale is active only while the page fills. It is restored before any check, so a
    // failing check cannot leave it set for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TurbidityRecord.Coefficients[0] = 0.5f;
    TurbidityRecord.TssA0 = -1.5e6f;
    TurbidityRecord.LedCurrent = 1413;
    OpenReview(109, 300, "123456");
    QLocale::setDefault(before);
    const QStringList rows = ValueRows();
    // The decimal comma shows in 0.5 as "5,00000E-01". The integers 1413 and 123456 must appear
    // without a thousands separator.
    EXPECT_EQ(rows.at(0), "A0=5,00000E-01");
    EXPECT_EQ(rows.at(7), "LED Current=1413");
    EXPECT_EQ(rows.at(12), "TSS A0=-1,50000E+06");
    EXPECT_EQ(Text(db->StringGrid3, 0, 1), "123456");
}

TEST_F(ReviewPage, HeaderRowsSerialFieldAndWriteCaptionByType)
{
    const char *const fields[] = {"Edit91", "Edit95", "Edit102", "Edit107", "Edit150", "Edit233", "Edit271"};
    // Each field holds its own number (the real pages' fields take digits only).
    for (const char *f : fields)
        Find<QLineEdit>(f)->setText(QString(f).mid(4));
    const QString moduleCaption = "write data with Serial No 512";
    const struct {
        int type;
        const char *field;
        QString caption;
    } cases[] = {
        {103, "Edit91", moduleCaption},  {101, "Edit102", "write data to database"},
        {102, "Edit95", "write data to database"}, {109, "Edit107", "write data to database"},
        {116, "Edit271", "write data to database"}, {115, "Edit233", "write data to database"},
        {114, "Edit150", "write data to database"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // Both the caption and the notes are preset each round. Type 103 must keep this caption,
        // the others must switch to "write data to database", and both memos must come out
        // cleared.
        db->Button150->setText(moduleCaption);
        db->Memo3->setPlainText("old note");
        db->Memo2->setPlainText("note of a browsed row");
        Main()->DeviceType = c.type;
        Main()->UserName = QString::fromUtf8("Müller");
        Main()->Edit6->setText("2024-03-01");
        Main()->Edit2->setText("2.95");
        // `from` is a second early because the entry time has whole seconds only. A time cut down
        // to the second can lie up to 999 ms before a precisely measured start.
        const QDateTime from = QDateTime::currentDateTime().addMSecs(-1000);
        auto *button = Find<QPushButton>("Button151");
        Main()->ShowPage(button->parentWidget());
        ClickAsUser(button);
        const QDateTime to = QDateTime::currentDateTime();

        const QStringList header = Header();
        EXPECT_EQ(header[0], QString("Serial Nr=") + QString(c.field).mid(4));
        EXPECT_EQ(header[2], QString::fromUtf8("User Name=Müller"));
        EXPECT_EQ(header[3], "Production date=2024-03-01");
        EXPECT_EQ(header[4], "Firmware=2.95");
        ASSERT_TRUE(header[1].startsWith("Entry date="));
        // mid(11) skips the 11 characters of "Entry date=".
        const QDateTime entry = QDateTime::fromString(header[1].mid(11), "yyyy-MM-dd HH:mm:ss");
        EXPECT_TRUE(entry.isValid() && entry >= from && entry <= to) << header[1].toStdString();
        EXPECT_EQ(db->Button150->text(), c.caption);
        EXPECT_EQ(db->Memo3->toPlainText(), "");
        EXPECT_EQ(db->Memo2->toPlainText(), "");
    }
}

TEST_F(ReviewPage, TheVoltageModuleShowsTheHeaderAlone)
{
    // The 103 showing sets the caption and row counts. The 107 showing then fills only the serial
    // header row, changes neither caption nor counts, and leaves every value cell empty, so every
    // row reads "=".
    OpenReview(103, 300);
    const QString caption = db->Button150->text();
    OpenReview(107, 300, "77");
    EXPECT_EQ(Header()[0], "Serial Nr=77");
    EXPECT_EQ(db->StringGrid3->rowCount(), 16) << "the row counts of the last type stay";
    EXPECT_EQ(db->StringGrid4->rowCount(), 3);
    for (const QString &row : ValueRows())
        EXPECT_EQ(row, "=");
    EXPECT_EQ(db->Button150->text(), caption);
}

TEST_F(ReviewPage, TheNoteTakesAHundredCharacters)
{
    OpenReview(113, 300);
    ClickAsUser(db->Memo3);
    // Of 105 keystrokes only the first 100 characters stay.
    QTest::keyClicks(db->Memo3, QString(105, 'n'));
    EXPECT_EQ(db->Memo3->toPlainText(), QString(100, 'n'));
}

// The page prepares the active set; the writer stores what the page showed.
TEST_F(ReviewPage, TheNewerConductivityRowStoresTheShownActiveSet)
{
    // Code 3 selects the set starting at 30.5. The write must go through without any question or
    // message, and row columns 3 to 8 must hold exactly the set the page showed.
    FillConductivity(3);
    OpenReview(101, 310, "815");
    EXPECT_EQ(ValueRows().at(0), "A0=3.05000E+01");
    ClickAsUser(db->Button150);
    EXPECT_EQ(dialogs->count("question"), 0);
    EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
    const auto rows = Rows("vellix");
    ASSERT_EQ(rows.size(), 1u);
    const auto &row = rows[0];
    EXPECT_EQ(row[0].toInt(), 815);
    const double expected[] = {30.5, 31.5, 32.5, 33.5, 0.25, 0.125};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(row[size_t(3 + i)].toDouble(), expected[i]) << "Bereich1-A" << i;
    EXPECT_EQ(row[15].toDouble(), 1) << "Temp-A0: 0 - 120 mS";
    EXPECT_EQ(row[16].toDouble(), 1) << "Temp-A1: flow-through";
}

TEST_F(ReviewPage, ARangeAndMountingCodeOutsideZeroToThreeKeepsTheSetAndIsNotWritten)
{
    // The first showing with code 2 leaves LfActiveSet at the 20.5 set. Code 5 then selects no
    // set, so the second showing keeps that set, ignores the 99 written into set 2, and leaves
    // both Messbereich and Typ empty.
    FillConductivity(2);
    OpenReview(101, 310);
    LfRecord.RangeMountingType = 5;
    LfRecord.CoefficientSets[2][0] = 99;
    OpenReview(101, 310);
    const QStringList rows = ValueRows();
    EXPECT_EQ(rows.at(0), "A0=2.05000E+01") << "LfActiveSet of the last showing";
    EXPECT_EQ(rows.at(12), "Messbereich=");
    EXPECT_EQ(rows.at(13), "Typ=");
    EXPECT_EQ(LfActiveSet[0], 20.5f);

    // The writer refuses with one message naming code 5 and stores no row.
    ClickAsUser(db->Button150);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("range and mounting code 5")) << dialogs->messages()[0].toStdString();
    EXPECT_EQ(RowCount("vellix"), 0);

    // Below firmware 300 the code selects nothing that is written.
    OpenReview(101, 299);
    // The same code 5 is accepted at 299, because the older layout does not use it.
    ClickAsUser(db->Button150);
    EXPECT_EQ(RowCount("vellix"), 1);
}

} // namespace

// The record browser over rows that the writer stored: choosing a table,
// the serial filter, "read", and the double click that shows one row.
#include "db/db_pages.h"

#include "database/core/formats.h"
#include "database/core/review.h"
#include "database/core/writer.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QProcess>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>

namespace {

// The entry time that most rows get; tests add seconds to it to give rows distinct times.
const QDateTime Entry(QDate(2024, 3, 5), QTime(10, 0, 5));

// "<prefix>0".."<prefix><last>".
QStringList Series(const QString &prefix, int last)
{
    // Example: Series("A", 5) gives the six names A0 to A5, the end included.
    QStringList s;
    for (int k = 0; k <= last; ++k)
        s << prefix + QString::number(k);
    return s;
}

// Each test starts on the record editor page, reached through the Database menu as an operator
// would.
class Browser : public DbPages {
protected:
    void SetUp() override
    {
        DbPages::SetUp();
        ChooseMenuItem(db->Database1, db->Editor1);
        ASSERT_EQ(Current(), db->TabSheet31);
    }

    // One row as the writer stores it.
    void Store(int type, int firmware, const QString &serial, const QDateTime &entry,
               const QString &firmwareText = "3.10", const QString &note = "note")
    {
        // The review fields a stored row carries, as in the Review helper of DbPages. The firmware
        // text defaults to "3.10".
        const ReviewSnapshot review{serial, "Operator", "2024-03-01", firmwareText, "0"};
        LfRowExtras lf;
        // The conductivity active set goes into the row only when LfActiveSetOf finds one in the
        // current LfRecord.
        if (const auto set = LfActiveSetOf(LfRecord))
            std::copy(set->begin(), set->end(), lf.activeSet.begin());
        // The same preparation the program uses before it writes. A non-empty error stops the test
        // before anything is inserted.
        const PreparedRecord p = PrepareRecord(type, firmware, review, note, entry, lf);
        ASSERT_EQ(p.error, "");
        QString error;
        ASSERT_TRUE(db->db1().insert(*p.table, p.row, &error)) << error.toStdString();
    }

    void ChooseTable(int item)
    {
        // Chosen through the list as a user would. The index check catches a click that missed the
        // item.
        ChooseListItemAsUser(db->ComboBox9, item);
        ASSERT_EQ(db->ComboBox9->currentIndex(), item);
    }

    void Read(int item)
    {
        ChooseTable(item);
        // Button145 is the editor's "read"; it lists the chosen table.
        ClickAsUser(db->Button145);
    }

    void DoubleClickRow(int row)
    {
        // Row index in the listed model. The double click lands in the middle of that row's cell
        // in the grid's viewport.
        const QModelIndex index = db->DataSource1->index(row, 0);
        ASSERT_TRUE(index.isValid());
        DoubleClickAsUserAt(db->DBGrid1->viewport(), db->DBGrid1->visualRect(index).center());
    }

    QStringList Listed(int column) const
    {
        QStringList texts;
        for (int row = 0; row < db->DataSource1->rowCount(); ++row)
            texts << db->DataSource1->index(row, column).data().toString();
        return texts;
    }

    // Cells without an item read as empty strings, so every row keeps its place in the returned
    // list.
    static QStringList Column(const QTableWidget *grid, int column, int from = 0)
    {
        QStringList texts;
        for (int row = from; row < grid->rowCount(); ++row)
            texts << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
        return texts;
    }

    // "caption=value" of the table's rows: StringGrid1 from row 5, then StringGrid2.
    QStringList ValueRows() const
    {
        // StringGrid1's rows 0 to 4 hold the record's own fields (serial number, entry date, name,
        // production date, firmware). The device values start at row 5.
        QStringList rows;
        const QStringList c1 = Column(db->StringGrid1, 0, 5), v1 = Column(db->StringGrid1, 1, 5);
        const QStringList c2 = Column(db->StringGrid2, 0), v2 = Column(db->StringGrid2, 1);
        for (int k = 0; k < c1.size(); ++k)
            rows << c1[k] + "=" + v1[k];
        for (int k = 0; k < c2.size(); ++k)
            rows << c2[k] + "=" + v2[k];
        return rows;
    }

    bool ColumnOneEmpty() const
    {
        for (const QTableWidget *grid : {db->StringGrid1, db->StringGrid2})
            for (const QString &v : Column(grid, 1))
                if (!v.isEmpty())
                    return false;
        return true;
    }
};

TEST_F(Browser, EveryTableListsHighestSerialFirstWithItsCaptions)
{
    // Nine captions: A0 to A5, then Gain, LED Current and Offset.
    const QStringList firstGeneration = Series("A", 5) + QStringList{"Gain", "LED Current", "Offset"};
    const QStringList plus = Series("A", 5) + QStringList{"Gain"};
    const QStringList wiper = {"Termination", "Wiper Modus", "Abschaltwert", "Wiper delay L", "Wiper delay R"};
    const QStringList current = Series("Current 1 A", 5) + Series("Current 2 A", 4);
    const QStringList currentRest = {"Current 2 A5", "PreCal 1 A0", "PreCal 1 A1", "PreCal 2 A0", "PreCal 2 A1"};
    auto module = [](const QString &q) { return Series(q + " A", 5) + Series("Temp A", 4); };
    const QStringList moduleRest = {"Temp A5", "PreCal A0", "PreCal A1"};
    const struct {
        QString entry;
        int type;
        QStringList grid1;   // from row 5
        QStringList grid2;
    } tables[] = {
        {"Conductivity", 101,
         {"Range 1 A0", "Range 1 A1", "Range 1 A2", "Range 1 A3", "Range 1 TC", "Range 1 TF", "Range 2 A0",
          "Range 2  A1", "Range 2  A2", "Range 2  A3", "Range 2  TC"},
         {"Range 2  TF", "Temp A0", "Temp A1", "TDS Factor", "Sensor 1", "Sensor 2", "Sensor 3", "Termination"}},
        {"Quenor Oil in water", 102, firstGeneration + QStringList{"Termination"}, {}},
        {"Quenor Turbidity", 109, firstGeneration + QStringList{"AVG-Filter", "Filter Length"},
         {"Temp Correction", "TSS A0", "TSS A1", "TCorr A1", "TCorr A2", "Termination", "Gain Ref"}},
        {"Ostrel pH", 103, module("pH"), moduleRest},
        {"Ostrel O2", 104, module("O2"), moduleRest + QStringList{"Unit"}},
        {"Ostrel ISE", 105, module("ISE"), moduleRest},
        {"Ostrel Redox", 106, module("Redox"), moduleRest},
        {"Ostrel Modbus/CAN", 108, {"Selection", "Unit"}, {}},
        {"Ostrel 2x Current", 111, current, currentRest},
        {"Quenor Crude oil", 114, firstGeneration + QStringList{"AVG-Filter", "Filter Length"}, {"Termination"}},
        {"Ostrel Current Out", 110, current, currentRest},
        {"Ostrel Relay", 113, {"Relay 1 A0", "Relay 1 A1", "Relay 2 A0", "Relay 2 A1"}, {}},
        {"Ostrel Digital In", 112,
         QStringList{"Digital In 1 Typ", "Digital In 1 Deb. t", "Digital In 1 Interval"} + Series("Digital In 1 A", 5) +
             QStringList{"Digital In 2 Typ", "Digital In 2 Deb. t"},
         QStringList{"Digital In 2 Interval"} + Series("Digital In 2 A", 5)},
        {"Quenor Plus Turbidity", 116, plus + QStringList{"LED Current", "Offset", "Konfiguration", "Algorithmus"},
         QStringList{"Temp Correction", "TSS A0", "TSS A1"} + wiper},
        {"Quenor Plus Oil in water", 115,
         plus + QStringList{"LED selection", "LED 1 current", "LED 2 current", "LED 3 current"},
         QStringList{"Offset", "Konfiguration", "Algorithmus", "Temp Correction"} + wiper},
    };
    QStringList entries;
    for (const auto &t : tables) {
        entries << t.entry;
        // Four rows per table: serials 5, 1234, 77 and 1234, entered 60 s apart. The list must
        // show 1234, 1234, 77, 5: highest serial first, with both 1234 rows kept.
        Store(t.type, 300, "5", Entry);
        Store(t.type, 300, "1234", Entry.addSecs(60));
        Store(t.type, 300, "77", Entry.addSecs(120));
        Store(t.type, 300, "1234", Entry.addSecs(180));
    }
    QStringList shownEntries;
    for (int k = 0; k < db->ComboBox9->count(); ++k)
        shownEntries << db->ComboBox9->itemText(k);
    // The list's entries follow the order of `tables`. Item numbers in the other tests index into
    // this order: 1 is oil in water, 3 is pH, 8 is 2x Current, 11 is Relay.
    EXPECT_EQ(shownEntries, entries);
    // No table is chosen while the editor first opens.
    EXPECT_EQ(db->ComboBox9->currentIndex(), -1);

    for (int item = 0; item < 15; ++item) {
        SCOPED_TRACE(entries[item].toStdString());
        // "before" must be gone after reading, because reading clears the note memo.
        db->Memo2->setPlainText("before");
        Read(item);
        EXPECT_EQ(Listed(0), QStringList({"1234", "1234", "77", "5"}));
        EXPECT_EQ(db->DataSource1->headerData(0, Qt::Horizontal).toString(), "Serial No");
        EXPECT_EQ(db->DataSource1->headerData(1, Qt::Horizontal).toString(), "Timestamp");
        // Captions are compared character for character, double spaces included. Reading a table
        // sets its captions but leaves every value cell empty.
        EXPECT_EQ(Column(db->StringGrid1, 0), QStringList({"Serial No", "Entry date", "Name", "Production date",
                                                           "Firmware"}) + tables[item].grid1);
        EXPECT_EQ(Column(db->StringGrid2, 0), tables[item].grid2);
        EXPECT_TRUE(ColumnOneEmpty());
        EXPECT_EQ(db->Memo2->toPlainText(), "");
    }
    EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
}

TEST_F(Browser, TheListShowsTimesToTheSecondWithoutGroupSeparators)
{
    const QLocale before;
    // The German locale would write 65535 as 65.535. The list must show the serial without a
    // separator, and the time in that locale's date order to the second.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Store(111, 300, "65535", Entry);
    Read(8);
    const QStringList serials = Listed(0), times = Listed(1);
    // The locale is put back before any check, so a failed check cannot leave German as the
    // default for later tests.
    QLocale::setDefault(before);
    EXPECT_EQ(serials, QStringList{"65535"});
    EXPECT_EQ(times, QStringList{"05.03.2024 10:00:05"});
}

TEST_F(Browser, TheSerialFilterTakesDigitsOnly)
{
    Store(103, 300, "1234", Entry);
    Store(103, 300, "1234", Entry.addSecs(1));
    Store(103, 300, "12340", Entry.addSecs(2));
    Store(103, 300, "0", Entry.addSecs(3));
    ChooseTable(3);
    // The filter field stays off until its radio button is chosen.
    EXPECT_FALSE(db->Edit117->isEnabled());
    ClickRadio(db->RadioButton38);
    ASSERT_TRUE(db->Edit117->isEnabled());

    // No number typed: nothing listed, not serial number 0.
    ClickAsUser(db->Button145);
    EXPECT_EQ(Listed(0), QStringList());

    ClickAsUser(db->Edit117);
    QTest::keyClicks(db->Edit117, "1234");
    ClickAsUser(db->Button145);
    EXPECT_EQ(Listed(0), QStringList({"1234", "1234"}));
    EXPECT_NE(Listed(1)[0], Listed(1)[1]);

    db->Edit117->selectAll();
    QTest::keyClick(db->Edit117, Qt::Key_Backspace);
    // Only the digits get through: "1' OR '1'='1" leaves "111". The next keys add "234" and then
    // stop at six digits, as the following check shows.
    QTest::keyClicks(db->Edit117, "1' OR '1'='1");
    EXPECT_EQ(db->Edit117->text(), "111");
    QTest::keyClicks(db->Edit117, "2345678");
    EXPECT_EQ(db->Edit117->text(), "111234") << "six digits at most";

    QGuiApplication::clipboard()->setText("0' OR '1'='1");
    db->Edit117->selectAll();
    // A paste that holds anything but digits is refused as a whole, so the selected text stays.
    QTest::keySequence(db->Edit117, QKeySequence::Paste);
    EXPECT_EQ(db->Edit117->text(), "111234");
    QGuiApplication::clipboard()->setText("1234");
    db->Edit117->selectAll();
    QTest::keySequence(db->Edit117, QKeySequence::Paste);
    EXPECT_EQ(db->Edit117->text(), "1234") << "pasted digits are taken";

    ClickRadio(db->RadioButton37);
    // Switching back to all serials disables the field and empties it. The read then lists all
    // four rows, 12340 first.
    EXPECT_FALSE(db->Edit117->isEnabled());
    EXPECT_EQ(db->Edit117->text(), "");
    ClickAsUser(db->Button145);
    EXPECT_EQ(Listed(0), QStringList({"12340", "1234", "1234", "0"}));
    EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
}

TEST_F(Browser, AnEmptyTableListsNothingButSetsItsCaptions)
{
    Store(113, 300, "1", Entry);
    // Relay has a row; reading it first shows that the next read replaces the list rather than
    // adding to it.
    Read(11);
    ASSERT_EQ(Listed(0).size(), 1);
    Read(1);
    EXPECT_EQ(Listed(0), QStringList());
    // Fifteen rows: 5 record fields plus the 9 first-generation captions plus Termination. Oil in
    // water uses no second grid.
    EXPECT_EQ(db->StringGrid1->rowCount(), 15);
    EXPECT_EQ(db->StringGrid2->rowCount(), 0);
    EXPECT_EQ(Column(db->StringGrid1, 0).last(), "Termination");
}

TEST_F(Browser, ReadWithoutATableDoesNothing)
{
    Store(113, 300, "1", Entry);
    ClickAsUser(db->Button145);
    EXPECT_EQ(Listed(0), QStringList());
    // Read without a table leaves the editor as it opened: 16 blank captions in the first grid and
    // 10 rows in the second.
    EXPECT_EQ(Column(db->StringGrid1, 0), QStringList(16, QString()));
    EXPECT_EQ(db->StringGrid2->rowCount(), 10);
    EXPECT_EQ(dialogs->count("message"), 0);
}

TEST_F(Browser, ConductivityRowsShowTheLayoutOfTheirFirmware)
{
    // Range mounting 2. Set s holds 10·s + i + 0.5, so set 2 starts at 20.5 and set 3 at 30.5.
    FillConductivity(2);
    Store(101, 299, "10", Entry, "2.95", "older");
    Store(101, 310, "11", Entry.addSecs(1), "3.10", "newer");
    Read(0);
    ASSERT_EQ(Listed(0), QStringList({"11", "10"}));

    DoubleClickRow(1);
    // Firmware 299 with text "2.95" takes the older layout: 11 + 8 value rows, with the second
    // grid disabled. Its Range 2 values are set 0 (0.5 to 5.5). Its Range 1 values are the
    // separate Range1Coefficients 1 to 4, with TC 0.25 and TF 0.125.
    EXPECT_EQ(Column(db->StringGrid1, 1, 0).mid(0, 5),
              QStringList({"10", LocaleDateTimeText(Entry), "Operator", "2024-03-01", "2.95"}));
    EXPECT_EQ(db->StringGrid2->rowCount(), 8);
    EXPECT_FALSE(db->StringGrid2->isEnabled());
    EXPECT_EQ(ValueRows(), QStringList({"Range 1 A0=1", "Range 1 A1=2", "Range 1 A2=3", "Range 1 A3=4",
                                        "Range 1 TC=0.25", "Range 1 TF=0.125", "Range 2 A0=0.5", "Range 2  A1=1.5",
                                        "Range 2  A2=2.5", "Range 2  A3=3.5", "Range 2  TC=4.5", "Range 2  TF=5.5",
                                        "Temp A0=7.5", "Temp A1=8.5", "TDS Factor=0.65", "Sensor 1=1",
                                        "Sensor 2=5", "Sensor 3=0", "Termination=1"}));
    EXPECT_EQ(db->Memo2->toPlainText(), "older");

    DoubleClickRow(0);
    // Firmware 310 takes the newer layout: 34 rows in the second grid, 11 + 34 = 45 values in all.
    // Counts 101 to 103 and 105 to 107 come first; 104 and 108 come last as the fourth count of
    // each range.
    EXPECT_EQ(db->StringGrid2->rowCount(), 34);
    EXPECT_TRUE(db->StringGrid2->isEnabled());
    const QStringList rows = ValueRows();
    ASSERT_EQ(rows.size(), 45);
    const QStringList expected = {
        "A0=20.5", "A1=21.5", "A2=22.5", "A3=23.5", "TC=0.25", "TF=0.125", "Counts MB1 1=101", "Counts MB1 2=102",
        "Counts MB1 3=103", "Counts MB2 1=105", "Counts MB2 2=106", "Counts MB2 3=107",
        QString::fromUtf8("Messbereich=40-3000µS"), "Typ=Rohr", "TDS Factor=0.65", "Sensor 1=1", "Sensor 2=5",
        "Sensor 3=0", "Termination=1", "Bereich 1T A0=0.5", "Bereich 1T A1=1.5", "Bereich 1T A2=2.5",
        "Bereich 1T A3=3.5", "Bereich 2T A0=10.5", "Bereich 2T A1=11.5", "Bereich 2T A2=12.5", "Bereich 2T A3=13.5",
        "Bereich 1R A0=20.5", "Bereich 1R A1=21.5", "Bereich 1R A2=22.5", "Bereich 1R A3=23.5", "Bereich 2R A0=30.5",
        "Bereich 2R A1=31.5", "Bereich 2R A2=32.5", "Bereich 2R A3=33.5", "NT Bereich 1 Ref=0", "NT Bereich 1 Mess=0",
        "NT Bereich 1 Ref=0", "NT Bereich 1 Mess=0", "NT Bereich 2 Ref=0", "NT Bereich 2 Mess=0",
        "NT Bereich 2 Ref=0", "NT Bereich 2 Mess=0", "Counts MB1 4=104", "Counts MB2 4=108"};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(db->Memo2->toPlainText(), "newer");

    // Back to an older row: its captions and eight rows again.
    DoubleClickRow(1);
    EXPECT_EQ(db->StringGrid2->rowCount(), 8);
    EXPECT_FALSE(db->StringGrid2->isEnabled());
    EXPECT_EQ(ValueRows().at(11), "Range 2  TF=5.5");
    EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
}

TEST_F(Browser, ConductivityFirmwareThatIsNoDigitShowsTheHeaderAndSaysSo)
{
    // "" and "V3.10" do not begin with a digit. "10.00" begins with '1' and is taken as an older
    // row.
    for (const QString firmware : {"", "V3.10", "10.00"}) {
        SCOPED_TRACE(firmware.toStdString());
        ClearTables();
        // Clears the recorded dialogs so each firmware text is checked for exactly one message of
        // its own.
        dialogs->asked.clear();
        Store(101, 299, "12", Entry, firmware, "note");
        Read(0);
        DoubleClickRow(0);
        EXPECT_EQ(Column(db->StringGrid1, 1).mid(0, 5),
                  QStringList({"12", LocaleDateTimeText(Entry), "Operator", "2024-03-01", firmware}));
        if (firmware == "10.00") {
            EXPECT_EQ(dialogs->count("message"), 0) << "its first character makes it an older row";
            EXPECT_EQ(db->StringGrid2->rowCount(), 8);
            continue;
        }
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].contains("does not begin with a digit"));
        // After that message the record fields are still shown, but every device value stays
        // empty.
        for (const QString &row : ValueRows())
            EXPECT_TRUE(row.endsWith('=')) << row.toStdString();
        EXPECT_EQ(db->Memo2->toPlainText(), "");
    }
}

TEST_F(Browser, StoredRowsInTheirForms)
{
    const QLocale before;
    const struct {
        const char *label;
        int item, type, connectedFirmware;
        std::function<void()> fill;
        std::vector<std::pair<int, QString>> rows;   // index over ValueRows, "caption=value"
        bool german = false;
    } cases[] = {
        {"oil gain 3", 1, 102, 0, [] { QjOilRecord.Gain = 3; }, {{6, "Gain=8"}}},
        {"oil gain index 31", 1, 102, 0, [] { QjOilRecord.Gain = 31; }, {{6, "Gain=31"}}},
        {"plus oil gain 3 as stored", 14, 115, 0, [] { QjOil2Record.Gain = 3; }, {{6, "Gain=3"}}},
        {"floats in German", 1, 102, 0,
         [] {
             float *a = QjOilRecord.Coefficients;
             a[0] = 0.5f;
             a[1] = 1.5e6f;
             a[2] = 1e-5f;
             a[3] = 0.0001f;
             a[4] = -2.25f;
             QjOilRecord.LedCurrent = 1413;
         },
         {{0, "A0=0,5"}, {1, "A1=1500000"}, {2, "A2=1E-5"}, {3, "A3=0,0001"}, {4, "A4=-2,25"}, {7, "LED Current=1413"}},
         true},
        {"Modbus-CAN optical O2 in mg/l", 7, 108, 0, [] { MbcanRecord.Auswahl = 4; MbcanRecord.Einheit = 1; },
         {{0, "Selection=Optical O2"}, {1, "Unit=mg/l"}}},
        {"Modbus-CAN optical O2 in %", 7, 108, 0, [] { MbcanRecord.Auswahl = 4; }, {{1, "Unit=%"}}},
        {"Modbus-CAN plus turbidity", 7, 108, 0, [] { MbcanRecord.Auswahl = 6; MbcanRecord.Einheit = 1; },
         {{0, "Selection=Quenor Plus Turbidity"}, {1, "Unit="}}},
        {"Modbus-CAN nothing", 7, 108, 0, [] {}, {{0, "Selection="}, {1, "Unit="}}},
        {"turbidity reference gain, device 300", 2, 109, 300, [] { TurbidityRecord.GainRef = 2; },
         {{11, "Offset Correction=0"}, {17, "Gain Ref=4"}}},
        {"turbidity reference gain, no device", 2, 109, 0, [] { TurbidityRecord.GainRef = 2; },
         {{11, "Temp Correction=0"}, {17, "Gain Ref="}}},
        {"digital input interval", 12, 112, 0, [] { PulsRecord.Interval[1] = -70000; },
         {{11, "Digital In 2 Interval=-70000"}}},
        {"oxygen unit", 4, 104, 0, [] {}, {{0, "O2 A0=0"}, {14, "Unit=0"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Tables and records are reset for each case, so row 0 is always the one row just stored.
        ClearTables();
        ResetProductionRecords();
        c.fill();
        Store(c.type, 300, "9", Entry);
        Main()->FirmwareVersion = c.connectedFirmware;
        if (c.german)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Read(c.item);
        DoubleClickRow(0);
        // The locale is restored before the checks. rows.value gives an empty string for a missing
        // row, so a short layout fails the comparison instead of stopping the test.
        QLocale::setDefault(before);
        const QStringList rows = ValueRows();
        for (const auto &[index, row] : c.rows)
            EXPECT_EQ(rows.value(index), row) << "row " << index;
    }
    EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
}

TEST_F(Browser, TheDoubleClickShowsTheListedTableWhateverTheChoiceNow)
{
    QjOilRecord.Gain = 3;
    Store(102, 300, "9", Entry);
    Store(113, 300, "9", Entry);
    Read(1);
    // The double click shows the table that was listed (oil, 15 caption rows), not the table
    // chosen since then.
    ChooseTable(11);
    DoubleClickRow(0);
    EXPECT_EQ(ValueRows().value(6), "Gain=8");
    EXPECT_EQ(db->StringGrid1->rowCount(), 15);
}

TEST_F(Browser, ARowThatIsGoneIsSaid)
{
    Store(102, 300, "9", Entry, "3.10", "first");
    Store(102, 300, "8", Entry);
    Read(1);
    // Row 1 is serial 8; after it is shown, serial 9 at row 0 is deleted on the server.
    DoubleClickRow(1);
    ASSERT_EQ(Column(db->StringGrid1, 1)[0], "8");
    Admin("DELETE FROM `quenor_oil` WHERE `SerienNr` = 9");
    DoubleClickRow(0);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("no longer")) << dialogs->messages()[0].toStdString();
    // A row that is gone clears the value column and the note, unlike a failed statement.
    EXPECT_TRUE(ColumnOneEmpty());
    EXPECT_EQ(db->Memo2->toPlainText(), "");
}

TEST_F(Browser, AMissingColumnIsNamed)
{
    QjOilRecord.Gain = 3;
    Store(102, 300, "9", Entry);
    Read(1);
    Admin("ALTER TABLE `quenor_oil` RENAME COLUMN `Offset` TO `Offset_away`");
    DoubleClickRow(0);
    // The column is renamed back before any ASSERT can end the test, so later tests find the table
    // as the writer expects it.
    Admin("ALTER TABLE `quenor_oil` RENAME COLUMN `Offset_away` TO `Offset`");
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("Offset")) << dialogs->messages()[0].toStdString();
    const QStringList rows = ValueRows();
    // Values before the missing column are shown; Offset and every column after it stay empty.
    EXPECT_EQ(rows[7], "LED Current=0") << "the rows before it are shown";
    EXPECT_EQ(rows[8], "Offset=");
    EXPECT_EQ(rows[9], "Termination=");
}

// A statement the server refuses: its message, and what is shown stays.
TEST_F(Browser, AFailedStatementKeepsTheShownRow)
{
    QjOilRecord.Gain = 3;
    Store(102, 300, "9", Entry, "3.10", "shown");
    Read(1);
    DoubleClickRow(0);
    const QStringList shown = ValueRows();
    ASSERT_EQ(shown.value(6), "Gain=8");
    // With the table renamed, the double click and the read each fail with a message that names
    // the table. The table is restored before the checks.
    Admin("RENAME TABLE `quenor_oil` TO `quenor_oil_away`");
    DoubleClickRow(0);
    ClickAsUser(db->Button145);
    Admin("RENAME TABLE `quenor_oil_away` TO `quenor_oil`");
    const QStringList messages = dialogs->messages();
    ASSERT_EQ(messages.size(), 2);
    for (const QString &m : messages)
        EXPECT_TRUE(m.contains("quenor_oil")) << m.toStdString();
    EXPECT_EQ(Listed(0), QStringList()) << "the failed list shows nothing";
    EXPECT_EQ(ValueRows(), shown);
    EXPECT_EQ(db->Memo2->toPlainText(), "shown");
}

// The scratch server stopped or started again, as with-db.sh offers it.
bool ServerControl(const QString &what)
{
    const QString control = qEnvironmentVariable("MT_DB_SERVER_CONTROL");
    const QString dir = qEnvironmentVariable("MT_DB_SERVER_DIR");
    EXPECT_FALSE(control.isEmpty() || dir.isEmpty()) << "run through scripts/with-db.sh";
    // QProcess::execute returns the script's exit code, and a negative value when bash cannot be
    // started or crashes, so only 0 counts as done.
    return QProcess::execute("bash", {control, what, dir}) == 0;
}

// A server that goes away under a listed table: the double click says so once
// and what is shown stays; once the server is back the editor lists again.
TEST_F(Browser, AServerThatStopsAndStartsAgainCrashesNothing)
{
    QjOilRecord.Gain = 3;
    Store(102, 300, "9", Entry, "3.10", "shown");
    Store(102, 300, "8", Entry.addSecs(1), "3.10", "other");
    Read(1);
    DoubleClickRow(0);
    const QStringList shown = ValueRows();
    ASSERT_EQ(shown.value(6), "Gain=8");
    ASSERT_EQ(Listed(0), QStringList({"9", "8"}));
    // Clears earlier dialogs so that only the stopped server's message is counted.
    dialogs->asked.clear();

    ASSERT_TRUE(ServerControl("stop"));
    DoubleClickRow(1);
    // A repaint forces the grid to paint while the server is down. It must paint from the list it
    // copied, not from the server.
    db->DBGrid1->viewport()->repaint();   // the list paints from what it copied
    EXPECT_EQ(dialogs->messages().size(), 1) << dialogs->messages().join('|').toStdString();
    EXPECT_EQ(ValueRows(), shown);
    EXPECT_EQ(db->Memo2->toPlainText(), "shown");
    EXPECT_EQ(Listed(0), QStringList({"9", "8"}));
    EXPECT_EQ(Column(db->StringGrid1, 1)[0], "9");

    // Away from the page, the server back, the editor again.
    Main()->ShowPage(Main()->TabSheet1);
    ASSERT_TRUE(ServerControl("start"));
    dialogs->asked.clear();
    ChooseMenuItem(db->Database1, db->Editor1);
    ASSERT_EQ(Current(), db->TabSheet31);
    db->DBGrid1->viewport()->repaint();
    // The status line reports the reconnection before anything is read.
    EXPECT_EQ(Status(), "Connected to database");
    ClickAsUser(db->Button145);
    EXPECT_EQ(Listed(0), QStringList({"9", "8"}));
    DoubleClickRow(1);
    EXPECT_EQ(db->Memo2->toPlainText(), "other");
    EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
}

TEST_F(Browser, ARowEnteredAtMidnightIsFound)
{
    // An entry time of exactly 00:00. The row must still be found by the double click, and its
    // time shown as the locale writes it.
    const QDateTime midnight(QDate(2024, 3, 6), QTime(0, 0));
    Store(113, 300, "3", midnight, "3.10", "at midnight");
    Read(11);
    DoubleClickRow(0);
    EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
    EXPECT_EQ(db->Memo2->toPlainText(), "at midnight");
    EXPECT_EQ(Column(db->StringGrid1, 1)[1], LocaleDateTimeText(midnight));
}

} // namespace

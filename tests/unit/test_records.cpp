/*
 * Checks the production records behind the database tables in two ways. ResetProductionRecords
 * must zero every field of every record, both the fields reached through a table's columns and the
 * extra fields and 10 by 10 text grids, while leaving the relay module's record as it was.
 * TableColumns builds each table's column list; each column is a name plus a variant holding
 * either a const pointer into a global record or no field. The lists are checked for count, for
 * ColumnForm's letter per column, for unique names, for fixed first and last three names and, on
 * chosen columns, for the exact field pointer. The static_asserts pin each serial number's type at
 * compile time.
 */
#include "database/core/records.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>

// Three serial numbers are 16-bit unsigned and three are 32-bit signed; changing either type stops
// the build here.
static_assert(std::is_same_v<decltype(vellix::SerienNr), uint16_t>);
static_assert(std::is_same_v<decltype(quenor_oil::SerienNr), uint16_t>);
static_assert(std::is_same_v<decltype(ostrel_relais::SerienNr), uint16_t>);
static_assert(std::is_same_v<decltype(quenor_turbidity::SerienNr), int32_t>);
static_assert(std::is_same_v<decltype(quenor_crude_oil::SerienNr), int32_t>);
static_assert(std::is_same_v<decltype(quenor_oil2::SerienNr), int32_t>);

namespace {

// columns is a function, so each use builds the list anew over the current global records;
// keptByReset marks the one table that the reset must leave filled.
struct TableCase {
    const char* label;
    std::function<RecordColumns()> columns;
    bool keptByReset;
};

const std::vector<TableCase>& AllTables()
{
    // Built once on first use, with seventeen entries, of which only the relay's is kept. The two
    // extra plus entries read each plus record through the other table's columns, so those fields
    // are filled and checked as well.
    static const std::vector<TableCase> cases = {
        {"vellix", [] { return TableColumns(LfRecord); }, false},
        {"quenor_oil", [] { return TableColumns(QjOilRecord); }, false},
        {"quenor_turbidity", [] { return TableColumns(TurbidityRecord); }, false},
        {"quenor_crude_oil", [] { return TableColumns(RohoelRecord); }, false},
        {"quenor_plus_oil", [] { return TableColumns(QjOil2Record, Oil2Table::PlusOil); }, false},
        {"quenor_plus_turbidity",
         [] { return TableColumns(Turbidity2Record, Oil2Table::PlusTurbidity); }, false},
        // The plus records each also hold the other table's fields.
        {"QjOil2Record as plus turbidity",
         [] { return TableColumns(QjOil2Record, Oil2Table::PlusTurbidity); }, false},
        {"Turbidity2Record as plus oil",
         [] { return TableColumns(Turbidity2Record, Oil2Table::PlusOil); }, false},
        {"ostrel_ph", [] { return TableColumns(PhRecord); }, false},
        {"ostrel_o2", [] { return TableColumns(O2Record); }, false},
        {"ostrel_ise", [] { return TableColumns(IseRecord); }, false},
        {"ostrel_redox", [] { return TableColumns(RedoxRecord); }, false},
        {"ostrel_mb2can", [] { return TableColumns(MbcanRecord); }, false},
        {"ostrel_strom", [] { return TableColumns(StromRecord); }, false},
        {"ostrel_stromaus", [] { return TableColumns(StromoutRecord); }, false},
        {"ostrel_digi_in", [] { return TableColumns(PulsRecord); }, false},
        {"ostrel_relais", [] { return TableColumns(RelaisRecord); }, true},
    };
    return cases;
}

// Writes a distinct non-zero value through every column's field.
void FillColumns(const RecordColumns& columns, int& next)
{
    // next rises before each column, so no value is zero: uint16 fields get next, int32 fields get
    // -next, floats get next + 0.5 and texts get "text next". A field reached by two lists is
    // written twice and stays non-zero. The columns hold const pointers, so writing has to cast
    // the constness away.
    for (const RecordColumn& c : columns) {
        ++next;
        if (auto p = std::get_if<const uint16_t*>(&c.field))
            *const_cast<uint16_t*>(*p) = uint16_t(next);
        else if (auto p = std::get_if<const int32_t*>(&c.field))
            *const_cast<int32_t*>(*p) = -next;
        else if (auto p = std::get_if<const float*>(&c.field))
            *const_cast<float*>(*p) = next + 0.5f;
        else if (auto p = std::get_if<const QString*>(&c.field))
            *const_cast<QString*>(*p) = QString("text %1").arg(next);
    }
}

// Names of the columns whose field is (set) or is not (!set) zero or empty;
// columns without a field count as neither.
std::vector<std::string> Columns(const RecordColumns& columns, bool set)
{
    std::vector<std::string> found;
    for (const RecordColumn& c : columns) {
        // Columns with no field (monostate) belong to neither result.
        if (std::holds_alternative<std::monostate>(c.field))
            continue;
        bool isSet = false;
        if (auto p = std::get_if<const uint16_t*>(&c.field))
            isSet = **p != 0;
        else if (auto p = std::get_if<const int32_t*>(&c.field))
            isSet = **p != 0;
        else if (auto p = std::get_if<const float*>(&c.field))
            isSet = **p != 0.0f;
        else if (auto p = std::get_if<const QString*>(&c.field))
            isSet = !(*p)->isEmpty();
        // An empty result for set = false means every field carries a value; an empty result for
        // set = true means every field is cleared.
        if (isSet == set)
            found.push_back(c.name);
    }
    return found;
}

// The empty list that results are compared against, so a failure prints the offending column
// names.
const std::vector<std::string> None;

// Every cell gets a non-empty text of the tag, row and column, so FilledCells reads 100 until a
// reset.
void FillGrid(QString (&grid)[10][10], const char* tag)
{
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            grid[r][c] = QString("%1 %2,%3").arg(tag).arg(r).arg(c);
}

int FilledCells(const QString (&grid)[10][10])
{
    int n = 0;
    for (const auto& row : grid)
        for (const QString& cell : row)
            n += !cell.isEmpty();
    return n;
}

} // namespace

// A new device search must leave no value of the last device behind, in any
// column or in the fields and grids that no column carries, and must keep the
// relay module's record.
TEST(ProductionRecords, ResetClearsEveryRecordButTheRelayModules)
{
    // One counter runs across all tables, so values differ between tables as well as within one.
    int next = 0;
    for (const TableCase& t : AllTables())
        FillColumns(t.columns(), next);
    // Fields that no column carries are set by hand. Coefficient set 0 is reached through columns
    // (vellix column 15 is CoefficientSets[0][5]), so only sets 1 to 3 are filled here.
    LfRecord.ChlorideFactor = 2.5f;
    for (uint16_t& count : LfRecord.LfCalibrationCounts)
        count = 4711;
    for (int k = 1; k < 4; ++k)
        for (float& v : LfRecord.CoefficientSets[k])
            v = 3.25f;
    QjOil2Record.OperatingPointCorrection = 1.5f;
    Turbidity2Record.OperatingPointCorrection = -1.5f;
    FillGrid(QjOilRecord.Grid, "oil");
    FillGrid(QjOil2Record.Grid, "oil2");
    FillGrid(Turbidity2Record.Grid, "turb2");

    // Precondition: before the reset no column field is zero, so any zero found afterwards was put
    // there by the reset.
    for (const TableCase& t : AllTables())
        ASSERT_EQ(Columns(t.columns(), false), None) << t.label;
    // Copies taken before the reset, because the relay record must come through it unchanged.
    const float r2a1 = RelaisRecord.R2Coefficients[1];
    const QString relayNote = RelaisRecord.Notiz;

    ResetProductionRecords();

    for (const TableCase& t : AllTables()) {
        // Kept: no field went back to zero. Reset: no field kept a value.
        EXPECT_EQ(Columns(t.columns(), !t.keptByReset), None) << t.label;
    }
    // The hand-filled fields must be zero too, since no column check reaches them.
    EXPECT_EQ(LfRecord.ChlorideFactor, 0.0f);
    for (uint16_t count : LfRecord.LfCalibrationCounts)
        EXPECT_EQ(count, 0);
    for (int k = 1; k < 4; ++k)
        for (float v : LfRecord.CoefficientSets[k])
            EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(QjOil2Record.OperatingPointCorrection, 0.0f);
    EXPECT_EQ(Turbidity2Record.OperatingPointCorrection, 0.0f);
    // A grid counts as cleared only when all 100 of its cells are empty.
    EXPECT_EQ(FilledCells(QjOilRecord.Grid), 0);
    EXPECT_EQ(FilledCells(QjOil2Record.Grid), 0);
    EXPECT_EQ(FilledCells(Turbidity2Record.Grid), 0);

    EXPECT_EQ(RelaisRecord.R2Coefficients[1], r2a1);
    EXPECT_EQ(RelaisRecord.Notiz.toStdString(), relayNote.toStdString());
    // A non-empty note shows that the equality above compared a real value, not two empty texts.
    EXPECT_FALSE(relayNote.isEmpty());
}

// The insert statement has no column list, so the column order, the value form
// of each column and the field behind it must match the tables on the server.
TEST(ProductionRecords, ColumnListsMatchTheTables)
{
    // For example, rep('g', 6) is "gggggg".
    auto rep = [](char c, int n) { return std::string(n, c); };
    // Every table starts with the form letters d, s, s and ends with s, s, s. ColumnForm adds one
    // letter per column: for vellix, 3 + 15 + 4 + 34 + 3 = 59, which matches its count below.
    const std::string head = "dss", tail = "sss";
    const struct {
        const char* table;
        RecordColumns columns;
        std::string forms;
    } cases[] = {
        {"vellix", TableColumns(LfRecord),
         head + rep('g', 15) + "dddd" + rep('g', 34) + tail},
        {"quenor_oil", TableColumns(QjOilRecord), head + "d" + rep('g', 6) + "ddd" + tail},
        {"quenor_turbidity", TableColumns(TurbidityRecord),
         head + "dd" + rep('g', 6) + "dd" + "ggg" + "d" + "gg" + "dd" + tail},
        {"quenor_crude_oil", TableColumns(RohoelRecord),
         head + "dd" + rep('g', 6) + "dddd" + tail},
        {"quenor_plus_oil", TableColumns(QjOil2Record, Oil2Table::PlusOil),
         head + rep('d', 9) + rep('g', 6) + "gdg" + rep('d', 9) + tail},
        {"quenor_plus_turbidity", TableColumns(Turbidity2Record, Oil2Table::PlusTurbidity),
         head + rep('d', 5) + rep('g', 6) + "gd" + "ggg" + rep('d', 9) + tail},
        {"ostrel_ph", TableColumns(PhRecord), head + rep('g', 14) + tail},
        {"ostrel_o2", TableColumns(O2Record), head + "d" + rep('g', 14) + tail},
        {"ostrel_ise", TableColumns(IseRecord), head + rep('g', 14) + tail},
        {"ostrel_redox", TableColumns(RedoxRecord), head + rep('g', 14) + tail},
        {"ostrel_mb2can", TableColumns(MbcanRecord), head + "dd" + tail},
        {"ostrel_strom", TableColumns(StromRecord), head + rep('g', 16) + tail},
        {"ostrel_stromaus", TableColumns(StromoutRecord), head + rep('g', 16) + tail},
        {"ostrel_relais", TableColumns(RelaisRecord), head + "gggg" + tail},
        {"ostrel_digi_in", TableColumns(PulsRecord),
         head + "ddd" + rep('g', 6) + "ddd" + rep('g', 6) + tail},
    };
    // Counted apart from the form strings, so a wrong column count shows up as its own failure as
    // well.
    const std::map<std::string, size_t> columnCounts = {
        {"vellix", 59}, {"quenor_oil", 16}, {"quenor_turbidity", 24},
        {"quenor_crude_oil", 18}, {"quenor_plus_oil", 33}, {"quenor_plus_turbidity", 31},
        {"ostrel_ph", 20}, {"ostrel_o2", 21}, {"ostrel_ise", 20}, {"ostrel_redox", 20},
        {"ostrel_mb2can", 8}, {"ostrel_strom", 22}, {"ostrel_stromaus", 22},
        {"ostrel_relais", 10}, {"ostrel_digi_in", 24}};

    for (const auto& t : cases) {
        SCOPED_TRACE(t.table);
        std::string forms;
        std::set<std::string> names;
        for (const RecordColumn& c : t.columns) {
            forms += ColumnForm(c);
            // insert's second member is false when the name was already in the set.
            EXPECT_TRUE(names.insert(c.name).second) << "duplicate column " << c.name;
        }
        EXPECT_EQ(t.columns.size(), columnCounts.at(t.table));
        EXPECT_EQ(forms, t.forms);
        const size_t n = t.columns.size();
        // At least six columns keep the first-three and last-three checks in range and apart from
        // each other.
        ASSERT_GE(n, 6u);
        EXPECT_STREQ(t.columns[0].name, "SerienNr");
        EXPECT_STREQ(t.columns[1].name, "Firmware");
        EXPECT_STREQ(t.columns[2].name, "FertDatum");
        EXPECT_STREQ(t.columns[n - 3].name, "TimeDat");
        EXPECT_STREQ(t.columns[n - 2].name, "Nachname");
        EXPECT_STREQ(t.columns[n - 1].name, "Notiz");
    }

    // Fields behind columns that are easy to swap: 1-based column number,
    // expected name, expected field.
    const struct {
        // Each row pins one column: its list, its 1-based position, its name and the field pointer
        // it must carry.
        RecordColumns columns;
        size_t number;
        const char* name;
        // A monostate marks a column with no field behind it, such as Test-Loop4H at position 56
        // of vellix.
        RecordField field;
    } fields[] = {
        {TableColumns(LfRecord), 8, "Bereich1-A4", &LfRecord.TemperatureReference},
        {TableColumns(LfRecord), 15, "Bereich2-A5", &LfRecord.CoefficientSets[0][5]},
        {TableColumns(LfRecord), 16, "Temp-A0", &LfRecord.TemperatureA0},
        {TableColumns(LfRecord), 21, "Sensor3", &LfRecord.SensorAssignment[2]},
        {TableColumns(LfRecord), 56, "Test-Loop4H", std::monostate{}},
        {TableColumns(QjOilRecord), 12, "Offset", &QjOilRecord.Offset},
        {TableColumns(TurbidityRecord), 17, "Offset", &TurbidityRecord.Offset},
        {TableColumns(TurbidityRecord), 21, "Gain-REF", &TurbidityRecord.GainRef},
        {TableColumns(RohoelRecord), 14, "Offset", &RohoelRecord.Offset},
        {TableColumns(QjOil2Record, Oil2Table::PlusOil), 11, "LED3-Strom",
         &QjOil2Record.LedCurrents[2]},
        {TableColumns(QjOil2Record, Oil2Table::PlusOil), 19, "FNU-Faktor",
         &QjOil2Record.FnuFactor},
        {TableColumns(QjOil2Record, Oil2Table::PlusOil), 24, "Gain", &QjOil2Record.Gain},
        {TableColumns(QjOil2Record, Oil2Table::PlusOil), 27, "W-Modus", &QjOil2Record.WiperMode},
        {TableColumns(Turbidity2Record, Oil2Table::PlusTurbidity), 19, "TSS-A1",
         &Turbidity2Record.TssA1},
        {TableColumns(Turbidity2Record, Oil2Table::PlusTurbidity), 23, "W-Intervall",
         &Turbidity2Record.WiperInterval},
        {TableColumns(O2Record), 4, "Einheit", &O2Record.Einheit},
        {TableColumns(O2Record), 11, "Temp-A0", &O2Record.TempCoefficients[0]},
        {TableColumns(RedoxRecord), 17, "Pre-A1", &RedoxRecord.PreCoefficients[1]},
        {TableColumns(MbcanRecord), 4, "Auswahl", &MbcanRecord.Auswahl},
        {TableColumns(StromoutRecord), 18, "Pre2-A0", &StromoutRecord.Pre2Coefficients[0]},
        {TableColumns(RelaisRecord), 6, "R2-A0", &RelaisRecord.R2Coefficients[0]},
        {TableColumns(PulsRecord), 5, "DebounceT1", &PulsRecord.DebounceTime[0]},
        {TableColumns(PulsRecord), 6, "Intervall_In1", &PulsRecord.Interval[0]},
        {TableColumns(PulsRecord), 14, "DebounceT2", &PulsRecord.DebounceTime[1]},
        {TableColumns(PulsRecord), 16, "A0_In2", &PulsRecord.In2Coefficients[0]},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        // Checked before indexing, since a number past the size would read outside the list.
        ASSERT_LE(f.number, f.columns.size());
        const RecordColumn& c = f.columns[f.number - 1];
        EXPECT_STREQ(c.name, f.name);
        // Variant equality needs both the same alternative and the same pointer, so a column
        // pointing at a neighbouring array element, such as LedCurrents[1] instead of [2], fails.
        EXPECT_TRUE(c.field == f.field);
    }
}

/*
 * Builds, for each entry of the record browser's table list, the ordered captions, database
 * columns and display forms of its rows, and turns one stored database row into the texts the
 * browser shows. RowsOf picks a row list per list entry from small builders that chain Rows::add
 * and Rows::floats. BrowserLayoutOf pairs that list with the production table whose browserItem
 * matches the entry and splits it between the two grids. StoredRowTextsOf then reads the header
 * columns, grid1, grid2 and the note in that fixed order, formatting each value by its ShownAs
 * form through the helpers in formats.h.
 */
#include "database/core/browser.h"

#include "database/core/formats.h"

#include <QVariant>

namespace {

using F = ShownAs;

// Collects rows in the order they are added; add and floats return the same object, so a table's
// rows read as one chain in display order.
struct Rows {
    std::vector<BrowserRow> rows;
    Rows &add(const QString &caption, const char *column, ShownAs form)
    {
        rows.push_back({caption, column, form});
        return *this;
    }
    // Captions "<prefix>A0".. over columns "<column prefix>A0".. (or the given columns).
    Rows &floats(const QString &prefix, const char *const *columns, int count)
    {
        // The caption suffix always counts A0 upward from k, whatever the column names are:
        // Digital In passes columns "A0_In1".. and gets captions "Digital In 1 A0"... The columns
        // array must hold at least count entries.
        for (int k = 0; k < count; ++k)
            add(prefix + QString("A%1").arg(k), columns[k], F::Float);
        return *this;
    }
};

// Shared by the tables whose coefficient columns are plainly named A0..A5; with an empty prefix
// their captions are just "A0".."A5".
const char *const A0toA5[6] = {"A0", "A1", "A2", "A3", "A4", "A5"};

struct Split {
    std::vector<BrowserRow> grid1;
    std::vector<BrowserRow> grid2;
};

// The first eleven rows fill StringGrid1 below its header, the rest StringGrid2.
Split SplitRows(std::vector<BrowserRow> rows)
{
    Split s;
    // Item 2 has 18 rows: rows 0..10 go to grid1 and the other 7, beginning with the
    // firmware-dependent correction row, go to grid2. A list of 11 rows or fewer leaves grid2
    // empty, e.g. item 1 with its 10 rows.
    const std::size_t first = std::min<std::size_t>(rows.size(), 11);
    s.grid1.assign(rows.begin(), rows.begin() + long(first));
    s.grid2.assign(rows.begin() + long(first), rows.end());
    return s;
}

// Shared by the pH, O2, ISE and Redox entries: six quantity coefficients, six temperature
// coefficients and two precalibration values make 14 rows, so grid1 gets the quantity rows and
// Temp A0..A4, and grid2 starts at Temp A5. Only O2 passes unit and adds a fifteenth row.
std::vector<BrowserRow> ModuleRows(const QString &quantity, const char *const (&columns)[6], bool unit)
{
    static const char *const temp[6] = {"Temp-A0", "Temp-A1", "Temp-A2", "Temp-A3", "Temp-A4", "Temp-A5"};
    static const char *const pre[2] = {"Pre-A0", "Pre-A1"};
    Rows r;
    r.floats(quantity + " ", columns, 6).floats("Temp ", temp, 6).floats("PreCal ", pre, 2);
    if (unit)
        r.add("Unit", "Einheit", F::Integer);
    return r.rows;
}

// Used by items 8 and 10 alike: two current outputs with six coefficients each, then two
// precalibration pairs, 16 rows in all.
std::vector<BrowserRow> CurrentRows()
{
    static const char *const i1[6] = {"I1-A0", "I1-A1", "I1-A2", "I1-A3", "I1-A4", "I1-A5"};
    static const char *const i2[6] = {"I2-A0", "I2-A1", "I2-A2", "I2-A3", "I2-A4", "I2-A5"};
    static const char *const pre1[2] = {"Pre1-A0", "Pre1-A1"};
    static const char *const pre2[2] = {"Pre2-A0", "Pre2-A1"};
    Rows r;
    r.floats("Current 1 ", i1, 6).floats("Current 2 ", i2, 6).floats("PreCal 1 ", pre1, 2).floats("PreCal 2 ", pre2, 2);
    return r.rows;
}

// Oil, turbidity and crude oil of the first generation begin alike.
Rows FirstGenerationRows()
{
    // Returned by value, so each caller appends its own tail without touching another table's
    // rows: item 1 adds only Termination, while items 2 and 9 add the averaging rows.
    Rows r;
    r.floats("", A0toA5, 6)
        .add("Gain", "Gain", F::PowerOfTwo)
        .add("LED Current", "LED-Strom", F::Integer)
        .add("Offset", "Offset", F::Integer);
    return r;
}

// Appends the five wiper rows to the caller's object and returns it, so items 13 and 14 end with
// these rows after their own.
Rows &WiperRows(Rows &r)
{
    return r.add("Termination", "Abschluss", F::Integer)
        .add("Wiper Modus", "W-Modus", F::Integer)
        .add("Abschaltwert", "W-StromAus", F::Integer)
        .add("Wiper delay L", "W-DelayL", F::Integer)
        .add("Wiper delay R", "W-DelayR", F::Integer);
}

// Row list of item 0 in the older layout: Range 1 and Range 2 over the coefficient names A0..A3,
// TC and TF, then temperature, TDS, sensor and termination rows, 19 rows in all.
std::vector<BrowserRow> OlderVellixRows()
{
    static const char *const range1[6] = {"Bereich1-A0", "Bereich1-A1", "Bereich1-A2",
                                          "Bereich1-A3", "Bereich1-A4", "Bereich1-A5"};
    static const char *const range2[6] = {"Bereich2-A0", "Bereich2-A1", "Bereich2-A2",
                                          "Bereich2-A3", "Bereich2-A4", "Bereich2-A5"};
    static const char *const names[6] = {"A0", "A1", "A2", "A3", "TC", "TF"};
    Rows r;
    for (int k = 0; k < 6; ++k)
        r.add(QString("Range 1 ") + names[k], range1[k], F::Float);
    // Two blanks after "Range 2" from A1 on, as the page has always shown them.
    for (int k = 0; k < 6; ++k)
        r.add(QString(k == 0 ? "Range 2 " : "Range 2  ") + names[k], range2[k], F::Float);
    r.add("Temp A0", "Temp-A0", F::Float)
        .add("Temp A1", "Temp-A1", F::Float)
        .add("TDS Factor", "TDS-Faktor", F::Float)
        .add("Sensor 1", "Sensor1", F::Integer)
        .add("Sensor 2", "Sensor2", F::Integer)
        .add("Sensor 3", "Sensor3", F::Integer)
        .add("Termination", "Abschluss", F::Integer);
    return r.rows;
}

// Newer layout of item 0. It reads the same Bereich2 and Temp columns as the older one, but shows
// them as counts, as a measuring range and as a mounting type. It then adds four MB coefficient
// sets and the test values, 45 rows in all.
std::vector<BrowserRow> NewerVellixRows()
{
    static const char *const range1[6] = {"Bereich1-A0", "Bereich1-A1", "Bereich1-A2",
                                          "Bereich1-A3", "Bereich1-A4", "Bereich1-A5"};
    static const char *const counts[6] = {"Bereich2-A0", "Bereich2-A1", "Bereich2-A2",
                                          "Bereich2-A3", "Bereich2-A4", "Bereich2-A5"};
    static const char *const names[6] = {"A0", "A1", "A2", "A3", "TC", "TF"};
    static const char *const countNames[6] = {"Counts MB1 1", "Counts MB1 2", "Counts MB1 3",
                                              "Counts MB2 1", "Counts MB2 2", "Counts MB2 3"};
    static const char *const sets[4][4] = {{"MB1-A0", "MB1-A1", "MB1-A2", "MB1-A3"},
                                           {"MB2-A0", "MB2-A1", "MB2-A2", "MB2-A3"},
                                           {"MB3-A0", "MB3-A1", "MB3-A2", "MB3-A3"},
                                           {"MB4-A0", "MB4-A1", "MB4-A2", "MB4-A3"}};
    static const char *const setNames[4] = {"Bereich 1T ", "Bereich 2T ", "Bereich 1R ", "Bereich 2R "};
    static const char *const tests[8] = {"Test-MB11R", "Test-MB11M", "Test-MB12R", "Test-MB12M",
                                         "Test-MB21R", "Test-MB21M", "Test-MB22R", "Test-MB22M"};
    Rows r;
    for (int k = 0; k < 6; ++k)
        r.add(names[k], range1[k], F::Float);
    for (int k = 0; k < 6; ++k)
        r.add(countNames[k], counts[k], F::Float);
    // Here Temp-A0 and Temp-A1 hold codes, not coefficients; the Range and Mounting forms turn an
    // exact 0 into the first text and any other value into the second.
    r.add("Messbereich", "Temp-A0", F::Range)
        .add("Typ", "Temp-A1", F::Mounting)
        .add("TDS Factor", "TDS-Faktor", F::Float)
        .add("Sensor 1", "Sensor1", F::Integer)
        .add("Sensor 2", "Sensor2", F::Integer)
        .add("Sensor 3", "Sensor3", F::Integer)
        .add("Termination", "Abschluss", F::Integer);
    // Each set name ends in a blank, so floats yields captions like "Bereich 1T A0" over MB1-A0.
    for (int s = 0; s < 4; ++s)
        r.floats(setNames[s], sets[s], 4);
    for (int t = 0; t < 8; ++t)
        r.add(QString("NT Bereich %1 %2").arg(t < 4 ? 1 : 2).arg(t % 2 == 0 ? "Ref" : "Mess"), tests[t], F::Float);
    r.add("Counts MB1 4", "Test-Loop4L", F::Float).add("Counts MB2 4", "Test-Loop4H", F::Float);
    return r.rows;
}

// Maps a table-list entry index to its rows; the case numbers follow the order of
// BrowserTableNames, and any other index gives an empty list. connectedFirmware matters only for
// item 2's correction caption, and newerVellix only for item 0.
std::vector<BrowserRow> RowsOf(int item, int connectedFirmware, bool newerVellix)
{
    switch (item) {
    case 0:
        return newerVellix ? NewerVellixRows() : OlderVellixRows();
    case 1:
        return FirstGenerationRows().add("Termination", "Abschluss", F::Integer).rows;
    case 2:
        // With firmware 300 or more, Temp-Corr is captioned as offset correction. As the twelfth
        // of 18 rows, it is the first row of grid2.
        return FirstGenerationRows()
            .add("AVG-Filter", "Average-On", F::Integer)
            .add("Filter Length", "Average-Len", F::Integer)
            .add(connectedFirmware >= 300 ? "Offset Correction" : "Temp Correction", "Temp-Corr", F::Float)
            .add("TSS A0", "TSS-A0", F::Float)
            .add("TSS A1", "TSS-A1", F::Float)
            .add("TCorr A1", "TC-A1", F::Float)
            .add("TCorr A2", "TC-A2", F::Float)
            .add("Termination", "Abschluss", F::Integer)
            .add("Gain Ref", "Gain-REF", F::GainRef)
            .rows;
    case 3: {
        static const char *const c[6] = {"pH-A0", "pH-A1", "pH-A2", "pH-A3", "pH-A4", "pH-A5"};
        return ModuleRows("pH", c, false);
    }
    case 4: {
        static const char *const c[6] = {"O2-A0", "O2-A1", "O2-A2", "O2-A3", "O2-A4", "O2-A5"};
        return ModuleRows("O2", c, true);
    }
    case 5: {
        static const char *const c[6] = {"ISE-A0", "ISE-A1", "ISE-A2", "ISE-A3", "ISE-A4", "ISE-A5"};
        return ModuleRows("ISE", c, false);
    }
    case 6: {
        static const char *const c[6] = {"Redox-A0", "Redox-A1", "Redox-A2", "Redox-A3", "Redox-A4", "Redox-A5"};
        return ModuleRows("Redox", c, false);
    }
    case 7:
        // Modbus/CAN stores only a selection code and a unit code; when the unit row is shown, it
        // reads the selection column again (see SelectionUnit).
        return Rows().add("Selection", "Auswahl", F::Selection).add("Unit", "Einheit", F::SelectionUnit).rows;
    case 8:
    case 10:
        return CurrentRows();
    case 9:
        return FirstGenerationRows()
            .add("AVG-Filter", "Average-On", F::Integer)
            .add("Filter Length", "Average-Len", F::Integer)
            .add("Termination", "Abschluss", F::Integer)
            .rows;
    case 11: {
        static const char *const r1[2] = {"R1-A0", "R1-A1"};
        static const char *const r2[2] = {"R2-A0", "R2-A1"};
        return Rows().floats("Relay 1 ", r1, 2).floats("Relay 2 ", r2, 2).rows;
    }
    case 12: {
        static const char *const in[2][6] = {{"A0_In1", "A1_In1", "A2_In1", "A3_In1", "A4_In1", "A5_In1"},
                                             {"A0_In2", "A1_In2", "A2_In2", "A3_In2", "A4_In2", "A5_In2"}};
        static const char *const other[2][3] = {{"Typ_In1", "DebounceT1", "Intervall_In1"},
                                                {"Typ_In2", "DebounceT2", "Intervall_In2"}};
        Rows r;
        // Each input gets type, debounce and interval first, then its six coefficients captioned
        // "Digital In 1 A0" and so on. That makes 18 rows, so input 2's block starts in grid1 and
        // ends in grid2.
        for (int k = 0; k < 2; ++k) {
            const QString prefix = QString("Digital In %1 ").arg(k + 1);
            r.add(prefix + "Typ", other[k][0], F::Integer)
                .add(prefix + "Deb. t", other[k][1], F::Integer)
                .add(prefix + "Interval", other[k][2], F::Integer)
                .floats(prefix, in[k], 6);
        }
        return r.rows;
    }
    case 13: {
        Rows r;
        r.floats("", A0toA5, 6)
            .add("Gain", "Gain", F::Integer)
            .add("LED Current", "LED1-Strom", F::Integer)
            .add("Offset", "Offset", F::Integer)
            .add("Konfiguration", "Konfiguration", F::Integer)
            .add("Algorithmus", "Algorithmus", F::Integer)
            .add("Temp Correction", "Temp-Corr", F::Float)
            .add("TSS A0", "TSS-A0", F::Float)
            .add("TSS A1", "TSS-A1", F::Float);
        return WiperRows(r).rows;
    }
    case 14: {
        Rows r;
        r.floats("", A0toA5, 6)
            .add("Gain", "Gain", F::Integer)
            .add("LED selection", "LED-Auswahl", F::Integer)
            .add("LED 1 current", "LED1-Strom", F::Integer)
            .add("LED 2 current", "LED2-Strom", F::Integer)
            .add("LED 3 current", "LED3-Strom", F::Integer)
            .add("Offset", "Offset", F::Integer)
            .add("Konfiguration", "Konfiguration", F::Integer)
            .add("Algorithmus", "Algorithmus", F::Integer)
            .add("Temp Correction", "Temp-Corr", F::Float);
        return WiperRows(r).rows;
    }
    default:
        return {};
    }
}

} // namespace

// One static list returned by reference; its five captions match the five header texts
// StoredRowTextsOf collects, in the same order.
const QStringList &BrowserHeaderCaptions()
{
    static const QStringList captions = {"Serial No", "Entry date", "Name", "Production date", "Firmware"};
    return captions;
}

// The index in this list is the item passed to BrowserLayoutOf and RowsOf, so reordering entries
// means changing the switch cases and the tables' browserItem values along with it.
QStringList BrowserTableNames()
{
    return {"Conductivity",       "Quenor Oil in water", "Quenor Turbidity",      "Ostrel pH",
            "Ostrel O2",          "Ostrel ISE",          "Ostrel Redox",          "Ostrel Modbus/CAN",
            "Ostrel 2x Current",  "Quenor Crude oil",    "Ostrel Current Out",    "Ostrel Relay",
            "Ostrel Digital In",  "Quenor Plus Turbidity", "Quenor Plus Oil in water"};
}

std::optional<BrowserLayout> BrowserLayoutOf(int item, int connectedFirmware, bool newerVellix)
{
    BrowserLayout layout;
    // An item with no matching production table gives no layout, so row lists are only built for
    // items the registry knows.
    for (const ProductionTable &t : ProductionTables())
        if (t.browserItem == item)
            layout.table = &t;
    if (!layout.table)
        return std::nullopt;
    Split s = SplitRows(RowsOf(item, connectedFirmware, newerVellix));
    layout.grid1 = std::move(s.grid1);
    layout.grid2 = std::move(s.grid2);
    return layout;
}

std::optional<bool> VellixRowIsNewer(const QString &firmwareText)
{
    // QChar::isDigit also accepts digits of other scripts; the comparison with '9' leaves only
    // ASCII 0..9. For example, "312" gives true, "2.5" gives false, and "" or "v3" give nothing.
    if (firmwareText.isEmpty() || !firmwareText[0].isDigit() || firmwareText[0].unicode() > '9')
        return std::nullopt;
    return firmwareText[0].unicode() >= '3';
}

StoredRowTexts StoredRowTextsOf(const BrowserLayout &layout, const QSqlRecord &row, int connectedFirmware,
                                const QLocale &locale)
{
    StoredRowTexts texts;
    // Floats use a copy of the locale without group separators; the entry date below uses the
    // given locale as it is.
    const QLocale shown = DisplayLocale(locale);
    // Looks a column up by name. A missing column is recorded in missingColumn and makes every
    // caller stop filling, so the texts hold everything up to that column.
    auto value = [&](const char *column, QVariant &v) {
        const int index = row.indexOf(column);
        if (index < 0) {
            texts.missingColumn = column;
            return false;
        }
        v = row.value(index);
        return true;
    };
    auto text = [&](const BrowserRow &r) -> std::optional<QString> {
        QVariant v;
        if (!value(r.column, v))
            return std::nullopt;
        switch (r.form) {
        case F::Float: return GeneralFloatText(v.toDouble(), shown);
        case F::Integer: return QString::number(v.toLongLong());
        case F::PowerOfTwo: return PowerOfTwoText(v.toLongLong());
        // Below firmware 300, the Gain Ref row is shown empty rather than as a gain.
        case F::GainRef: return connectedFirmware >= 300 ? PowerOfTwoText(v.toLongLong()) : QString();
        case F::Selection: return CodeName(MbcanSelectionNames(), v.toLongLong());
        // The unit only has meaning for selection code 4, the "Optical O2" entry of
        // MbcanSelectionNames; for any other selection the row is empty. A missing Auswahl column
        // stops the filling here as well.
        case F::SelectionUnit: {
            QVariant selection;
            if (!value("Auswahl", selection))
                return std::nullopt;
            if (selection.toLongLong() != 4)
                return QString();
            return v.toLongLong() == 1 ? "mg/l" : "%";
        }
        case F::Range: return v.toDouble() == 0 ? QString::fromUtf8("40-3000µS") : "0-120mS";
        case F::Mounting: return v.toDouble() == 0 ? "Tauch" : "Rohr";
        }
        // Reached only if form holds a value outside the enumerators.
        return QString();
    };

    QVariant v;
    // The header order is serial, entry date, name, production date and firmware, matching
    // BrowserHeaderCaptions. A missing column returns with the header only partly filled and both
    // grids empty.
    if (!value("SerienNr", v))
        return texts;
    texts.header << QString::number(v.toLongLong());
    if (!value("TimeDat", v))
        return texts;
    texts.header << LocaleDateTimeText(v.toDateTime(), locale);
    for (const char *column : {"Nachname", "FertDatum", "Firmware"}) {
        if (!value(column, v))
            return texts;
        texts.header << v.toString();
    }
    // grid1 is filled completely before grid2, so a column missing in grid2 leaves grid1 complete.
    // The note is read only when every grid row has succeeded.
    for (auto [rows, out] : {std::pair{&layout.grid1, &texts.grid1}, std::pair{&layout.grid2, &texts.grid2}}) {
        for (const BrowserRow &r : *rows) {
            const std::optional<QString> t = text(r);
            if (!t)
                return texts;
            *out << *t;
        }
    }
    if (!value("Notiz", v))
        return texts;
    texts.note = v.toString();
    return texts;
}

/*
 * Defines the global production records and builds, for each record type, the ordered list of
 * table columns a row is written from. Every TableColumns overload starts from Head, appends value
 * columns with Add and AddArray, and ends with Tail. Columns hold pointers into the record passed
 * in, not copies, so the record must outlive the list, and a later change to the record shows in
 * its columns. ColumnForm reads the pointer's type to choose how a value is printed.
 */
#include "database/core/records.h"

vellix LfRecord;
quenor_oil QjOilRecord;
quenor_turbidity TurbidityRecord;
quenor_crude_oil RohoelRecord;
quenor_oil2 QjOil2Record;
quenor_oil2 Turbidity2Record;
ostrel_ph PhRecord;
ostrel_o2 O2Record;
ostrel_ise IseRecord;
ostrel_redox RedoxRecord;
ostrel_mb2can MbcanRecord;
ostrel_strom StromRecord;
ostrel_stromaus StromoutRecord;
ostrel_relais RelaisRecord;
ostrel_digi_in PulsRecord;
// Stays six zeros until RefreshLfActiveSet copies a set into it.
float LfActiveSet[6] = {};

// Assigning {} gives every field its default member initialiser: zero numbers and arrays, empty
// texts. RelaisRecord and LfActiveSet are not touched, so they keep what they held before the
// call.
void ResetProductionRecords()
{
    PhRecord = {};
    O2Record = {};
    IseRecord = {};
    RedoxRecord = {};
    MbcanRecord = {};
    QjOilRecord = {};
    QjOil2Record = {};
    TurbidityRecord = {};
    Turbidity2Record = {};
    LfRecord = {};
    StromRecord = {};
    RohoelRecord = {};
    StromoutRecord = {};
    PulsRecord = {};
}

// Both integer widths give 'd', floats 'g' and texts 's'. A field-less column also gets 'g'
// because it is written as the number 0.
char ColumnForm(const RecordColumn& column)
{
    // The visitor needs one overload per RecordField alternative; a type added to the variant
    // without one here makes std::visit fail to compile.
    struct {
        char operator()(std::monostate) const { return 'g'; }
        char operator()(const uint16_t*) const { return 'd'; }
        char operator()(const int32_t*) const { return 'd'; }
        char operator()(const float*) const { return 'g'; }
        char operator()(const QString*) const { return 's'; }
    } form;
    return std::visit(form, column.field);
}

namespace {

const char* const A0toA5[6] = {"A0", "A1", "A2", "A3", "A4", "A5"};
const char* const TempA0toA5[6] = {"Temp-A0", "Temp-A1", "Temp-A2",
                                   "Temp-A3", "Temp-A4", "Temp-A5"};

// The column stores the member's address, so the field must be a member of a record that lives on.
// Only types with a matching RecordField pointer (uint16_t, int32_t, float, QString) compile.
template <typename T>
void Add(RecordColumns& c, const char* name, const T& field)
{
    c.push_back({name, &field});
}

// N is deduced from both arrays, so a name list and a field array of different lengths fail to
// compile; columns come out in index order.
template <typename T, std::size_t N>
void AddArray(RecordColumns& c, const char* const (&names)[N], const T (&fields)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        c.push_back({names[i], &fields[i]});
}

template <typename R>
RecordColumns Head(const R& r)
{
    RecordColumns c;
    Add(c, "SerienNr", r.SerienNr);
    Add(c, "Firmware", r.Firmware);
    Add(c, "FertDatum", r.FertDatum);
    return c;
}

template <typename R>
void Tail(RecordColumns& c, const R& r)
{
    Add(c, "TimeDat", r.TimeDat);
    Add(c, "Nachname", r.Nachname);
    Add(c, "Notiz", r.Notiz);
}

// pH, ion-selective, redox and oxygen modules: quantity polynomial,
// temperature polynomial, pre-calibration pair.
template <typename R>
void AddModulePolynomials(RecordColumns& c, const R& r, const char* const (&names)[6])
{
    // Adds 14 columns: the six quantity coefficients, Temp-A0..Temp-A5, then Pre-A0 and Pre-A1.
    AddArray(c, names, r.Coefficients);
    AddArray(c, TempA0toA5, r.TempCoefficients);
    static const char* const pre[2] = {"Pre-A0", "Pre-A1"};
    AddArray(c, pre, r.PreCoefficients);
}

} // namespace

// Gives 22 field columns, then 34 field-less ones, 59 in all. Counting: head 3, Bereich1 6 (9),
// Bereich2 6 (15), Temp-A0/A1 (17), TDS-Faktor (18), Sensor1..3 (21), Abschluss (22).
// MB1-A0..MB4-TF and the ten tests fill 23..56, and the tail fills 57..59. RangeMountingType,
// ChlorideFactor and LfCalibrationCounts get no column.
RecordColumns TableColumns(const vellix& r)
{
    static const char* const range1[6] = {"Bereich1-A0", "Bereich1-A1", "Bereich1-A2",
                                          "Bereich1-A3", "Bereich1-A4", "Bereich1-A5"};
    static const char* const range2[6] = {"Bereich2-A0", "Bereich2-A1", "Bereich2-A2",
                                          "Bereich2-A3", "Bereich2-A4", "Bereich2-A5"};
    static const char* const sensors[3] = {"Sensor1", "Sensor2", "Sensor3"};
    static const char* const sets[24] = {
        "MB1-A0", "MB1-A1", "MB1-A2", "MB1-A3", "MB1-TC", "MB1-TF",
        "MB2-A0", "MB2-A1", "MB2-A2", "MB2-A3", "MB2-TC", "MB2-TF",
        "MB3-A0", "MB3-A1", "MB3-A2", "MB3-A3", "MB3-TC", "MB3-TF",
        "MB4-A0", "MB4-A1", "MB4-A2", "MB4-A3", "MB4-TC", "MB4-TF"};
    static const char* const tests[10] = {
        "Test-MB11R", "Test-MB11M", "Test-MB12R", "Test-MB12M", "Test-MB21R",
        "Test-MB21M", "Test-MB22R", "Test-MB22M", "Test-Loop4L", "Test-Loop4H"};

    RecordColumns c = Head(r);
    // Bereich1-A0..A3 take the four range-1 coefficients. A4 and A5 take the temperature reference
    // and factor, which are separate record fields.
    for (int i = 0; i < 4; ++i)
        Add(c, range1[i], r.Range1Coefficients[i]);
    Add(c, range1[4], r.TemperatureReference);
    Add(c, range1[5], r.TemperatureFactor);
    AddArray(c, range2, r.CoefficientSets[0]);
    Add(c, "Temp-A0", r.TemperatureA0);
    Add(c, "Temp-A1", r.TemperatureA1);
    Add(c, "TDS-Faktor", r.TdsFactor);
    AddArray(c, sensors, r.SensorAssignment);
    Add(c, "Abschluss", r.Termination);
    for (const char* name : sets)
        c.push_back({name, std::monostate{}});
    for (const char* name : tests)
        c.push_back({name, std::monostate{}});
    Tail(c, r);
    return c;
}

// Has 16 columns. Grid gets none.
RecordColumns TableColumns(const quenor_oil& r)
{
    RecordColumns c = Head(r);
    Add(c, "Gain", r.Gain);
    AddArray(c, A0toA5, r.Coefficients);
    Add(c, "LED-Strom", r.LedCurrent);
    Add(c, "Offset", r.Offset);
    Add(c, "Abschluss", r.Termination);
    Tail(c, r);
    return c;
}

// The order follows the table, not the struct. Here LED-Strom comes before A0..A5, while in the
// oil list it comes after them. The insert names no columns, so a swapped call writes a value into
// the wrong column.
RecordColumns TableColumns(const quenor_turbidity& r)
{
    RecordColumns c = Head(r);
    Add(c, "Gain", r.Gain);
    Add(c, "LED-Strom", r.LedCurrent);
    AddArray(c, A0toA5, r.Coefficients);
    Add(c, "Average-On", r.AverageFilter);
    Add(c, "Average-Len", r.FilterLength);
    Add(c, "Temp-Corr", r.TempCorrection);
    Add(c, "TSS-A0", r.TssA0);
    Add(c, "TSS-A1", r.TssA1);
    Add(c, "Offset", r.Offset);
    Add(c, "TC-A1", r.TempCorrectionA1);
    Add(c, "TC-A2", r.TempCorrectionA2);
    Add(c, "Abschluss", r.Termination);
    Add(c, "Gain-REF", r.GainRef);
    Tail(c, r);
    return c;
}

RecordColumns TableColumns(const quenor_crude_oil& r)
{
    RecordColumns c = Head(r);
    Add(c, "Gain", r.Gain);
    Add(c, "LED-Strom", r.LedCurrent);
    AddArray(c, A0toA5, r.Coefficients);
    Add(c, "Average-On", r.AverageFilter);
    Add(c, "Average-Len", r.FilterLength);
    Add(c, "Offset", r.Offset);
    Add(c, "Abschluss", r.Termination);
    Tail(c, r);
    return c;
}

// The two lists differ only in that plus oil adds LED2/LED3 current and maximum after LED1-Max,
// and plus turbidity adds TSS-A0/A1 after Temp-Corr. A0..A5 are listed for both. There are 29
// common columns, so PlusOil gives 33 and PlusTurbidity 31.
RecordColumns TableColumns(const quenor_oil2& r, Oil2Table table)
{
    const bool oil = table == Oil2Table::PlusOil;
    RecordColumns c = Head(r);
    Add(c, "Konfiguration", r.ConfigurationType);
    Add(c, "Algorithmus", r.Algorithm);
    Add(c, "LED-Auswahl", r.LedSelection);
    Add(c, "LED1-Strom", r.LedCurrents[0]);
    Add(c, "LED1-Max", r.MaxLedCurrents[0]);
    if (oil) {
        Add(c, "LED2-Strom", r.LedCurrents[1]);
        Add(c, "LED2-Max", r.MaxLedCurrents[1]);
        Add(c, "LED3-Strom", r.LedCurrents[2]);
        Add(c, "LED3-Max", r.MaxLedCurrents[2]);
    }
    AddArray(c, A0toA5, r.Coefficients);
    Add(c, "FNU-Faktor", r.FnuFactor);
    Add(c, "Average", r.Average);
    Add(c, "Temp-Corr", r.TemperatureCorrection);
    if (!oil) {
        Add(c, "TSS-A0", r.TssA0);
        Add(c, "TSS-A1", r.TssA1);
    }
    Add(c, "Offset", r.Offset);
    Add(c, "Abschluss", r.Termination);
    Add(c, "Gain", r.Gain);
    Add(c, "W-Intervall", r.WiperInterval);
    Add(c, "W-Anzahl", r.WipingOperations);
    Add(c, "W-Modus", r.WiperMode);
    Add(c, "W-StromAus", r.WiperSwitchOff);
    Add(c, "W-DelayL", r.HallDelayLeft);
    Add(c, "W-DelayR", r.HallDelayRight);
    Tail(c, r);
    return c;
}

RecordColumns TableColumns(const ostrel_ph& r)
{
    static const char* const names[6] = {"pH-A0", "pH-A1", "pH-A2", "pH-A3", "pH-A4", "pH-A5"};
    RecordColumns c = Head(r);
    AddModulePolynomials(c, r, names);
    Tail(c, r);
    return c;
}

RecordColumns TableColumns(const ostrel_ise& r)
{
    static const char* const names[6] = {"ISE-A0", "ISE-A1", "ISE-A2", "ISE-A3", "ISE-A4", "ISE-A5"};
    RecordColumns c = Head(r);
    AddModulePolynomials(c, r, names);
    Tail(c, r);
    return c;
}

RecordColumns TableColumns(const ostrel_redox& r)
{
    static const char* const names[6] = {"Redox-A0", "Redox-A1", "Redox-A2",
                                         "Redox-A3", "Redox-A4", "Redox-A5"};
    RecordColumns c = Head(r);
    AddModulePolynomials(c, r, names);
    Tail(c, r);
    return c;
}

// Einheit sits between head and polynomials, giving 21 columns against 20 for pH, ISE and redox.
RecordColumns TableColumns(const ostrel_o2& r)
{
    static const char* const names[6] = {"O2-A0", "O2-A1", "O2-A2", "O2-A3", "O2-A4", "O2-A5"};
    RecordColumns c = Head(r);
    Add(c, "Einheit", r.Einheit);
    AddModulePolynomials(c, r, names);
    Tail(c, r);
    return c;
}

RecordColumns TableColumns(const ostrel_mb2can& r)
{
    RecordColumns c = Head(r);
    Add(c, "Auswahl", r.Auswahl);
    Add(c, "Einheit", r.Einheit);
    Tail(c, r);
    return c;
}

// One list serves both current tables because ostrel_stromaus is the same type; it has 22 columns.
RecordColumns TableColumns(const ostrel_strom& r)
{
    static const char* const i1[6] = {"I1-A0", "I1-A1", "I1-A2", "I1-A3", "I1-A4", "I1-A5"};
    static const char* const i2[6] = {"I2-A0", "I2-A1", "I2-A2", "I2-A3", "I2-A4", "I2-A5"};
    static const char* const pre1[2] = {"Pre1-A0", "Pre1-A1"};
    static const char* const pre2[2] = {"Pre2-A0", "Pre2-A1"};
    RecordColumns c = Head(r);
    AddArray(c, i1, r.I1Coefficients);
    AddArray(c, i2, r.I2Coefficients);
    AddArray(c, pre1, r.Pre1Coefficients);
    AddArray(c, pre2, r.Pre2Coefficients);
    Tail(c, r);
    return c;
}

RecordColumns TableColumns(const ostrel_relais& r)
{
    static const char* const r1[2] = {"R1-A0", "R1-A1"};
    static const char* const r2[2] = {"R2-A0", "R2-A1"};
    RecordColumns c = Head(r);
    AddArray(c, r1, r.R1Coefficients);
    AddArray(c, r2, r.R2Coefficients);
    Tail(c, r);
    return c;
}

// Index 0 of each per-input array feeds input 1's block and index 1 feeds input 2's block. There
// are 24 columns; the intervals take the 'd' form through int32_t.
RecordColumns TableColumns(const ostrel_digi_in& r)
{
    static const char* const in1[6] = {"A0_In1", "A1_In1", "A2_In1", "A3_In1", "A4_In1", "A5_In1"};
    static const char* const in2[6] = {"A0_In2", "A1_In2", "A2_In2", "A3_In2", "A4_In2", "A5_In2"};
    RecordColumns c = Head(r);
    Add(c, "Typ_In1", r.DigitalInputType[0]);
    Add(c, "DebounceT1", r.DebounceTime[0]);
    Add(c, "Intervall_In1", r.Interval[0]);
    AddArray(c, in1, r.In1Coefficients);
    Add(c, "Typ_In2", r.DigitalInputType[1]);
    Add(c, "DebounceT2", r.DebounceTime[1]);
    Add(c, "Intervall_In2", r.Interval[1]);
    AddArray(c, in2, r.In2Coefficients);
    Tail(c, r);
    return c;
}

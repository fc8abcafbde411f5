/*
 * Builds the review page's rows for the connected device from the global production records, and
 * derives the conductivity sensor's coefficient groups. ReviewLayoutOf looks the device type up
 * with TableOfDevice, copies the table's rows3 and rows4 into a layout, and hands a ReviewRows
 * over that layout to the table's review callback. Each function in namespace review is such a
 * callback and reads one global record. Floats appear in exponent form in the given locale,
 * integers as plain numbers, and codes as names from the formats lists.
 */
#include "database/core/review.h"

#include "database/core/formats.h"
#include "database/core/tables.h"

// Only float rows use m_locale. u and i go through QString::number, which prints plain digits in
// any locale.
void ReviewRows::e(const QString &caption, float v) { add(caption, ExponentText(v, m_locale)); }
void ReviewRows::u(const QString &caption, uint16_t v) { add(caption, QString::number(v)); }
void ReviewRows::i(const QString &caption, int32_t v) { add(caption, QString::number(v)); }
void ReviewRows::n(const QString &caption, const QStringList &names, qlonglong code)
{
    add(caption, CodeName(names, code));
}

namespace {

const char *const A0toA5[6] = {"A0", "A1", "A2", "A3", "A4", "A5"};
const char *const A0A1[2] = {"A0", "A1"};

// Adds fourteen rows per module: six quantity coefficients, six temperature ones and the
// pre-calibration pair. Each prefix ends in a space ahead of the coefficient name.
template <typename R>
void ModuleRows(ReviewRows &r, const R &record, const QString &quantity)
{
    r.e(quantity + " ", A0toA5, record.Coefficients);
    r.e("Temp ", A0toA5, record.TempCoefficients);
    r.e("PreCal ", A0A1, record.PreCoefficients);
}

template <typename R>
void CurrentRows(ReviewRows &r, const R &record)
{
    r.e("Current 1 ", A0toA5, record.I1Coefficients);
    r.e("Current 2 ", A0toA5, record.I2Coefficients);
    r.e("PreCal 1 ", A0A1, record.Pre1Coefficients);
    r.e("PreCal 2 ", A0A1, record.Pre2Coefficients);
}

// Shared by the oil, turbidity and crude-oil reviews. The gain is shown by name through GainNames,
// so an index outside the list shows as the index.
template <typename R>
void FirstGenerationHead(ReviewRows &r, const R &record)
{
    r.e("", A0toA5, record.Coefficients);
    r.n("Gain", GainNames(), record.Gain);
    r.u("LED Current", record.LedCurrent);
    r.u("Offset", record.Offset);
}

void WiperRows(ReviewRows &r, const quenor_oil2 &record)
{
    r.u("Termination", record.Termination);
    r.u("Wiper Modus", record.WiperMode);
    r.u("Abschaltwert", record.WiperSwitchOff);
    r.u("Wiper delay L", record.HallDelayLeft);
    r.u("Wiper delay R", record.HallDelayRight);
}

// The firmware branches show different rows. Firmware 300 and above shows the active set, six
// calibration counts and the range and mounting texts. Below 300 it shows two coefficient groups
// and the temperature pair. TDS factor, the three sensor assignments and termination follow in
// both.
void ConductivityRows(ReviewRows &r, int firmwareVersion)
{
    const vellix &lf = LfRecord;
    if (firmwareVersion >= 300) {
        const char *const active[6] = {"A0", "A1", "A2", "A3", "TC", "TF"};
        r.e("", active, LfActiveSet);
        // Counts 3 and 7, the check points R3 and R7, are not shown.
        const uint16_t *counts = lf.LfCalibrationCounts;
        r.u("Counts MB1 1", counts[0]);
        r.u("Counts MB1 2", counts[1]);
        r.u("Counts MB1 3", counts[2]);
        r.u("Counts MB2 1", counts[4]);
        r.u("Counts MB2 2", counts[5]);
        r.u("Counts MB2 3", counts[6]);
        // A RangeMountingType outside 0..3 leaves both texts empty. Even k is 40-3000 µS and odd k
        // is 0-120 mS; k below 2 is immersion (Tauch), otherwise flow-through (Rohr). The µ
        // literal goes through fromUtf8 because it is not plain ASCII.
        const int k = lf.RangeMountingType;
        const bool known = k >= 0 && k <= 3;
        r.add("Messbereich", !known ? QString() : (k == 0 || k == 2) ? QString::fromUtf8("40-3000µS") : "0-120mS");
        r.add("Typ", !known ? QString() : k < 2 ? "Tauch" : "Rohr");
    } else {
        // The groups the own certificate prints: range 1, then set 0.
        float values[12];
        // Below firmware 300 LfCertificateSets always returns two groups, so indexing 0 and 1 is
        // in range. values holds range 1 in 0..5 and set 0 in 6..11.
        const std::vector<std::array<float, 6>> groups = LfCertificateSets(lf, firmwareVersion);
        std::copy(groups[0].begin(), groups[0].end(), values);
        std::copy(groups[1].begin(), groups[1].end(), values + 6);
        const char *const names[6] = {"A0", "A1", "A2", "A3", "TC", "TF"};
        r.e("Range 1 ", names, values);
        r.e("Range 2 ", names, values + 6);
        r.e("Temp A0", lf.TemperatureA0);
        r.e("Temp A1", lf.TemperatureA1);
    }
    r.e("TDS Factor", lf.TdsFactor);
    for (int s = 0; s < 3; ++s)
        r.n(QString("Sensor %1").arg(s + 1), SensorQuantityNames(), lf.SensorAssignment[s]);
    r.u("Termination", lf.Termination);
}

} // namespace

// Below 300 it returns range 1 with the record's temperature reference and factor as TC and TF,
// then set 0 as stored. From 300 on it returns the mounting type's pair of sets, each taking the
// record's correction pair in place of its own TC and TF; for example, k = 3 gives sets 2 and 3.
// An unknown type gives an empty vector, which callers must check.
std::vector<std::array<float, 6>> LfCertificateSets(const vellix &record, int firmware)
{
    const auto withCorrection = [&](const float *set) {
        return std::array<float, 6>{set[0], set[1], set[2], set[3], record.TemperatureReference,
                                    record.TemperatureFactor};
    };
    if (firmware < 300) {
        const float *range2 = record.CoefficientSets[0];
        return {withCorrection(record.Range1Coefficients),
                {range2[0], range2[1], range2[2], range2[3], range2[4], range2[5]}};
    }
    const int k = record.RangeMountingType;
    if (k < 0 || k > 3)
        return {};
    // Sets 0 and 1 belong to immersion, 2 and 3 to flow-through; the
    // temperature correction is the sensor's one pair, as in the active set.
    const int first = k < 2 ? 0 : 2;
    return {withCorrection(record.CoefficientSets[first]), withCorrection(record.CoefficientSets[first + 1])};
}

// Type k picks CoefficientSets[k]. For example, k = 1 gives set 1's first four values, then
// TemperatureReference and TemperatureFactor. Outside 0..3 there is no set.
std::optional<std::array<float, 6>> LfActiveSetOf(const vellix &record)
{
    const int k = record.RangeMountingType;
    if (k < 0 || k > 3)
        return std::nullopt;
    const float *set = record.CoefficientSets[k];
    return std::array<float, 6>{set[0], set[1], set[2], set[3], record.TemperatureReference,
                                record.TemperatureFactor};
}

// On an unknown mounting type it returns false, and LfActiveSet keeps its previous contents.
bool RefreshLfActiveSet()
{
    const std::optional<std::array<float, 6>> set = LfActiveSetOf(LfRecord);
    if (!set)
        return false;
    std::copy(set->begin(), set->end(), LfActiveSet);
    return true;
}

ReviewLayout ReviewLayoutOf(int deviceType, int firmwareVersion, bool oxygenInMgL, const QLocale &locale)
{
    ReviewLayout layout;
    const ProductionTable *table = TableOfDevice(deviceType);
    // An unknown device type returns the layout before known is set and with no rows added.
    if (!table)
        return layout;
    layout.known = true;
    layout.rows3 = table->reviewRows3;
    layout.rows4 = table->reviewRows4;
    // ReviewRows is built over layout, so the callback's rows go into the layout returned.
    ReviewRows rows(layout, locale);
    table->review(rows, firmwareVersion, oxygenInMgL);
    return layout;
}

namespace review {

// Every callback takes the same three arguments, so a table can point at any of them; unused
// arguments are left unnamed.
void Conductivity(ReviewRows &r, int firmwareVersion, bool)
{
    ConductivityRows(r, firmwareVersion);
}

void Oil(ReviewRows &r, int, bool)
{
    const quenor_oil &q = QjOilRecord;
    FirstGenerationHead(r, q);
    r.u("Termination", q.Termination);
}

// Firmware 300 and above renames the TempCorrection row and shows the reference gain by name.
// Below 300 the Gain Ref row is still added, empty, so the row count does not depend on firmware.
void Turbidity(ReviewRows &r, int firmwareVersion, bool)
{
    const quenor_turbidity &t = TurbidityRecord;
    const bool newer = firmwareVersion >= 300;
    FirstGenerationHead(r, t);
    r.u("AVG-Filter", t.AverageFilter);
    r.u("Filter Length", t.FilterLength);
    r.e(newer ? "Offset Correction" : "Temp Correction", t.TempCorrection);
    r.e("TSS A0", t.TssA0);
    r.e("TSS A1", t.TssA1);
    r.e("TCorr A1", t.TempCorrectionA1);
    r.e("TCorr A2", t.TempCorrectionA2);
    r.u("Termination", t.Termination);
    r.add("Gain Ref", newer ? CodeName(GainNames(), t.GainRef) : QString());
}

void PlusTurbidity(ReviewRows &r, int, bool)
{
    const quenor_oil2 &t = Turbidity2Record;
    r.e("", A0toA5, t.Coefficients);
    // The gain shows as its raw number here, not as a gain name as in the first generation.
    r.u("Gain", t.Gain);
    r.u("LED Current", t.LedCurrents[0]);
    r.u("Offset", t.Offset);
    r.u("Konfiguration", t.ConfigurationType);
    r.u("Algorithmus", t.Algorithm);
    r.e("Temp Correction", t.TemperatureCorrection);
    r.e("TSS A0", t.TssA0);
    r.e("TSS A1", t.TssA1);
    WiperRows(r, t);
}

void PlusOil(ReviewRows &r, int, bool)
{
    const quenor_oil2 &q = QjOil2Record;
    r.e("", A0toA5, q.Coefficients);
    r.u("Gain", q.Gain);
    r.u("LED selection", q.LedSelection);
    r.u("LED 1 Current", q.LedCurrents[0]);
    r.u("LED 2 Current", q.LedCurrents[1]);
    r.u("LED 3 Current", q.LedCurrents[2]);
    r.u("Offset", q.Offset);
    r.u("Konfiguration", q.ConfigurationType);
    r.u("Algorithmus", q.Algorithm);
    r.e("Temp Correction", q.TemperatureCorrection);
    WiperRows(r, q);
}

void CrudeOil(ReviewRows &r, int, bool)
{
    const quenor_crude_oil &c = RohoelRecord;
    FirstGenerationHead(r, c);
    r.u("AVG-Filter", c.AverageFilter);
    r.u("Filter Length", c.FilterLength);
    r.u("Termination", c.Termination);
}

void Ph(ReviewRows &r, int, bool) { ModuleRows(r, PhRecord, "pH"); }
void Ise(ReviewRows &r, int, bool) { ModuleRows(r, IseRecord, "ISE"); }
void Redox(ReviewRows &r, int, bool) { ModuleRows(r, RedoxRecord, "Redox"); }

void Oxygen(ReviewRows &r, int, bool oxygenInMgL)
{
    // oxygenInMgL true gives "0" and false gives "1".
    ModuleRows(r, O2Record, "O2");
    // The page's current choice, not the record's field: the writer stores it.
    r.add("Unit", oxygenInMgL ? "0" : "1");
}

void Mb2Can(ReviewRows &r, int, bool)
{
    const ostrel_mb2can &m = MbcanRecord;
    r.n("Selection", MbcanSelectionNames(), m.Auswahl);
    // The Unit row appears only for selection 4; any Einheit other than 1 shows "%".
    if (m.Auswahl == 4)
        r.add("Unit", m.Einheit == 1 ? "mg/l" : "%");
}

void CurrentIn(ReviewRows &r, int, bool) { CurrentRows(r, StromRecord); }
void CurrentOut(ReviewRows &r, int, bool) { CurrentRows(r, StromoutRecord); }

void Relay(ReviewRows &r, int, bool)
{
    r.e("Relay 1 ", A0A1, RelaisRecord.R1Coefficients);
    r.e("Relay 2 ", A0A1, RelaisRecord.R2Coefficients);
}

// Shows input 1 and then input 2, each with type, debounce time, signed interval and six
// coefficients, under the prefix "Digital In 1 " or "Digital In 2 ".
void DigitalIn(ReviewRows &r, int, bool)
{
    const ostrel_digi_in &p = PulsRecord;
    for (int in = 0; in < 2; ++in) {
        const QString prefix = QString("Digital In %1 ").arg(in + 1);
        r.u(prefix + "Typ", p.DigitalInputType[in]);
        r.u(prefix + "Deb. t", p.DebounceTime[in]);
        r.i(prefix + "Interval", p.Interval[in]);
        r.e(prefix, A0toA5, in == 0 ? p.In1Coefficients : p.In2Coefficients);
    }
}

} // namespace review

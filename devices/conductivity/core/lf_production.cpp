/*
 * Holds the widget-free rules of the conductivity production runs. Waits pass through LfRunMs so
 * tests can scale them. Resistor helpers give the measuring order and the switch labels, and the
 * counts helpers read, show, bound-check and test raw counts. LfCheckPoint judges a fitted c0/c1
 * pair against a set's full scale, and LfCalibrationMemo turns that result into text.
 * LfProtocolFor gathers info-page texts and record coefficients into the test protocol data and
 * applies the OEM rules keyed on Modbus ID and baud rate.
 */
#include "devices/conductivity/core/lf_production.h"

#include "database/core/records.h"
#include "database/core/review.h"
#include "platform/core/number_text.h"

#include <cmath>

double LfRunTimeScale = 1.0;

int LfRunMs(int ms)
{
    // lround rounds halves away from zero; with scale 0.01, 250 ms becomes 2.5 and then 3.
    return int(std::lround(ms * LfRunTimeScale));
}

const std::array<int, 4> &LfRangeResistors(int range)
{
    // Entries are bit numbers, not resistor numbers. Any range other than 0 selects the second
    // order.
    static const std::array<int, 4> rangeOne{3, 1, 0, 2};
    static const std::array<int, 4> rangeTwo{7, 5, 4, 6};
    return range == 0 ? rangeOne : rangeTwo;
}

QString LfResistorLabel(int bit, const QString &displayName)
{
    const QString r = QString("R%1").arg(bit + 1);
    // The name is trimmed, so a blank-only name counts as absent; bit 1 with name "3.3 kOhm" gives
    // "R2 (3.3 kOhm)".
    return displayName.trimmed().isEmpty() ? r : r + " (" + displayName.trimmed() + ")";
}

QString LfCountsText(float counts)
{
    return FloatToStrF(counts, FloatFormat::Fixed, 7, 0);
}

long long LfCountsOf(const QString &text)
{
    // Text that is not an integer reads as 0, which passes LfCountsWithin only when the lower
    // limit is 0.
    return ParseInteger(text).value_or(0);
}

bool LfCountsStorable(float counts)
{
    // Finiteness is tested first because lround of NaN or infinity has no usable result. Rounding
    // decides the top: 65535.4 is storable, 65535.5 rounds to 65536 and is not.
    return std::isfinite(counts) && counts >= 0.0f && std::lround(counts) <= 65535;
}

bool LfCountsWithin(long long counts, uint16_t lower, uint16_t upper)
{
    return counts >= lower && counts <= upper;
}

double LfFullScale(int set)
{
    // Even sets are the µS ranges and odd sets the mS ranges; the unit choice in LfCalibrationMemo
    // uses the same parity.
    return set % 2 == 0 ? 3000.0 : 120.0;
}

LfCheck LfCheckPoint(double c0, double c1, float counts, float setpoint, int set, float maxTolerance)
{
    LfCheck c;
    c.measured = float(c1 * double(counts) + c0);
    // For example, set 0 with setpoint 1413 and measured 1440 gives 27/3000·100 = 0.9 percent.
    c.deviation = float(std::fabs(double(setpoint) - double(c.measured)) / LfFullScale(set) * 100.0);
    // A deviation exactly equal to the tolerance passes.
    c.pass = !(c.deviation > maxTolerance);
    return c;
}

QStringList LfCalibrationMemo(double c0, double c1, float setpoint, const LfCheck &check, int set,
                              const QString &decimalPoint)
{
    const QString unit = set % 2 == 0 ? QString::fromUtf8("µS") : QStringLiteral("mS");
    auto exponent = [&](double v) { return FloatToStrF(v, FloatFormat::Exponent, 7, 2, decimalPoint); };
    auto fixed = [&](double v, int precision) { return FloatToStrF(v, FloatFormat::Fixed, precision, 2, decimalPoint); };
    // The coefficients use exponent format (7, 2); setpoint and measured value use fixed format
    // with precision 5 and 2 decimals, and the deviation uses precision 4.
    return {"A0 = " + exponent(c0),
            "A1 = " + exponent(c1),
            "",
            "Testmessung:",
            "Soll: " + fixed(setpoint, 5) + unit,
            "Ist:  " + fixed(check.measured, 5) + unit,
            "",
            "Abweichung:",
            fixed(check.deviation, 4) + "%"};
}

QString LfCoefficientStatus(int set, int i)
{
    // Even indices are range 1 and odd indices range 2, matching LfFullScale; sets 0 and 1 are
    // submersible (Tauch) and sets 2 and 3 are pipe (Rohr).
    static const char *const sets[4] = {"Messbereich 1, Tauch", "Messbereich 2, Tauch", "Messbereich 1, Rohr",
                                        "Messbereich 2, Rohr"};
    return QString("Schreibe Koeffizienten A%1 - %2").arg(i).arg(sets[set]);
}

std::optional<LfTestLoopSetup> LfTestLoopSetupOf(int rangeMountingType)
{
    switch (rangeMountingType) {
    // Codes 0 and 2 share the µS unit key and resistor range 0; codes 1 and 3 share the mS key and
    // range 1.
    case 0: return LfTestLoopSetup{"IDS_278", "IDS_279", 0};
    case 1: return LfTestLoopSetup{"IDS_280", "IDS_281", 1};
    case 2: return LfTestLoopSetup{"IDS_282", "IDS_279", 0};
    case 3: return LfTestLoopSetup{"IDS_284", "IDS_281", 1};
    default: return std::nullopt;
    }
}

QString LfTestLoopText(float a0, float a1, float counts, const QString &decimalPoint)
{
    // The arithmetic runs in float, unlike LfCheckPoint's double, so the two can differ in the
    // last digit.
    const float value = a1 * counts + a0;
    return FloatToStrF(value, FloatFormat::Fixed, 4, 0, decimalPoint);
}

LfProtocolData LfProtocolFor(const LfInfoTexts &info, const vellix &record, int firmware,
                             const QString &decimalPoint)
{
    auto exponent = [&](float v) { return FloatToStrF(v, FloatFormat::Exponent, 7, 2, decimalPoint); };
    LfProtocolData d;
    d.baudRate = info.baudRate;
    d.modbusId = info.modbusId;
    d.firmware = info.firmware;
    d.serialNumber = info.serialNumber;
    // Only the value 1 counts as on.
    d.termination = record.Termination == 1;

    // The OEM column holds six values: the range-1 coefficients A0..A3, then the reference
    // temperature and the temperature factor.
    const float rangeOne[6] = {record.Range1Coefficients[0], record.Range1Coefficients[1],
                               record.Range1Coefficients[2], record.Range1Coefficients[3],
                               record.TemperatureReference, record.TemperatureFactor};
    for (float v : rangeOne)
        d.oemCoefficients << exponent(v);
    for (const std::array<float, 6> &set : LfCertificateSets(record, firmware)) {
        // From 300 on the sets are known only once this run's calibration wrote
        // them into the sensor; a set with no coefficient at all was never
        // filled and stays empty rather than printing zeros as the sensor's.
        const bool unknown = firmware >= 300 && set[0] == 0 && set[1] == 0 && set[2] == 0 && set[3] == 0;
        for (float v : set)
            d.ownCoefficients << (unknown ? QString() : exponent(v));
    }
    // Without any set, twelve empty cells keep the protocol layout filled.
    if (d.ownCoefficients.isEmpty())
        for (int i = 0; i < 12; ++i)
            d.ownCoefficients << QString();   // no set is known to be the sensor's

    // IDs are compared as text. The article and item numbers are set for IDs 15 and 16 whatever
    // the baud rate, but only 19200 baud makes the protocol OEM.
    if (info.modbusId == "15" || info.modbusId == "16") {
        d.oem = info.baudRate == "19200";
        const bool fifteen = info.modbusId == "15";
        d.oemArticleNumber = fifteen ? "583 7146-R-10-1-Q15" : "583 7146-R-10-1-Q16";
        d.oemItemNumber = fifteen ? "207394651" : "207394652";
        d.oemCableLength10 = true;
    }
    // Codes other than 0 and 1 leave the own article number empty.
    if (!d.oem) {
        if (record.RangeMountingType == 0)
            d.ownArticleNumber = "583 7146-R-xxx-1";
        else if (record.RangeMountingType == 1)
            d.ownArticleNumber = "583 7146-R-xxx-2";
    }
    return d;
}

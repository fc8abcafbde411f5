/*
 * Gives the three-step configuration reads of the turbidity and Rohoel sensors, cuts floats into
 * 16-bit register fields, and picks the status image. It also writes and parses the turbidity
 * settings-file lines, where each parsed line names at most one field.
 */
#include "devices/turbidity_oil/core/turbidity_values.h"

#include "platform/core/number_text.h"

#include <cmath>

std::optional<SensorConfigRead> TurbidityConfigReadOf(int step)
{
    switch (step) {
    case 1: return SensorConfigRead{TurbidityRegister::Termination, 1};
    // Only step 2 differs between the two reads: TempCorrectionA1 here and Coefficients for
    // Rohoel.
    case 2: return SensorConfigRead{TurbidityRegister::TempCorrectionA1, 16};
    case 3: return SensorConfigRead{TurbidityRegister::OffsetCorrection, 16};
    default: return std::nullopt;
    }
}

std::optional<SensorConfigRead> RohoelConfigReadOf(int step)
{
    switch (step) {
    case 1: return SensorConfigRead{TurbidityRegister::Termination, 1};
    case 2: return SensorConfigRead{TurbidityRegister::Coefficients, 12};
    case 3: return SensorConfigRead{TurbidityRegister::OffsetCorrection, 16};
    default: return std::nullopt;
    }
}

uint16_t TruncatedField(float value)
{
    if (!std::isfinite(value))
        return 0;
    const double t = std::trunc(double(value));
    if (t >= 9.2e18 || t <= -9.2e18)
        return 0;
    return uint16_t(uint64_t(int64_t(t)) & 0xFFFF);
}

// Only bit 2 (0x04) of the status word chooses image 1.
int TurbidityStatusImage(uint16_t status) { return (status & 0x04) ? 1 : 0; }

QStringList TurbiditySettingsLines(const TurbiditySettings &s)
{
    QStringList lines;
    lines << s.title;
    lines << "Serial Number: " + s.serialNumber;
    lines << "Slave ID: " + QString::number(s.slaveId);
    lines << (s.terminationOn ? "Termination: on" : "Termination: off");
    lines << QString("Date: %1.%2.%3").arg(s.year).arg(s.month).arg(s.day);
    for (int k = 0; k < 6; ++k)
        lines << QString("A%1: %2").arg(k).arg(s.coefficients[k]);
    // The "off" line as the sensors' files have always spelt it.
    lines << (s.averageOn ? "Average filter: on" : "Avarage filter: off");
    lines << "Filter length: " + s.filterLength;
    // The TSS lines are written only for sensors with TSS, after the filter lines.
    if (s.withTss) {
        lines << "TSS A0: " + s.tssA0;
        lines << "TSS A1: " + s.tssA1;
    }
    return lines;
}

namespace {

// The text after `key` when the line holds it; the value is trimmed.
std::optional<QString> valueAfter(const QString &line, const QString &key)
{
    // The key may appear anywhere in the line, not only at its start.
    const qsizetype at = line.indexOf(key);
    if (at < 0)
        return std::nullopt;
    return line.mid(at + key.size()).trimmed();
}

// An empty value returns a default line, which sets no field.
TurbiditySettingsLine fieldValue(TurbiditySettingsLine::Field field, const QString &value, int coefficient = -1)
{
    TurbiditySettingsLine out;
    if (value.isEmpty())
        return out;
    out.field = field;
    out.coefficient = coefficient;
    out.text = value;
    return out;
}

} // namespace

TurbiditySettingsLine ParseTurbiditySettingsLine(const QString &line, bool withTss)
{
    using F = TurbiditySettingsLine::Field;
    // The TSS keys are tried first because "TSS A0:" also contains "A0:". Without withTss, such a
    // line falls to the coefficient loop and sets A0 or A1.
    if (withTss) {
        if (const auto v = valueAfter(line, "TSS A0:"))
            return fieldValue(F::TssA0, *v);
        if (const auto v = valueAfter(line, "TSS A1:"))
            return fieldValue(F::TssA1, *v);
    }
    for (int k = 0; k < 6; ++k)
        if (const auto v = valueAfter(line, QString("A%1:").arg(k)))
            return fieldValue(F::Coefficient, *v, k);
    // Both spellings: the writer has always spelt the "off" line "Avarage".
    for (const char *key : {"Average filter:", "Avarage filter:"})
        if (const auto v = valueAfter(line, key)) {
            TurbiditySettingsLine out;
            // "on" and "off" set the filter, any other non-empty text gives NotShown, and an empty
            // value sets nothing.
            if (*v == "on" || *v == "off") {
                out.field = F::AverageFilter;
                out.averageOn = *v == "on";
            } else if (!v->isEmpty()) {
                out.field = F::NotShown;
            }
            return out;
        }
    // A line that matches no key returns the default, which sets nothing.
    if (const auto v = valueAfter(line, "Filter length:"))
        return fieldValue(F::FilterLength, *v);
    return {};
}

/*
 * Pure arithmetic behind the production-page handlers: offset step and clamping, potentiometer
 * command and status text. It also covers the oil-in-water sensor's configuration reads, gain list
 * and settings-file lines.
 */
#include "devices/turbidity_oil/core/sensor_values.h"

#include "platform/core/number_text.h"

#include <algorithm>
#include <cmath>

// Only the side being moved is clamped. For example, 4090 + 10 gives 4095, while 5000 - 10 stays
// 4990.
double TemporaryOffsetValue(double current, int step, int direction)
{
    const double x = current + direction * step;
    return direction > 0 ? std::min(x, OffsetLimit) : std::max(x, 0.0);
}

// A caption that is no integer, or that is not positive, such as "0", also gives 1.
int OffsetStepOf(const std::optional<QString> &checkedCaption)
{
    if (!checkedCaption)
        return 1;
    bool ok = false;
    const int step = checkedCaption->toInt(&ok);
    return ok && step > 0 ? step : 1;
}

uint16_t PotiCommand(int steps)
{
    // The magnitude is capped at 127. For example, +200 gives 0x80|127 = 255, and 0 gives 0.
    const uint16_t count = uint16_t(std::min(std::abs(steps), 127));
    return steps > 0 ? uint16_t(0x80 | count) : count;
}

QString PotiStatus(int steps)
{
    // Only positive steps get a "+" sign; -1 gives "Poti step: -1".
    return QString("Poti step: %1%2").arg(steps > 0 ? "+" : "").arg(steps);
}

std::optional<QjOilConfigRead> QjOilConfigReadOf(int step)
{
    switch (step) {
    case 1: return QjOilConfigRead{QjOilRegister::Termination, 1};
    case 2: return QjOilConfigRead{QjOilRegister::Gain, 1};
    case 3: return QjOilConfigRead{QjOilRegister::Coefficients, 12};
    default: return std::nullopt;
    }
}

// Example: firmware 220 gives 0x60 and 221 gives 6.
uint8_t QjOilGainFunction(int firmware) { return firmware <= 220 ? 0x60 : 6; }

QStringList QjOilGainItems() { return {"1", "2", "4", "8", "16", "32", "64", "128"}; }

// Example: 8 gives index 3, while 6 or 256 give nullopt.
std::optional<int> QjOilGainIndexOfFactor(long long factor)
{
    for (int i = 0; i < 8; ++i)
        if (factor == (1LL << i))
            return i;
    return std::nullopt;
}

QStringList QjOilSettingsLines(const QjOilSettings &s)
{
    QStringList lines;
    lines << "Quenor Oil in water";
    lines << "Serial Number: " + s.serialNumber;
    lines << "Slave ID: " + QString::number(s.slaveId);
    lines << "Gain: " + s.gain;
    lines << (s.terminationOn ? "Termination: on" : "Termination: off");
    lines << QString("Date: %1.%2.%3").arg(s.year).arg(s.month).arg(s.day);
    for (int k = 0; k < 6; ++k)
        lines << QString("A%1: %2").arg(k).arg(s.coefficients[k]);
    return lines;
}

// A line starting with a key "A<k>:" returns there, even with an empty value, which sets nothing.
// "Gain: 16" gives index 4. "Gain: 3" and "Gain: x" both set gainNotShown with no index.
QjOilSettingsLine ParseQjOilSettingsLine(const QString &line)
{
    QjOilSettingsLine out;
    for (int k = 0; k < 6; ++k) {
        const QString key = QString("A%1:").arg(k);
        if (!line.startsWith(key))
            continue;
        const QString value = line.mid(key.size()).trimmed();
        if (!value.isEmpty()) {
            out.coefficient = k;
            out.text = value;
        }
        return out;
    }
    if (line.startsWith("Gain:")) {
        const QString value = line.mid(5).trimmed();
        if (const std::optional<long long> factor = ParseInteger(value))
            out.gainIndex = QjOilGainIndexOfFactor(*factor);
        out.gainNotShown = !value.isEmpty() && !out.gainIndex;
    }
    return out;
}

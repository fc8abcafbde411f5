/*
 * Converts identification registers to display text and back: firmware numbers, packed production
 * dates and serial numbers shifted by a per-type offset.
 */
#include "app/core/identify.h"

QString FirmwareText(int v)
{
    auto digit = [](int d) { return QChar(char('0' + d)); };
    QString s;
    // Values 1000..9999 get a leading digit: 1050 writes '1' and leaves 50, then '0', '.', '5' and
    // '0' follow, giving 10.50.
    if (v > 999) {
        s += digit(v / 1000);
        v %= 1000;
    }
    s += digit(v / 100);
    s += '.';
    s += digit((v % 100) / 10);
    s += digit(v % 10);
    return s;
}

QString ProductionDateText(uint16_t dayMonth, uint16_t year)
{
    return QString("%1.%2.%3").arg(dayMonth >> 8).arg(dayMonth & 0xFF).arg(year);
}

long ShownSerialNumber(long offset, uint16_t serial)
{
    return offset + serial;
}

std::optional<uint16_t> SerialRegisterValue(long offset, long long shown)
{
    const long long value = shown - offset;
    // Zero is refused as well as anything above 65535, so an offset of 70000 accepts shown numbers
    // 70001..135535.
    if (value < 1 || value > 65535)
        return std::nullopt;
    return uint16_t(value);
}

uint16_t DayMonthRegister(int day, int month)
{
    return uint16_t((day & 0xFF) << 8 | (month & 0xFF));
}

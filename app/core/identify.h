// Texts of the identification block.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// 310 -> "3.10", 99 -> "0.99", 1050 -> "10.50".
QString FirmwareText(int version);
// day.month.year without leading zeros: 5.3.2021.
QString ProductionDateText(uint16_t dayMonth, uint16_t year);
// The serial number as shown: the register plus the type's offset (the
// turbidity sensors of both generations show 70000 more).
long ShownSerialNumber(long offset, uint16_t serial);
// The register value of a serial number as shown (the inverse of the above);
// none when it is no register value 1..65535.
std::optional<uint16_t> SerialRegisterValue(long offset, long long shown);
// Registers 5 (day x 256 + month) and 6 (year) of a date.
uint16_t DayMonthRegister(int day, int month);

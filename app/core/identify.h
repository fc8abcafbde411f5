// Texts of the identification block.
#pragma once

#include <QString>
#include <cstdint>

// 310 -> "3.10", 99 -> "0.99", 1050 -> "10.50".
QString FirmwareText(int version);
// day.month.year without leading zeros: 5.3.2021.
QString ProductionDateText(uint16_t dayMonth, uint16_t year);
// The serial number as shown: the turbidity sensors of both generations add 70000.
long ShownSerialNumber(int deviceType, uint16_t serial);

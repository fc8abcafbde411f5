// Arithmetic of the second-generation oil-in-water and turbidity sensors:
// their shared register layout, configuration reads, list items and the
// wiper's state bits. No widgets.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace PlusRegister {
constexpr uint16_t OperatingPoint = 16;       // float
constexpr uint16_t Coefficients = 20;         // A0..A5 at 20, 22, .., 30
constexpr uint16_t TemperatureCorrection = 32;
constexpr uint16_t TssA0 = 36;
constexpr uint16_t TssA1 = 38;
constexpr uint16_t ConfigurationType = 208;
constexpr uint16_t Gain = 209;
constexpr uint16_t LedCurrent = 210;          // LED 1; LED 2 and 3 at 212, 213
constexpr uint16_t Termination = 211;
constexpr uint16_t MaxLedCurrent = 214;       // LED 1; LED 2 and 3 at 215, 216
constexpr uint16_t WiperInterval = 217;
constexpr uint16_t WipingOperations = 218;
constexpr uint16_t WiperSwitchOff = 220;
constexpr uint16_t HallLeft = 221;
constexpr uint16_t HallRight = 222;
constexpr uint16_t MeasurementType = 240;
constexpr uint16_t LedType = 241;
constexpr uint16_t Offset = 242;
constexpr uint16_t FnuFactor = 243;
constexpr uint16_t Average = 244;
constexpr uint16_t TemporaryOffset = 248;
// Live block: 25 input registers from 0x0100; offsets within it.
constexpr uint16_t LiveBlock = 0x0100;
constexpr uint16_t LiveCount = 25;
constexpr int LiveStatus = 0;
constexpr int LiveValue1 = 1;     // 0x0101
constexpr int LiveValue2 = 4;     // 0x0104
constexpr int LiveValue3 = 7;     // 0x0107
constexpr int LiveValue4 = 10;    // 0x010A
constexpr int LiveTemperature = 13;   // 0x010D
constexpr int LiveRaw1 = 16;      // 0x0110
constexpr int LiveRaw2 = 18;      // 0x0112
constexpr int LiveRaw3 = 20;      // 0x0114
} // namespace PlusRegister

// The fitting page's level panel turns red above this raw value 3.
constexpr float PlusLevelAlarm = 3200.0f;

enum class PlusType { Oil, Turbidity };

// One step of the configuration read.
struct PlusConfigRead {
    uint16_t start = 0;
    uint16_t count = 0;
};
// Steps 1..9; nullopt outside them.
std::optional<PlusConfigRead> PlusConfigReadOf(PlusType type, int step);

// The wiper variant: configuration type 1 and above (oil), 2 and above (turbidity).
bool PlusWiperVariant(PlusType type, uint16_t configurationType);

// The configuration combo's index for a register value (-1: no item).
int PlusConfigurationIndex(PlusType type, uint16_t value);
QStringList PlusConfigurationItems(PlusType type);
QStringList PlusGainItems();
QStringList PlusLedTypeItems(PlusType type);
QStringList WiperIntervalItems();
QStringList WipingOperationItems();

// The wiper state indicators, bits 1..5 of the status word: "Raw value < 0",
// "Raw value > 2900", "Start from parking position", "Wiper jam", "Wiper running".
constexpr int WiperIndicatorCount = 5;
bool WiperIndicatorSet(uint16_t status, int indicator);

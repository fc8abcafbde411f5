// The conductivity sensor's registers, configuration read and settings-file
// lines, without widgets.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Holding registers the pages read and write.
namespace LfRegister {
constexpr uint16_t BaudRate = 4;
constexpr uint16_t TemperatureA0 = 16;
constexpr uint16_t Coefficients = 20;          // A0..A3 at 20, 22, 24, 26
constexpr uint16_t ReferenceTemperature = 28;
constexpr uint16_t TemperatureFactor = 30;
constexpr uint16_t CoefficientSets = 36;       // set k at 36 + 16k
constexpr uint16_t RangeMounting = 208;
constexpr uint16_t Termination = 209;
constexpr uint16_t TdsFactor = 211;
constexpr uint16_t ChlorideFactor = 212;
constexpr uint16_t SensorAssignment = 224;     // 224..226
// Input registers of the live block and of old firmware's raw value.
constexpr uint16_t LiveBlock = 0x0100;
constexpr uint16_t LiveCount = 18;
constexpr uint16_t OldRawValue = 0x0125;
} // namespace LfRegister

// One block read of the configuration read (steps 1..7).
struct LfConfigRead {
    uint16_t start = 0;
    uint16_t count = 0;
    bool setsSlave = false;   // the step puts the connected slave into the request
};
// The read of a step; nullopt outside 1..7.
std::optional<LfConfigRead> LfConfigReadOf(int step);
// Steps skipped after the answer of `step` by the firmware: below 202 the
// answer of step 3 skips 4..6, below 310 the answer of step 4 skips the chloride.
int LfSkippedSteps(int step, int firmware);

// Register value of the "range and mounting" code to the range label; empty
// for a code outside 0..3.
QString LfRangeText(int rangeMountingType);
// True when the code is a µS range (0 and 2).
bool LfIsMicroSiemens(int rangeMountingType);
// Unit of a measured-value quantity (item index of the assignment combos);
// nullopt leaves the unit label as it is (index 0 "-none-" and unknown ones).
std::optional<QString> LfUnitOf(int quantityIndex, bool microSiemens);
// The quantity items of the assignment combos; "Chlorid" only from firmware 310.
QStringList LfQuantityItems();

// The conductivity block of a settings file, in its order.
struct LfSettings {
    QString serialNumber;
    int slaveId = 1;
    bool terminationOn = false;
    int year = 0, month = 0, day = 0;
    bool microSiemens = true;
    QString temperature;
    QString factor;
    QString tdsFactor;
    int sensorIndex[3] = {-1, -1, -1};
    QString sensorText[3];
};
QStringList LfSettingsLines(const LfSettings &s);

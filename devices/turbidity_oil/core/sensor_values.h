// Arithmetic of the sensor production pages and of the oil-in-water sensor's
// registers and settings file, without widgets.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// ---- production-page families ----
// The temporary offset after a "+" (direction 1) or "-" (-1) of `step`:
// "+" stops at 4095 and "-" at 0, each only on its own side.
double TemporaryOffsetValue(double current, int step, int direction);
// The step of a step radio's caption ("1".."1000"); none checked: 1.
int OffsetStepOf(const std::optional<QString> &checkedCaption);
// The command of a potentiometer step: bit 7 up, bits 0..6 the number of steps
// (-1 -> 1, +1 -> 129, -10 -> 10, +10 -> 138).
uint16_t PotiCommand(int steps);
// "Poti step: +10" and the like.
QString PotiStatus(int steps);

// ---- oil-in-water sensor ----
namespace QjOilRegister {
constexpr uint16_t Coefficients = 20;        // A0..A5 at 20, 22, .., 30
constexpr uint16_t MeasureStart = 40;
constexpr uint16_t MeasureCount = 42;
constexpr uint16_t Offset = 44;
constexpr uint16_t FilterLength = 46;
constexpr uint16_t Gain = 209;
constexpr uint16_t LedCurrent = 210;
constexpr uint16_t Termination = 211;
constexpr uint16_t TemporaryOffset = 248;
// Live block: ppm at 0x0101, raw value at 0x0104, signal level at 0x010C.
constexpr uint16_t LiveBlock = 0x0101;
constexpr uint16_t LiveCount = 14;
constexpr int LiveValue = 0;
constexpr int LiveRaw = 3;
constexpr int LiveLevel = 11;
} // namespace QjOilRegister

constexpr double OffsetLimit = 4095.0;

struct QjOilConfigRead {
    uint16_t start = 0;
    uint16_t count = 0;
};
// The read of a configuration step; nullopt outside 1..3.
std::optional<QjOilConfigRead> QjOilConfigReadOf(int step);
// The gain is written with the maker's function up to firmware 220, with 6 above.
uint8_t QjOilGainFunction(int firmware);
// The gain factors of the list, index = register value.
QStringList QjOilGainItems();
// List index of a gain factor (1, 2, 4, .., 128); nullopt for any other number.
std::optional<int> QjOilGainIndexOfFactor(long long factor);
// The signal level's panel turns red above this.
constexpr float QjOilLevelAlarm = 4000.0f;

// The sensor's block of a settings file, in its order.
struct QjOilSettings {
    QString serialNumber;
    int slaveId = 1;
    QString gain;                 // the factor as the list shows it
    bool terminationOn = false;
    int year = 0, month = 0, day = 0;
    QString coefficients[6];
};
QStringList QjOilSettingsLines(const QjOilSettings &s);

// What one line of a settings file sets: a coefficient's text or a gain index.
// Keys count at the line's start. A coefficient takes its text as the line gives
// it, a number or not (its write refuses what is no number); an empty value sets
// nothing.
struct QjOilSettingsLine {
    int coefficient = -1;          // 0..5 when the line is "A<k>: <text>"
    QString text;
    std::optional<int> gainIndex;  // when the line is "Gain: <factor of the list>"
    bool gainNotShown = false;     // a gain that is no factor of the list
};
QjOilSettingsLine ParseQjOilSettingsLine(const QString &line);

// Arithmetic of the first-generation turbidity sensor (109) and of the
// crude-oil sensor (114), which shares its register layout in part: register
// numbers, configuration-read steps, the live block, record truncation and
// the settings-file lines. No widgets.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace TurbidityRegister {
constexpr uint16_t TempCorrectionA1 = 16;      // firmware above 299
constexpr uint16_t TempCorrectionA2 = 18;      // firmware above 299
constexpr uint16_t Coefficients = 20;          // A0..A5 at 20, 22, .., 30
constexpr uint16_t OffsetCorrection = 32;      // firmware above 299
constexpr uint16_t AverageFilter = 36;         // 1.0 on, 0.0 off
constexpr uint16_t FilterLength = 38;
constexpr uint16_t TempCorrectionFactor = 40;  // mV/°C
constexpr uint16_t TssA0 = 42;
constexpr uint16_t Offset = 44;                // 0..4095
constexpr uint16_t TssA1 = 46;
constexpr uint16_t GainRef = 208;
constexpr uint16_t Gain = 209;
constexpr uint16_t LedCurrent = 210;
constexpr uint16_t Termination = 211;
constexpr uint16_t Potentiometer = 245;        // turbidity channel
constexpr uint16_t PotentiometerRef = 246;     // reference channel, firmware above 299
// Live block: 20 input registers from 0x0100; offsets into it.
constexpr uint16_t LiveBlock = 0x0100;
constexpr uint16_t LiveCount = 20;
constexpr int LiveStatus = 0;
constexpr int LiveValue = 1;        // turbidity FNU (109), crude oil ppm (114)
constexpr int LiveTemperature = 4;  // °C (109); the crude-oil sensor's second value
constexpr int LiveTss = 7;
constexpr int LiveRaw1 = 10;
constexpr int LiveRaw2 = 12;
constexpr int LiveRaw3 = 14;        // firmware 414 only
} // namespace TurbidityRegister

// Firmware from which the temperature-correction coefficients, the offset
// correction and the reference potentiometer exist.
constexpr int TurbidityReferenceFirmware = 300;
// The firmware that shows the raw signals one by one.
constexpr int TurbidityRawFirmware = 414;
constexpr float TurbidityFilterLimit = 180.0f;
constexpr float RohoelFilterLimit = 60.0f;
constexpr int TurbidityLedLimit = 80;

struct SensorConfigRead {
    uint16_t start = 0;
    uint16_t count = 0;
};
// The read of a configuration step; nullopt outside 1..3.
// Turbidity: 211 x 1, 16 x 16, 32 x 16.
std::optional<SensorConfigRead> TurbidityConfigReadOf(int step);
// Crude oil: 211 x 1, 20 x 12, 32 x 16.
std::optional<SensorConfigRead> RohoelConfigReadOf(int step);

// A float register truncated toward zero into a 16-bit record field, as the
// record keeps it (the low 16 bits; not a number gives 0).
uint16_t TruncatedField(float value);
// The status picture: image 1 when bit 2 of the status word's low byte is set.
int TurbidityStatusImage(uint16_t status);

// The sensor's block of a settings file, in its order. The crude-oil sensor
// writes the same lines without the TSS coefficients.
struct TurbiditySettings {
    QString title;                 // "Quenor Turbidity" / "Quenor Crude oil"
    QString serialNumber;
    int slaveId = 1;
    bool terminationOn = false;
    int year = 0, month = 0, day = 0;
    QString coefficients[6];
    bool averageOn = false;
    QString filterLength;
    bool withTss = false;
    QString tssA0, tssA1;
};
QStringList TurbiditySettingsLines(const TurbiditySettings &s);

// What one line of a settings file sets. The first key found anywhere in the
// line decides ("TSS A0:" before "A0:", which it contains). A field takes its
// value as the line gives it, a number or not (its write refuses what is no
// number); an empty value sets nothing; an average filter that is neither "on"
// nor "off" is NotShown: the radios cannot show it.
struct TurbiditySettingsLine {
    enum Field { None, Coefficient, TssA0, TssA1, AverageFilter, FilterLength, NotShown };
    Field field = None;
    int coefficient = -1;   // 0..5 for Coefficient
    QString text;           // the value as the line gives it
    bool averageOn = false; // for AverageFilter
};
TurbiditySettingsLine ParseTurbiditySettingsLine(const QString &line, bool withTss);

// The conductivity production runs without widgets: resistor switching, the
// order of the reference resistors, the head-test limits, the calibration
// check, the test-loop value and what the test protocol receives.
#pragma once

#include "protocols/core/lf_certificates.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

struct vellix;

// The waits of the production runs are real on a device; tests shorten them.
// 1 in the program; set only by tests.
extern double LfRunTimeScale;
int LfRunMs(int ms);

namespace LfResistor {
constexpr uint16_t SwitchRegister = 245;
constexpr uint16_t SwitchBase = 0x9200;
} // namespace LfResistor

// Register 245's value for the resistors of the mask (bit 0 = R1 .. bit 7 = R8).
inline uint16_t LfResistorSwitchValue(uint8_t mask) { return uint16_t(LfResistor::SwitchBase + mask); }
// Bits of the resistors measured in range 0 (R4, R2, R1, R3) or 1 (R8, R6, R5, R7);
// the first three are the fit points, the fourth the check point.
const std::array<int, 4> &LfRangeResistors(int range);
// "R2" or "R2 (3.3 kOhm)" when the resistor has a display name.
QString LfResistorLabel(int bit, const QString &displayName);

// Counts as the production page shows them (no decimals).
QString LfCountsText(float counts);
// A counts cell read as an integer; no integer: 0.
long long LfCountsOf(const QString &text);
// Counts a 16-bit record entry can hold without losing them.
bool LfCountsStorable(float counts);
// Head test: a row passes when its counts lie within its limits, limits included.
bool LfCountsWithin(long long counts, uint16_t lower, uint16_t upper);

// Calibration check of coefficient set k (0..3) at its check point.
struct LfCheck {
    float measured = 0;    // c1 * counts + c0
    float deviation = 0;   // percent of full scale
    bool pass = false;     // deviation not above the tolerance
};
double LfFullScale(int set);   // 3000 µS for sets 0 and 2, 120 mS for 1 and 3
LfCheck LfCheckPoint(double c0, double c1, float counts, float setpoint, int set, float maxTolerance);
// The nine lines of the set's result memo.
QStringList LfCalibrationMemo(double c0, double c1, float setpoint, const LfCheck &check, int set,
                              const QString &decimalPoint = QString());
// Status while coefficient i (0..3) of set k is written.
QString LfCoefficientStatus(int set, int i);

// Customer test loop: the range texts (keys) of a range code.
struct LfTestLoopSetup {
    const char *rangeKey;
    const char *unitKey;
    int range;   // 0: R4, R2, R1, R3; 1: R8, R6, R5, R7
};
std::optional<LfTestLoopSetup> LfTestLoopSetupOf(int rangeMountingType);
// A1 * counts + A0 in single precision, shown without decimals.
QString LfTestLoopText(float a0, float a1, float counts, const QString &decimalPoint = QString());

// The info page's texts that go into the test protocol.
struct LfInfoTexts {
    QString baudRate, modbusId, firmware, serialNumber;
};
// What "--> Create Test Protocol" hands over, OEM rules applied.
LfProtocolData LfProtocolFor(const LfInfoTexts &info, const vellix &record, int firmware,
                             const QString &decimalPoint = QString());

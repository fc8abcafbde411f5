// The oxygen module's one-point calibration: A0 from the raw signal, the
// temperature, the air pressure, the salinity and, in mg/l, a reference
// concentration. No widgets.
#pragma once

#include <QString>

#include <optional>

namespace modules {

struct O2CalibrationInput {
    float raw = 0;           // mV
    float temperature = 0;   // °C
    float pressure = 0;      // hPa (A2)
    float salinity = 0;      // A3
    bool percent = false;    // saturation: the raw value is taken as it is
    float reference = 0;     // mg/l; read only when not percent
};

struct O2Calibration {
    std::optional<double> a0;   // none: refused, see `refusal`
    QString refusal;
};

// Each step in the precision the module's own firmware expects: the marked
// intermediate results as singles, the exponents in double. Refuses (no A0)
// when the raw value, the reference or the value under the logarithm is not
// above 0, or when A0 would not be a finite number.
O2Calibration ComputeO2Calibration(const O2CalibrationInput &in);

} // namespace modules

/*
 * Computes the oxygen module's A0 from one calibration point. A saturation value is derived from
 * temperature, pressure and salinity, the raw value is scaled by saturation over reference unless
 * percent is set, and A0 is the base-10 logarithm of that minus a temperature term; any refusal
 * returns a reason and no A0.
 */
#include "devices/modules/core/o2_calibration.h"

#include <cmath>

namespace modules {

namespace {

O2Calibration refused(const QString &why)
{
    return {std::nullopt, why + " Nothing calculated or written."};
}

} // namespace

O2Calibration ComputeO2Calibration(const O2CalibrationInput &in)
{
    // The negated comparison refuses NaN as well as zero and negative values.
    if (!(in.raw > 0.0f))
        return refused("The raw value must be above 0.");
    if (!in.percent && !(in.reference > 0.0f))
        return refused("The reference value must be above 0.");

    const double t = in.temperature;
    const float p = float(double(in.pressure) * 760.0 / 1013.25);   // mmHg
    const double x = 141.08 / (t + 108.0) - 0.1450593;
    const float c1 = float(double(p) / 760.0 * std::pow(10.0, x));
    const double y = -(t * 0.012935 + 1.03369);
    const float saturation = float(double(c1) - double(in.salinity) * std::pow(10.0, y));   // mg/l
    const double k = -22930.0 / (t + 1000.0);
    // In percent mode the reference is never used, which is why its check above is skipped.
    const float f = in.percent ? in.raw : float(double(in.raw) * double(saturation) / double(in.reference));
    // Pressure and salinity are not checked on their own, so a bad combination of them is only
    // caught here.
    if (!(f > 0.0f) || !std::isfinite(f))
        return refused("Pressure, salinity and temperature give no saturation above 0.");
    const float a0 = float(std::log10(double(f)) - k);
    if (!std::isfinite(a0))
        return refused("The temperature gives no finite coefficient.");
    return {double(a0), QString()};
}

} // namespace modules

// The temperature-sensor presets of the "Configuration" menu: A0_T..A5_T of
// the sensors' characteristic as numbers, so no locale decides their value.
#pragma once

#include <array>

namespace modules {

using TemperaturePreset = std::array<double, 6>;

inline constexpr TemperaturePreset Semi833Preset{-1.406720E+01, 5.594206E-02, -3.445109E-05,
                                                 1.625741E-08, -3.872879E-12, 3.711060E-16};
inline constexpr TemperaturePreset Pt1000Preset{-1.144991E+00, 4.878865E-02, 5.917027E-05,
                                                -8.765679E-08, 5.526180E-11, -1.249195E-14};

} // namespace modules

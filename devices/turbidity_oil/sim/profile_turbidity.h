// The first-generation turbidity sensor's register map for the simulator.
#pragma once

#include "sim/simulator.h"

namespace sim {

// A turbidity sensor (109) with firmware 3.00: termination, the temperature-
// correction coefficients, A0..A5, the registers 32..47 (offset correction,
// average filter, filter length, temperature-correction factor, TSS, offset),
// the gains, the LED current, the potentiometers, the temporary offset and
// the live block with its status word and three raw signals.
Profile TurbidityProfile();

} // namespace sim

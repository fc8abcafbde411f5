// The oil-in-water sensor's register map for the simulator.
#pragma once

#include "sim/simulator.h"

namespace sim {

// Identification of an oil-in-water sensor with firmware 2.21 (the gain is
// written with function 6 above 2.20), its configuration registers and live block.
Profile QjOilProfile();

} // namespace sim

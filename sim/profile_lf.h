// The conductivity sensor's register map for the simulator.
#pragma once

#include "sim/simulator.h"

namespace sim {

// Identification of a conductivity sensor with firmware 3.10, its configuration
// registers, coefficient sets and live block.
Profile LfProfile();
// The sensor's reaction to its own registers: a write of the baud-rate index
// (register 4) switches the rate it speaks. The profile installs it.
Simulator::WriteHook LfWriteHook();

} // namespace sim

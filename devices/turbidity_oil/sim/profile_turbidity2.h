// The second-generation turbidity sensor's register map for the simulator.
#pragma once

#include "sim/simulator.h"

namespace sim {

// Turbidity sensor, wiper variant (configuration type 2).
Profile Turbidity2Profile();

} // namespace sim

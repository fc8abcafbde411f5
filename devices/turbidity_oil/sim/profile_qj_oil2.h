// The second-generation oil-in-water sensor's register map for the simulator;
// the turbidity sensor of that generation shares its layout.
#pragma once

#include "sim/simulator.h"

namespace sim {

// Oil-in-water sensor, wiper variant (configuration type 1).
Profile QjOil2Profile();

// The layout both second-generation sensors share, with the given type.
Profile PlusProfile(uint16_t deviceType);

} // namespace sim

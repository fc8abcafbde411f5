// The crude-oil sensor's register map for the simulator.
#pragma once

#include "sim/simulator.h"

namespace sim {

// A crude-oil sensor (114) with firmware 3.10: termination, A0..A5, the
// registers 32..47 (average filter, filter length, offset and the ones read
// but not evaluated), gain, LED current, potentiometer, temporary offset and
// the live block.
Profile RohoelProfile();

} // namespace sim

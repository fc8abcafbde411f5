// The analysis modules' register map for the simulator (pH, redox, ion-selective).
#pragma once

#include "sim/simulator.h"

namespace sim {

// A pH module (103) with firmware 3.10: termination, both polynomials, the
// pre coefficients and the live block.
Profile PhProfile();
// A redox module (106): as the pH module, live value in mV.
Profile RedoxProfile();
// An ion-selective module (105): as the pH module, live value in mg/l.
Profile IseProfile();

} // namespace sim

// The modules' register maps for the simulator (pH, redox, ion-selective,
// oxygen, current input, voltage input).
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
// An oxygen module (104): as the pH module, with the unit register 208 (0 mg/l),
// air pressure 1013.25 hPa as A2 and salinity 0 as A3; live 8.25 mg/l, raw 50 mV.
Profile O2Profile();
// A current-input module (111): two channels of coefficients (20.., 36..),
// pre coefficients of both channels, live values 12.5 and 4.25 mA, raw
// values 825.5 (channel 1) and 410.75 (channel 2).
Profile StromProfile();
// A voltage-input module (107): as the current input, in mV.
Profile VoltageProfile();

} // namespace sim

// The modules' register maps for the simulator (pH, redox, ion-selective,
// oxygen, current input, voltage input, current output, pulse input, relay,
// Modbus-CAN).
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
// A current-output module (110): two polynomials (20.., 36..), the temporary
// output values 248 and 250, no live block of its own.
Profile StromoutProfile();
// A pulse-input module (112): two polynomials, types 1 and 2 (208, 209),
// debounce 50 and 20 ms (210, 211), intervals 60 and 3600 s (245, 246);
// live values 123.5 and 7.25.
Profile PulsProfile();
// A relay module (113): A0 1.5, A1 -0.25 of relay 1 (20, 22), A0 2, A1 0.125
// of relay 2 (36, 38).
Profile RelaisProfile();
// A Modbus-CAN module (108): RS-485 termination on (211), CAN termination off
// (210), sensor 2 "Vellix" (208), oxygen unit 1.0 (mg/l) in 30-31.
Profile MbcanProfile();

} // namespace sim

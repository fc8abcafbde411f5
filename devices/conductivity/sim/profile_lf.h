// The conductivity sensor's register map for the simulator.
#pragma once

#include "sim/simulator.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace sim {

// Identification of a conductivity sensor with firmware 3.10, its configuration
// registers, coefficient sets and live block.
Profile LfProfile();
// Raw counts (input float 0x0110) the sensor reports for a reference-resistor
// mask (register 245 = 0x9200 + mask) in a range (register 208's value).
struct LfCounts {
    std::map<std::pair<uint16_t, uint8_t>, float> byRangeAndMask;
    // From the switch to this mask on, the sensor answers nothing.
    std::optional<uint8_t> silentFromMask;
};

// The sensor's reaction to its own registers: a write of the baud-rate index
// (register 4) switches the rate it speaks; the resistor switch and the range
// set the counts from the table (a pair not in it leaves them as they are).
// The profile installs it with an empty table.
Simulator::WriteHook LfWriteHook(LfCounts counts = {});

} // namespace sim

// What a simulated device received, as the device tests ask it.
#pragma once

#include "sim/simulator.h"

#include <utility>
#include <vector>

// True when the device got a function-3 read of `count` registers from `reg`.
inline bool WasRead(const sim::Simulator &device, uint16_t reg, uint16_t count)
{
    for (const sim::Request &r : device.requests())
        if (r.function == 3 && r.address == reg && r.countOrValue == count)
            return true;
    return false;
}

// (register, count) of the configuration reads (identification and reads to
// other slaves, such as a test's marker, left out), in order.
inline std::vector<std::pair<int, int>> ConfigReadsOf(const sim::Simulator &device)
{
    std::vector<std::pair<int, int>> out;
    for (const sim::Request &r : device.requests())
        if (r.function == 3 && r.address != 0 && r.slave == device.slaveId())
            out.emplace_back(r.address, r.countOrValue);
    return out;
}

// The writes (functions 6, 16 and 0x60), in order.
inline std::vector<sim::Request> WritesOf(const sim::Simulator &device)
{
    std::vector<sim::Request> out;
    for (const sim::Request &r : device.requests())
        if (r.function == 6 || r.function == 16 || r.function == 0x60)
            out.push_back(r);
    return out;
}

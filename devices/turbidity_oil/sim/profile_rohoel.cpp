#include "devices/turbidity_oil/sim/profile_rohoel.h"

namespace sim {

Profile RohoelProfile()
{
    Profile p;
    p.name = "rohoel";
    p.deviceType = 114;
    p.firmware = 310;
    p.serial = 123;
    p.slaveId = 1;

    auto &h = p.holding;
    for (int k = 0; k < 6; ++k)      // coefficients A0..A5 = 1..6
        putFloat(h, 20 + 2 * k, float(k + 1));
    for (int r = 32; r < 48; r += 2) // read in one block; 32-35, 40-43 and 46-47 are not evaluated
        putFloat(h, r, 0.0f);
    putFloat(h, 36, 1.0f);           // average filter on
    putFloat(h, 38, 20.0f);          // filter length [s]
    putFloat(h, 44, 1024.0f);        // offset 0..4095
    h[209] = 3;                      // gain index: factor 8
    h[210] = 25;                     // LED current [mA]
    h[211] = 1;                      // termination on
    h[245] = 0;                      // potentiometer step command
    putFloat(h, 248, 0.0f);          // temporary offset

    auto &in = p.input;              // live block: 20 registers from 0x0100
    for (int r = 0x0100; r < 0x0114; ++r)
        in[r] = 0;
    putFloat(in, 0x0101, 35.75f);    // crude oil [ppm]
    putFloat(in, 0x0104, 19.5f);     // second value (not shown)
    putFloat(in, 0x010A, 300.0f);    // raw signal 1 [mV]
    putFloat(in, 0x010C, 812.5f);    // raw signal 2 [mV]
    return p;
}

} // namespace sim

#include "devices/turbidity_oil/sim/profile_qj_oil.h"

namespace sim {

Profile QjOilProfile()
{
    Profile p;
    p.name = "qjoil";
    p.deviceType = 102;
    p.firmware = 221;
    p.serial = 123;
    p.slaveId = 1;

    auto &h = p.holding;
    for (int k = 0; k < 6; ++k)      // coefficients A0..A5 = 1..6
        putFloat(h, 20 + 2 * k, float(k + 1));
    putFloat(h, 40, 10.0f);          // measuring start time [ms]
    putFloat(h, 42, 16.0f);          // number of measuring values
    putFloat(h, 44, 2000.0f);        // offset
    putFloat(h, 46, 5.0f);           // filter length [s]
    h[209] = 3;                      // gain index: factor 8
    h[210] = 20;                     // LED current [mA]
    h[211] = 1;                      // termination on
    putFloat(h, 248, 2000.0f);       // temporary offset

    auto &in = p.input;
    putFloat(in, 0x0101, 12.345f);   // oil in water [ppm]
    putFloat(in, 0x0104, 678.9f);    // raw fluorescence [mV]
    putFloat(in, 0x010C, 2500.0f);   // signal level 0..4095
    return p;
}

} // namespace sim

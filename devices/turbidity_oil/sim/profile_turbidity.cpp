#include "devices/turbidity_oil/sim/profile_turbidity.h"

namespace sim {

Profile TurbidityProfile()
{
    Profile p;
    p.name = "turbidity";
    p.deviceType = 109;
    p.firmware = 300;
    p.serial = 123;
    p.slaveId = 1;

    auto &h = p.holding;
    putFloat(h, 16, 0.25f);          // temperature correction A1 (firmware above 299)
    putFloat(h, 18, -0.001f);        // temperature correction A2
    for (int k = 0; k < 6; ++k)      // coefficients A0..A5 = 1..6
        putFloat(h, 20 + 2 * k, float(k + 1));
    putFloat(h, 32, 1.5f);           // offset correction (firmware above 299)
    putFloat(h, 34, 0.0f);           // read, not evaluated
    putFloat(h, 36, 1.0f);           // average filter on
    putFloat(h, 38, 30.0f);          // filter length [s]
    putFloat(h, 40, 2.5f);           // temperature correction factor [mV/°C]
    putFloat(h, 42, 0.15f);          // TSS A0
    putFloat(h, 44, 2048.0f);        // offset 0..4095
    putFloat(h, 46, 1.2f);           // TSS A1
    h[208] = 0;                      // gain index of the reference channel
    h[209] = 2;                      // gain index: factor 4
    h[210] = 40;                     // LED current [mA]
    h[211] = 1;                      // termination on
    h[245] = 0;                      // potentiometer step command, turbidity channel
    h[246] = 0;                      // potentiometer step command, reference channel
    putFloat(h, 248, 0.0f);          // temporary offset

    auto &in = p.input;              // live block: 20 registers from 0x0100
    for (int r = 0x0100; r < 0x0114; ++r)
        in[r] = 0;
    in[0x0100] = 0x0004;             // status word: bit 2 set
    putFloat(in, 0x0101, 12.345f);   // turbidity [FNU]
    putFloat(in, 0x0104, 21.5f);     // temperature [°C]
    putFloat(in, 0x0107, 8.25f);     // TSS [mg/l]
    putFloat(in, 0x010A, 100.0f);    // raw signal 1 [mV]
    putFloat(in, 0x010C, 250.0f);    // raw signal 2 [mV]
    putFloat(in, 0x010E, 400.0f);    // raw signal 3 [mV] (firmware 414)
    return p;
}

} // namespace sim

#include "devices/turbidity_oil/sim/profile_qj_oil2.h"

namespace sim {

Profile PlusProfile(uint16_t deviceType)
{
    Profile p;
    p.deviceType = deviceType;
    p.firmware = 310;
    p.serial = 123;
    p.slaveId = 1;
    // Only function 6 to register 249 sends the device to its boot loader; the
    // temporary offset's block write to 248-249 is an ordinary write.
    p.writeHook = [](Simulator &device, const Request &r) {
        if (r.function == 6 && r.address == 249)
            device.setSilent(true);
    };

    auto &h = p.holding;
    putFloat(h, 16, 0.5f);           // operating point correction
    for (int k = 0; k < 6; ++k)      // coefficients A0..A5 = 1..6
        putFloat(h, 20 + 2 * k, float(k + 1));
    putFloat(h, 32, 1.0f);           // temperature-correction factor
    putFloat(h, 36, 0.25f);          // TSS A0
    putFloat(h, 38, 1.75f);          // TSS A1
    h[209] = 2;                      // gain stage "3 - 9.060"
    h[210] = 20;                     // LED currents [mA]
    h[211] = 1;                      // termination on
    h[212] = 21;
    h[213] = 22;
    h[214] = 40;                     // maximum LED currents [mA]
    h[215] = 41;
    h[216] = 42;
    h[217] = 3;                      // wiper interval "10 min"
    h[218] = 2;                      // two wiping operations
    h[220] = 1000;                   // wiper switch-off value
    h[221] = 100;                    // hall corrections [ms]
    h[222] = 120;
    h[240] = 0;                      // measurement "Standard"
    h[241] = 0;                      // LED type
    h[242] = 2000;                   // offset
    h[243] = 1500;                   // FNU factor 1.5
    h[244] = 10;                     // average [s]
    putFloat(h, 248, 2000.0f);       // temporary offset

    auto &in = p.input;
    in[0x0100] = 0;                  // wiper state bits
    putFloat(in, 0x0101, 12.345f);   // fluorescence [ppm] / turbidity [FNU]
    putFloat(in, 0x0104, 678.9f);    // LED 1 raw value / TSS [mg/l]
    putFloat(in, 0x0107, 3.5f);      // measured value 3
    putFloat(in, 0x010A, 4.5f);      // measured value 4
    putFloat(in, 0x010D, 21.5f);     // temperature [°C]
    putFloat(in, 0x0110, 1000.0f);   // raw values 1..3
    putFloat(in, 0x0112, 2000.0f);
    putFloat(in, 0x0114, 2500.0f);
    return p;
}

Profile QjOil2Profile()
{
    Profile p = PlusProfile(115);
    p.holding[208] = 1;              // "1 - QJ Plus Öl Wiper"
    return p;
}

} // namespace sim

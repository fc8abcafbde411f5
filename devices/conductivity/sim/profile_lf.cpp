#include "devices/conductivity/sim/profile_lf.h"

#include <memory>

namespace sim {

Profile LfProfile()
{
    Profile p;
    p.name = "lf";
    p.writeHook = LfWriteHook();
    p.deviceType = 101;
    p.firmware = 310;
    p.serial = 123;
    p.slaveId = 1;

    auto &h = p.holding;
    putFloat(h, 16, -0.5f);          // temperature coefficients A0, A1
    putFloat(h, 18, 1.02f);
    putFloat(h, 20, 1.5f);           // range-1 coefficients A0..A3
    putFloat(h, 22, 0.998f);
    putFloat(h, 24, 2.5e-6f);
    putFloat(h, 26, -1.25e-9f);
    putFloat(h, 28, 25.0f);          // reference temperature
    putFloat(h, 30, 0.02f);          // temperature factor
    for (int k = 0; k < 4; ++k) {    // coefficient sets A0..A3 at 36 + 16k
        putFloat(h, 36 + 16 * k, 0.1f * float(k + 1));
        putFloat(h, 38 + 16 * k, 1.0f + 0.01f * float(k));
        putFloat(h, 40 + 16 * k, 0.0f);
        putFloat(h, 42 + 16 * k, 0.0f);
    }
    h[208] = 0;                      // 40-3000 µS submersible
    h[209] = 1;                      // termination on
    h[211] = 64;                     // TDS factor 0.64
    h[212] = 165;                    // chloride factor 1.65
    h[224] = 1;                      // conductivity, temperature, conductivity uncomp.
    h[225] = 2;
    h[226] = 3;

    auto &in = p.input;
    in[0x0100] = 0;
    putFloat(in, 0x0101, 1413.0f);
    putFloat(in, 0x0104, 24.5f);
    putFloat(in, 0x0107, 1380.25f);
    putFloat(in, 0x0110, 23456.0f);  // raw counts
    putFloat(in, 0x0125, 12345.0f);  // raw value of firmware below 2.02
    return p;
}

Simulator::WriteHook LfWriteHook(LfCounts counts)
{
    // The hook is copied for every call; the mask switched in lives beside it.
    auto mask = std::make_shared<uint8_t>(0);
    return [counts, mask](Simulator &device, const Request &r) {
        if (r.function == 6 && r.address == 4) {
            static const int rates[3] = {9600, 19200, 57600};
            if (r.countOrValue < 3)
                device.setBaud(rates[r.countOrValue]);
        }
        const bool resistors = r.function == 0x60 && r.address == 245 && r.raw.size() == 8
                               && (r.countOrValue >> 8) == 0x92;
        const bool range = r.function == 6 && r.address == 208;
        if (!resistors && !range)
            return;
        if (resistors)
            *mask = uint8_t(r.countOrValue & 0xFF);
        if (resistors && counts.silentFromMask == *mask)
            device.setSilent(true);
        const auto found = counts.byRangeAndMask.find({device.holding(208), *mask});
        if (found != counts.byRangeAndMask.end())
            device.setInputFloat(0x0110, found->second);
    };
}

} // namespace sim

#include "sim/profile_module.h"

namespace sim {

namespace {

// Registers every analysis module keeps; the live values differ by type.
Profile analysisModule(uint16_t type, float value, float raw)
{
    Profile p;
    p.deviceType = type;
    p.firmware = 310;
    p.serial = 123;
    p.slaveId = 1;

    auto &h = p.holding;
    h[211] = 1;                          // termination on
    putFloat(h, 16, 0.0f);               // pre coefficients A10, A11: neutral
    putFloat(h, 18, 1.0f);
    const float coefficients[6] = {7.0f, -0.0169f, 1.5e-6f, 0.0f, 0.0f, 0.0f};
    const float temperature[6] = {-14.0672f, 0.05594206f, -3.445109e-5f, 1.625741e-8f, -3.872879e-12f, 3.71106e-16f};
    for (int k = 0; k < 6; ++k) {
        putFloat(h, 20 + 2 * k, coefficients[k]);
        putFloat(h, 36 + 2 * k, temperature[k]);
    }

    auto &in = p.input;   // live block from 257 (0x0101), 14 registers
    for (int r = 257; r < 271; ++r)
        in[r] = 0;
    putFloat(in, 257, value);
    putFloat(in, 260, 25.0f);
    putFloat(in, 266, raw);
    return p;
}

} // namespace

Profile PhProfile() { return analysisModule(103, 7.0f, -12.5f); }
Profile RedoxProfile() { return analysisModule(106, 250.0f, 248.75f); }
Profile IseProfile() { return analysisModule(105, 10.0f, 118.0f); }

} // namespace sim

#include "devices/modules/sim/profile_module.h"

namespace sim {

namespace {

// Registers every module of this family keeps: termination on, neutral pre
// coefficients of both channels, two polynomials (the measured quantity and
// the temperature, or channel 1 and channel 2) and a live block of zeros.
Profile module(uint16_t type, const float (&first)[6], const float (&second)[6])
{
    Profile p;
    p.deviceType = type;
    p.firmware = 310;
    p.serial = 123;
    p.slaveId = 1;

    auto &h = p.holding;
    h[211] = 1;                          // termination on
    for (int pre : {16, 32}) {           // A10, A11 of channel 1 and 2
        putFloat(h, pre, 0.0f);
        putFloat(h, pre + 2, 1.0f);
    }
    for (int k = 0; k < 6; ++k) {
        putFloat(h, 20 + 2 * k, first[k]);
        putFloat(h, 36 + 2 * k, second[k]);
    }
    for (int r = 257; r < 271; ++r)      // live block from 257 (0x0101), 14 registers
        p.input[r] = 0;
    return p;
}

const float kTemperature[6] = {-14.0672f, 0.05594206f, -3.445109e-5f, 1.625741e-8f, -3.872879e-12f, 3.71106e-16f};

// An analysis module: value at offset 0, temperature at 3, raw value at 9.
Profile analysisModule(uint16_t type, float value, float raw)
{
    const float coefficients[6] = {7.0f, -0.0169f, 1.5e-6f, 0.0f, 0.0f, 0.0f};
    Profile p = module(type, coefficients, kTemperature);
    putFloat(p.input, 257, value);
    putFloat(p.input, 260, 25.0f);
    putFloat(p.input, 266, raw);
    return p;
}

// A two-channel input module: live values at offsets 0 and 3 (the register
// between them holds something else), raw values at 9 and 11.
Profile inputModule(uint16_t type, float value1, float value2, float raw1, float raw2)
{
    const float channel1[6] = {-4.0f, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f};
    const float channel2[6] = {-3.5f, 0.0195f, 1.0e-7f, 0.0f, 0.0f, 0.0f};
    Profile p = module(type, channel1, channel2);
    putFloat(p.input, 257, value1);
    p.input[259] = 0x4242;
    putFloat(p.input, 260, value2);
    putFloat(p.input, 266, raw1);
    putFloat(p.input, 268, raw2);
    return p;
}

} // namespace

Profile PhProfile() { return analysisModule(103, 7.0f, -12.5f); }
Profile RedoxProfile() { return analysisModule(106, 250.0f, 248.75f); }
Profile IseProfile() { return analysisModule(105, 10.0f, 118.0f); }

Profile O2Profile()
{
    Profile p = analysisModule(104, 8.25f, 50.0f);
    p.holding[208] = 0;                          // mg/l
    const float coefficients[6] = {24.0f, 0.0f, 1013.25f, 0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 6; ++k)
        putFloat(p.holding, 20 + 2 * k, coefficients[k]);
    return p;
}

Profile StromProfile() { return inputModule(111, 12.5f, 4.25f, 825.5f, 410.75f); }
Profile VoltageProfile() { return inputModule(107, 1250.0f, 333.5f, 2048.25f, 1024.5f); }

Profile StromoutProfile()
{
    const float output1[6] = {4.0f, 0.16f, 0.0f, 0.0f, 0.0f, 0.0f};
    const float output2[6] = {4.5f, 0.155f, 1.0e-6f, 0.0f, 0.0f, 0.0f};
    Profile p = module(110, output1, output2);
    putFloat(p.holding, 248, 0.0f);
    putFloat(p.holding, 250, 0.0f);
    return p;
}

Profile PulsProfile()
{
    const float input1[6] = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const float input2[6] = {0.5f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Profile p = module(112, input1, input2);
    auto &h = p.holding;
    h[208] = 1;
    h[209] = 2;
    h[210] = 50;
    h[211] = 20;
    h[245] = 60;
    h[246] = 3600;
    putFloat(p.input, 257, 123.5f);
    p.input[259] = 0x4242;
    putFloat(p.input, 260, 7.25f);
    return p;
}

Profile RelaisProfile()
{
    const float relay1[6] = {1.5f, -0.25f, 0.0f, 0.0f, 0.0f, 0.0f};
    const float relay2[6] = {2.0f, 0.125f, 0.0f, 0.0f, 0.0f, 0.0f};
    return module(113, relay1, relay2);
}

Profile MbcanProfile()
{
    const float none[6] = {};
    Profile p = module(108, none, none);
    p.holding[211] = 1;
    p.holding[210] = 0;
    p.holding[208] = 2;
    putFloat(p.holding, 30, 1.0f);
    return p;
}

} // namespace sim

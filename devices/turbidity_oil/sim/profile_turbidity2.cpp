#include "devices/turbidity_oil/sim/profile_turbidity2.h"

#include "devices/turbidity_oil/sim/profile_qj_oil2.h"

namespace sim {

Profile Turbidity2Profile()
{
    Profile p = PlusProfile(116);
    p.holding[208] = 2;              // "2 - QJ Plus Trübung Wiper"
    p.holding[210] = 120;            // LED current [mA], up to 150
    p.holding[214] = 150;            // maximum LED current [mA], up to 160
    putFloat(p.input, 0x0101, 12.3456f);   // turbidity [FNU]
    putFloat(p.input, 0x0104, 7.0f);       // TSS [mg/l]
    return p;
}

} // namespace sim

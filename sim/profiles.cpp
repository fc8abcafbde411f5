// Device profiles: one row per simulated device. A row names the device and
// fills a Profile; device families add their register maps as further rows.
#include "sim/simulator.h"
#include "devices/conductivity/sim/profile_lf.h"
#include "devices/modules/sim/profile_module.h"
#include "devices/turbidity_oil/sim/profile_qj_oil.h"
#include "devices/turbidity_oil/sim/profile_rohoel.h"
#include "devices/turbidity_oil/sim/profile_turbidity.h"
#include "devices/turbidity_oil/sim/profile_qj_oil2.h"
#include "devices/turbidity_oil/sim/profile_turbidity2.h"

#include <stdexcept>

namespace sim {

namespace {

// A table row: the name accepted on the command line, and the function that builds that profile.
struct ProfileRow {
    const char *name;
    Profile (*make)();
};

// The fallback device: type 101, firmware 310, serial 123, slave id 1, with no extra registers set
// here.
Profile generic()
{
    Profile p;
    p.name = "generic";
    p.deviceType = 101;
    p.firmware = 310;
    p.serial = 123;
    p.slaveId = 1;
    return p;
}

// Identification block of each device type; register maps come with each device.
template <uint16_t Type, uint16_t Firmware>
Profile identification()
{
    // Starts from generic, so only the type and firmware differ from it.
    Profile p = generic();
    p.deviceType = Type;
    p.firmware = Firmware;
    return p;
}

// profileNames lists names in this order, and profileByName searches in this order, so the first
// matching name wins.
const ProfileRow kProfiles[] = {
    {"generic", generic},
    {"lf", LfProfile},
    {"qjoil", QjOilProfile},
    {"ph", PhProfile},
    {"o2", O2Profile},
    {"ise", IseProfile},
    {"redox", RedoxProfile},
    {"voltage", VoltageProfile},
    {"mbcan", MbcanProfile},
    {"turbidity", TurbidityProfile},
    {"stromout", StromoutProfile},
    {"strom", StromProfile},
    {"puls", PulsProfile},
    {"relais", RelaisProfile},
    {"rohoel", RohoelProfile},
    {"qjoil2", QjOil2Profile},
    {"turbidity2", Turbidity2Profile},
};

} // namespace

Profile profileByName(const std::string &name)
{
    for (const ProfileRow &row : kProfiles)
        if (name == row.name) {
            // The row's name replaces any name the builder set, so the profile carries the name it
            // was asked for.
            Profile p = row.make();
            p.name = row.name;
            return p;
        }
    // If no row matches, the error lists every known name, separated by commas.
    std::string known;
    for (const std::string &n : profileNames())
        known += (known.empty() ? "" : ", ") + n;
    throw std::invalid_argument("unknown simulator profile \"" + name + "\" (known: " + known + ")");
}

std::vector<std::string> profileNames()
{
    std::vector<std::string> names;
    for (const ProfileRow &row : kProfiles)
        names.emplace_back(row.name);
    return names;
}

} // namespace sim

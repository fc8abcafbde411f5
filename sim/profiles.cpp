// Device profiles: one row per simulated device. A row names the device and
// fills a Profile; device families add their register maps as further rows.
#include "sim/simulator.h"

#include <stdexcept>

namespace sim {

namespace {

struct ProfileRow {
    const char *name;
    Profile (*make)();
};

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

const ProfileRow kProfiles[] = {
    {"generic", generic},
};

} // namespace

Profile profileByName(const std::string &name)
{
    for (const ProfileRow &row : kProfiles)
        if (name == row.name) {
            Profile p = row.make();
            p.name = row.name;
            return p;
        }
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

// A conductivity sensor on the simulator, identified and read by the program.
#pragma once

#include "support/app_fixture.h"

#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/conductivity/Main_lf.h"
#include "sim/profile_lf.h"

#include <QTemporaryDir>
#include <map>
#include <utility>

class LfFixture : public AppFixture {
protected:
    // Identifies a sensor of this firmware (holding registers overridden) and
    // waits until its configuration read has ended.
    void ConnectLf(int firmware, const std::map<int, uint16_t> &holding = {})
    {
        sim::Profile p = sim::profileByName("lf");
        p.firmware = uint16_t(firmware);
        for (const auto &[reg, value] : holding)
            p.holding[reg] = value;
        ResetProductionRecords();
        ASSERT_TRUE(dir.isValid());
        Main()->StartDirectory = dir.path();
        ConnectSimulator(p);
        Identify();
        ASSERT_TRUE(WaitUntil([&] { return Main()->FirmwareVersion == firmware; }));
        ASSERT_TRUE(WaitForConfigurationRead());
    }

    bool WaitForConfigurationRead(int timeoutMs = kWaitMs)
    {
        return WaitUntil([&] { return Read(16, 12) && Tag(Lf()->TabSheet3) == 0; }, timeoutMs);
    }

    bool Read(uint16_t reg, uint16_t count) const
    {
        for (const sim::Request &r : device->requests())
            if (r.function == 3 && r.address == reg && r.countOrValue == count)
                return true;
        return false;
    }

    // (register, count) of the configuration reads, in order.
    std::vector<std::pair<int, int>> ConfigReads() const
    {
        std::vector<std::pair<int, int>> out;
        for (const sim::Request &r : device->requests())
            if (r.function == 3 && r.address != 0 && r.slave == device->slaveId())
                out.emplace_back(r.address, r.countOrValue);
        return out;
    }

    std::vector<sim::Request> Writes() const
    {
        std::vector<sim::Request> out;
        for (const sim::Request &r : device->requests())
            if (r.function == 6 || r.function == 16 || r.function == 0x60)
                out.push_back(r);
        return out;
    }

    TLfPages *Lf() const { return Main()->LfPages; }

    QTemporaryDir dir;
};

inline const std::vector<std::pair<int, int>> kAllConfigReads = {{208, 1}, {28, 4}, {209, 1}, {211, 1},
                                                                 {212, 1}, {224, 3}, {16, 12}};

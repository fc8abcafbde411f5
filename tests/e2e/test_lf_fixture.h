// A conductivity sensor on the simulator, identified and read by the program.
#pragma once

#include "support/app_fixture.h"
#include "support/sim_requests.h"

#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/conductivity/Main_lf.h"
#include "devices/conductivity/sim/profile_lf.h"

#include <QTemporaryDir>
#include <map>
#include <utility>

class LfFixture : public AppFixture {
protected:
    // Identifies a sensor of this firmware (holding registers overridden) and
    // waits until its configuration read has ended.
    void ConnectLf(int firmware, const std::map<int, uint16_t> &holding = {})
    {
        ASSERT_TRUE(dir.isValid());
        Main()->StartDirectory = dir.path();
        ConnectIdentified("lf", firmware, holding);
        ASSERT_TRUE(WaitForConfigurationRead());
    }

    bool WaitForConfigurationRead(int timeoutMs = kWaitMs)
    {
        return WaitUntil([&] { return Read(16, 12) && Tag(Lf()->TabSheet3) == 0; }, timeoutMs);
    }

    bool Read(uint16_t reg, uint16_t count) const { return WasRead(*device, reg, count); }
    // (register, count) of the configuration reads, in order.
    std::vector<std::pair<int, int>> ConfigReads() const { return ConfigReadsOf(*device); }
    std::vector<sim::Request> Writes() const { return WritesOf(*device); }

    TLfPages *Lf() const { return Main()->findChild<TLfPages *>("LfPages"); }

    QTemporaryDir dir;
};

inline const std::vector<std::pair<int, int>> kAllConfigReads = {{208, 1}, {28, 4}, {209, 1}, {211, 1},
                                                                 {212, 1}, {224, 3}, {16, 12}};

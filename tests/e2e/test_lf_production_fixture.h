// A conductivity sensor on the simulator with the window shown, its runs'
// waits shortened and the count table of its reference resistors in the test's hands.
#pragma once

#include "e2e/test_lf_fixture.h"
#include "support/user_input.h"

#include "devices/conductivity/Wizard_lf.h"
#include "devices/conductivity/core/lf_production.h"
#include "protocols/SettingsValues.h"

#include <QTest>
#include <vector>

class LfProductionFixture : public LfFixture {
protected:
    void SetUp() override
    {
        LfFixture::SetUp();
        LfRunTimeScale = 0.05;
    }
    void TearDown() override
    {
        LfRunTimeScale = 1.0;
        LfFixture::TearDown();
    }

    // Identifies the sensor and shows the window with the page of that name.
    void Start(int firmware, std::map<int, uint16_t> holding, const char *page)
    {
        ConnectLf(firmware, holding);
        Main()->TempPath = dir.path();
        Main()->resize(1200, 900);
        Main()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
        Main()->ShowPage(Main()->Page(page));
        device->clearRequests();
    }

    TLfWizard *Wizard() const { return Lf()->Wizard; }

    static void PutFloat(std::map<int, uint16_t> &holding, int reg, float value)
    {
        uint16_t lo, hi;
        sim::floatToRegisters(value, lo, hi);
        holding[reg] = lo;
        holding[reg + 1] = hi;
    }

    void SetCounts(const sim::LfCounts &counts) { device->setWriteHook(sim::LfWriteHook(counts)); }

    // The values written to register 245, in order.
    std::vector<int> ResistorSwitches() const
    {
        std::vector<int> out;
        for (const sim::Request &r : device->requests())
            if (r.function == 0x60 && r.address == 245)
                out.push_back(r.countOrValue);
        return out;
    }
    std::vector<int> SingleWrites(int reg) const
    {
        std::vector<int> out;
        for (const sim::Request &r : device->requests())
            if (r.function == 6 && r.address == reg)
                out.push_back(r.countOrValue);
        return out;
    }
    std::vector<int> BlockWriteAddresses() const
    {
        std::vector<int> out;
        for (const sim::Request &r : device->requests())
            if (r.function == 16)
                out.push_back(r.address);
        return out;
    }
};

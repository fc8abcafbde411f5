// A conductivity sensor on the simulator with the window shown, its runs'
// waits shortened and the count table of its reference resistors in the test's hands.
#pragma once

#include "e2e/test_lf_fixture.h"
#include "support/user_input.h"

#include "devices/conductivity/Wizard_lf.h"
#include "devices/conductivity/core/lf_production.h"
#include "protocols/SettingsValues.h"

#include <QTest>
#include <array>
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
    // Names of the reference resistors R1..R8 as a vellix.ini gives them.
    static inline const std::array<QString, 8> kNames = {"22 kOhm", "3.3 kOhm", "1.69 kOhm", "1.2 kOhm",
                                                         "3.3 kOhm", "1 kOhm",   "68 Ohm",    "27 Ohm"};
    // The switch values a calibration sends in order: R4, R2, R1, R3, R8, R6, R5, R7, then off.
    static inline const std::vector<int> kAllResistors = {0x9208, 0x9202, 0x9201, 0x9204, 0x9280,
                                                          0x9220, 0x9210, 0x9240, 0x9200};
    // Counts of R4, R2, R1, R3 (range register 0) and R8, R6, R5, R7 (range register 1),
    // each behind the mask of its resistor.
    static sim::LfCounts Counts(const std::array<float, 8> &r4r2r1r3r8r6r5r7)
    {
        sim::LfCounts c;
        const uint8_t masks[8] = {0x08, 0x02, 0x01, 0x04, 0x80, 0x20, 0x10, 0x40};
        for (int k = 0; k < 8; ++k)
            c.byRangeAndMask[{uint16_t(k / 4), masks[k]}] = r4r2r1r3r8r6r5r7[size_t(k)];
        return c;
    }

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

// Register arithmetic of the second-generation sensors.
#include "devices/turbidity_oil/core/plus_values.h"
#include "platform/core/number_text.h"

#include <gtest/gtest.h>

TEST(PlusValues, FnuFactorIsRoundedNotTruncatedAfterSinglePrecision)
{
    const struct {
        float factor;
        uint16_t reg;
    } cases[] = {{1.5f, 0x05DC}, {-1.5f, 0xFA24}, {0.251f, 251}, {-0.251f, uint16_t(-251)}, {-30.0f, 0x8AD0},
                 {29.9999f, 30000}, {0.0004f, 0}, {0.0005f, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(ScaledRegisterValue(c.factor, 0, 1000, true), c.reg) << c.factor;
    // Truncation stays what the other scaled settings send.
    EXPECT_EQ(ScaledRegisterValue(0.251f, 0, 1000), 250);
}

TEST(PlusValues, ConfigurationReadsOfBothTypes)
{
    auto reads = [](PlusType type) {
        std::vector<std::pair<int, int>> out;
        for (int step = 0; step <= 10; ++step)
            if (const auto r = PlusConfigReadOf(type, step))
                out.emplace_back(r->start, r->count);
        return out;
    };
    EXPECT_EQ(reads(PlusType::Oil), (std::vector<std::pair<int, int>>{
                                        {208, 1}, {211, 1}, {243, 1}, {244, 1}, {16, 2}, {209, 1}, {20, 12}, {217, 1}, {218, 1}}));
    EXPECT_EQ(reads(PlusType::Turbidity), (std::vector<std::pair<int, int>>{
                                              {208, 1}, {211, 1}, {243, 1}, {244, 1}, {16, 2}, {36, 2}, {38, 2}, {217, 1}, {218, 1}}));
}

TEST(PlusValues, WiperVariantAndConfigurationItems)
{
    const struct {
        PlusType type;
        uint16_t value;
        bool wiper;
        int index;
    } cases[] = {{PlusType::Oil, 0, false, 0},       {PlusType::Oil, 1, true, 1},       {PlusType::Oil, 2, true, -1},
                 {PlusType::Turbidity, 1, false, 1}, {PlusType::Turbidity, 2, true, 2}, {PlusType::Turbidity, 3, true, -1}};
    for (const auto &c : cases) {
        EXPECT_EQ(PlusWiperVariant(c.type, c.value), c.wiper) << c.value;
        EXPECT_EQ(PlusConfigurationIndex(c.type, c.value), c.index) << c.value;
    }
}

TEST(PlusValues, StatusBitsOneToFiveDriveTheIndicators)
{
    for (int i = 0; i < WiperIndicatorCount; ++i) {
        EXPECT_TRUE(WiperIndicatorSet(0x003E, i)) << i;
        EXPECT_FALSE(WiperIndicatorSet(0x0001, i)) << i;
        EXPECT_EQ(WiperIndicatorSet(uint16_t(2u << i), i), true) << i;
    }
    EXPECT_FALSE(WiperIndicatorSet(0x0004, 0));
}

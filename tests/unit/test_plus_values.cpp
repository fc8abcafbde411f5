// Register arithmetic of the second-generation sensors.
#include "devices/turbidity_oil/core/plus_values.h"
#include "platform/core/number_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// ScaledRegisterValue is asked for the factor times 1000 as a 16-bit register. Negative results
// wrap as two's complement, so -1.5 gives 65536 - 1500 = 0xFA24.
TEST(PlusValues, FnuFactorIsRoundedNotTruncatedAfterSinglePrecision)
{
    const struct {
        float factor;
        uint16_t reg;
    } cases[] = {{1.5f, 0x05DC}, {-1.5f, 0xFA24}, {0.251f, 251}, {-0.251f, uint16_t(-251)}, {-30.0f, 0x8AD0},
                 {29.9999f, 30000}, {0.0004f, 0}, {0.0005f, 1}};
    // The single 0.251f lies just below 0.251, so times 1000 it is just under 251. Passing true
    // rounds it to 251, while the call without the flag truncates it to 250. Likewise 0.0004
    // rounds to 0 and 0.0005 rounds to 1.
    for (const auto &c : cases)
        EXPECT_EQ(ScaledRegisterValue(c.factor, 0, 1000, true), c.reg) << c.factor;
    // Truncation stays what the other scaled settings send.
    EXPECT_EQ(ScaledRegisterValue(0.251f, 0, 1000), 250);
}

// Each step of the configuration read brings the quantity the register map
// names for it, whole (a float's two registers, the six coefficients' twelve)
// and nothing beside it.
TEST(PlusValues, EachConfigurationStepReadsItsDocumentedQuantity)
{
    struct Quantity {
        const char *meaning;
        uint16_t first, registers;
    };
    // Each entry gives a quantity's first register and its register count; a float spans two
    // registers, and the six coefficients span twelve, 20 through 31.
    const Quantity configurationType{"configuration type", 208, 1}, termination{"RS-485 termination, 1 on", 211, 1},
        fnuFactor{"FNU factor x 1000, signed", 243, 1}, averaging{"averaging time in s", 244, 1},
        operatingPoint{"operating-point correction, float", 16, 2}, gain{"gain stage index", 209, 1},
        coefficients{"coefficients A0..A5, six floats", 20, 12}, tssA0{"TSS coefficient A0, float", 36, 2},
        tssA1{"TSS coefficient A1, float", 38, 2}, wiperInterval{"wiper interval index", 217, 1},
        wipingOperations{"number of wiping operations", 218, 1};
    // The two sequences share every step except the sixth and seventh: oil reads the gain index
    // and the coefficient block, while turbidity reads the two TSS floats at 36 and 38.
    const std::pair<PlusType, std::vector<Quantity>> types[] = {
        {PlusType::Oil,
         {configurationType, termination, fnuFactor, averaging, operatingPoint, gain, coefficients, wiperInterval,
          wipingOperations}},
        {PlusType::Turbidity,
         {configurationType, termination, fnuFactor, averaging, operatingPoint, tssA0, tssA1, wiperInterval,
          wipingOperations}},
    };
    for (const auto &[type, steps] : types) {
        // Steps are numbered from 1, so step n checks entry n - 1.
        for (int step = 1; step <= int(steps.size()); ++step) {
            const Quantity &q = steps[size_t(step - 1)];
            SCOPED_TRACE(std::string(type == PlusType::Oil ? "oil" : "turbidity") + " step " + std::to_string(step)
                         + ": " + q.meaning);
            const auto read = PlusConfigReadOf(type, step);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->start, q.first);
            EXPECT_EQ(read->count, q.registers);
        }
        // Nine steps, then the read has ended.
        EXPECT_FALSE(PlusConfigReadOf(type, 0));
        EXPECT_FALSE(PlusConfigReadOf(type, 10));
    }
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
    // The same value means different things per type: for oil, 1 is a wiper variant with index 1;
    // for turbidity, 1 is index 1 without a wiper. A value beyond those listed still counts as a
    // wiper but has configuration index -1.
    for (const auto &c : cases) {
        EXPECT_EQ(PlusWiperVariant(c.type, c.value), c.wiper) << c.value;
        EXPECT_EQ(PlusConfigurationIndex(c.type, c.value), c.index) << c.value;
    }
}

TEST(PlusValues, StatusBitsOneToFiveDriveTheIndicators)
{
    // Indicator i follows status bit i + 1: 0x003E holds bits 1 to 5 and sets each indicator,
    // 0x0001 holds only bit 0 and sets none, and 2 << i holds just the indicator's own bit.
    for (int i = 0; i < WiperIndicatorCount; ++i) {
        EXPECT_TRUE(WiperIndicatorSet(0x003E, i)) << i;
        EXPECT_FALSE(WiperIndicatorSet(0x0001, i)) << i;
        EXPECT_EQ(WiperIndicatorSet(uint16_t(2u << i), i), true) << i;
    }
    // 0x0004 is bit 2, the bit of indicator 1, so indicator 0 stays off.
    EXPECT_FALSE(WiperIndicatorSet(0x0004, 0));
}

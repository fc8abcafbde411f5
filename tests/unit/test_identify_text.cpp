/*
 * Checks identification's text helpers: firmware numbers shown from hundredths, production dates
 * from a register with day in the high byte and month in the low, and serials shown as a type
 * offset plus a 16-bit register. SerialRegisterValue is checked as ShownSerialNumber's inverse,
 * then each accepted value round-trips.
 */
#include "app/core/identify.h"

#include <gtest/gtest.h>

TEST(IdentifyText, FirmwareVersions)
{
    // 5 gives "0.05" and 1050 gives "10.50": always two fraction digits, and no cap on the whole
    // part.
    const std::pair<int, const char *> cases[] = {{310, "3.10"}, {99, "0.99"}, {1050, "10.50"}, {5, "0.05"},
                                                  {999, "9.99"}, {1000, "10.00"}};
    for (auto [v, text] : cases)
        EXPECT_EQ(FirmwareText(v), text) << v;
}

TEST(IdentifyText, DateAndSerial)
{
    EXPECT_EQ(ProductionDateText(uint16_t(5 << 8 | 3), 2021), "5.3.2021");
    EXPECT_EQ(ProductionDateText(uint16_t(31 << 8 | 12), 1999), "31.12.1999");
    EXPECT_EQ(ShownSerialNumber(70000, 123), 70123);
    // 70000 + 65535 shows as 135535, beyond the register's own range.
    EXPECT_EQ(ShownSerialNumber(70000, 65535), 135535);
    EXPECT_EQ(ShownSerialNumber(0, 123), 123);
    EXPECT_EQ(ShownSerialNumber(0, 65535), 65535);
}

// Writing back what identification shows: the inverse of the shown serial and
// the date registers in identification's layout.
TEST(IdentifyText, SerialAndDateRegistersToWrite)
{
    struct Case {
        long offset;   // the type's shown offset
        long long shown;
        std::optional<uint16_t> reg;
    };
    // A shown number is refused when shown minus offset falls below 1 or above 65535: 70000 at
    // offset 70000 gives 0, and 65536 at offset 0 gives 65536.
    const Case cases[] = {
        {0, 4711, 4711},   {0, 1, 1},        {0, 65535, 65535},       {0, 0, std::nullopt},
        {0, 65536, std::nullopt}, {0, -5, std::nullopt}, {70000, 70123, 123}, {70000, 135535, 65535},
        {70000, 70000, std::nullopt}, {70000, 123, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SerialRegisterValue(c.offset, c.shown), c.reg) << c.offset << " " << c.shown;
    for (const Case &c : cases) {
        if (c.reg) {
            EXPECT_EQ(ShownSerialNumber(c.offset, *c.reg), c.shown);
        }
    }
    EXPECT_EQ(DayMonthRegister(5, 3), 5 << 8 | 3);
    EXPECT_EQ(ProductionDateText(DayMonthRegister(31, 12), 1999), "31.12.1999");
}

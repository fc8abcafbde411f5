#include "app/core/identify.h"

#include <gtest/gtest.h>

TEST(IdentifyText, FirmwareVersions)
{
    const std::pair<int, const char *> cases[] = {{310, "3.10"}, {99, "0.99"}, {1050, "10.50"}, {5, "0.05"},
                                                  {999, "9.99"}, {1000, "10.00"}};
    for (auto [v, text] : cases)
        EXPECT_EQ(FirmwareText(v), text) << v;
}

TEST(IdentifyText, DateAndSerial)
{
    EXPECT_EQ(ProductionDateText(uint16_t(5 << 8 | 3), 2021), "5.3.2021");
    EXPECT_EQ(ProductionDateText(uint16_t(31 << 8 | 12), 1999), "31.12.1999");
    EXPECT_EQ(ShownSerialNumber(109, 123), 70123);
    EXPECT_EQ(ShownSerialNumber(116, 123), 70123);
    EXPECT_EQ(ShownSerialNumber(101, 123), 123);
    EXPECT_EQ(ShownSerialNumber(115, 65535), 65535);
}

// Writing back what identification shows: the inverse of the shown serial and
// the date registers in identification's layout.
TEST(IdentifyText, SerialAndDateRegistersToWrite)
{
    struct Case {
        int type;
        long long shown;
        std::optional<uint16_t> reg;
    };
    const Case cases[] = {
        {103, 4711, 4711},   {103, 1, 1},        {103, 65535, 65535},       {103, 0, std::nullopt},
        {103, 65536, std::nullopt}, {101, -5, std::nullopt}, {109, 70123, 123}, {116, 135535, 65535},
        {109, 70000, std::nullopt}, {116, 123, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SerialRegisterValue(c.type, c.shown), c.reg) << c.type << " " << c.shown;
    for (const Case &c : cases) {
        if (c.reg) {
            EXPECT_EQ(ShownSerialNumber(c.type, *c.reg), c.shown);
        }
    }
    EXPECT_EQ(DayMonthRegister(5, 3), 5 << 8 | 3);
    EXPECT_EQ(ProductionDateText(DayMonthRegister(31, 12), 1999), "31.12.1999");
}

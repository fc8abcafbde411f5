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

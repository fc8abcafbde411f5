// Frames the program hands to the port all reach the device, in order, also
// when the device has not taken the one before yet.
#include "support/app_fixture.h"

#include "app/core/transport.h"

#include <vector>

namespace {

class FramesOnLineTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ConnectSimulator();
        device->setReadDelay(200);
    }
    void Write(uint8_t function, uint16_t reg, uint16_t value)
    {
        PrepareSingleWrite(CommandBlock, function, reg, value);
        Main()->CmdTimerTimer();
    }
    void WriteFloat(uint16_t reg, float value)
    {
        PrepareFloatWrite(CommandBlock, 16, CurrentSlaveId, reg, value);
        Main()->CmdTimerTimer();
    }
};

TEST_F(FramesOnLineTest, BackToBackFramesReachASlowDeviceInOrder)
{
    // Each round the second frame is written before the device has read the
    // first; a clear of the output before a frame used to lose the first here.
    for (uint16_t round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        device->clearRequests();
        Write(6, 300, round);
        WriteFloat(302, 1.5f);
        Write(0x60, 245, uint16_t(0x9200 + round));
        EXPECT_TRUE(device->requests().empty()) << "the device read before the frames were all written";
        EXPECT_TRUE(WaitForRequests(3));
        const std::vector<sim::Request> got = device->requests();
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].function, 6);
        EXPECT_EQ(got[0].address, 300);
        EXPECT_EQ(got[0].countOrValue, round);
        EXPECT_EQ(got[1].function, 16);
        EXPECT_EQ(got[1].address, 302);
        EXPECT_FLOAT_EQ(sim::registersToFloat(got[1].values.at(0), got[1].values.at(1)), 1.5f);
        EXPECT_EQ(got[2].function, 0x60);
        EXPECT_EQ(got[2].address, 245);
        EXPECT_EQ(got[2].countOrValue, 0x9200 + round);
        EXPECT_EQ(device->holding(300), round);
    }
}

} // namespace

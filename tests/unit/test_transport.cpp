// Frames, CRC and the float conventions of the transport.
#include "app/core/transport.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
// Copies n bytes from p into a vector, so whole frames compare with EXPECT_EQ and a mismatch
// prints each byte.
std::vector<uint8_t> bytes(const uint8_t *p, size_t n) { return {p, p + n}; }
} // namespace

// CrcModbus takes the length first. A length of zero or below returns the start value 0xFFFF
// untouched, and so does 1025 bytes, while 1024 bytes is computed: the test pins 1024 as accepted
// and 1025 as refused.
TEST(Crc, KnownVectors)
{
    const uint8_t a[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x07};
    // On the wire the low byte goes first, so this value appears as 04 08 after the same six bytes
    // in CheckFrame.
    EXPECT_EQ(CrcModbus(6, a), 0x0804);
    const uint8_t b[] = {0x01, 0x04, 0x01, 0x01, 0x00, 0x0E};
    EXPECT_EQ(CrcModbus(6, b), 0xF221);
    EXPECT_EQ(CrcModbus(0, a), 0xFFFF);
    EXPECT_EQ(CrcModbus(-3, a), 0xFFFF);
    std::vector<uint8_t> big(1025, 0x55);
    EXPECT_EQ(CrcModbus(1025, big.data()), 0xFFFF);
    EXPECT_NE(CrcModbus(1024, big.data()), 0xFFFF);
}

// Pins the first four entries of CrcTable, so a table built another way fails here before any
// frame test does.
TEST(Crc, TableEntries)
{
    EXPECT_EQ(CrcTable[0], 0x0000);
    EXPECT_EQ(CrcTable[1], 0xC0C1);
    EXPECT_EQ(CrcTable[2], 0xC181);
    EXPECT_EQ(CrcTable[3], 0x0140);
}

// CheckFrameCrc takes the length without the CRC and compares the two bytes after it. It returns 1
// on a match, and 0 once a single bit of byte 3 is flipped.
TEST(Crc, CheckFrame)
{
    uint8_t f[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x07, 0x04, 0x08};
    EXPECT_EQ(CheckFrameCrc(6, f), 1);
    f[3] ^= 0x01;
    EXPECT_EQ(CheckFrameCrc(6, f), 0);
}

TEST(Frames, LeadingAnswerIsFramedByItsOwnHeader)
{
    // Appends the CRC low byte first, the order CheckFrameCrc reads.
    auto withCrc = [](std::vector<uint8_t> f) {
        const uint16_t crc = CrcModbus(int(f.size()), f.data());
        f.push_back(crc & 0xFF);
        f.push_back(crc >> 8);
        return f;
    };
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        // The expected result: the byte count of the first complete answer, -1 while more bytes
        // are needed to decide, or 0 when the start cannot be an answer.
        int length;
    };
    // Slave 1, function 3, byte count 2 and two data bytes: 3 + 2 + 2 CRC bytes = 7.
    const std::vector<uint8_t> probe = withCrc({1, 3, 2, 0, 0x65});
    std::vector<uint8_t> probeThenMore = probe;
    probeThenMore.insert(probeThenMore.end(), {1, 3, 14});
    std::vector<uint8_t> badCrc = probe;
    badCrc.back() ^= 1;
    // Function 4 with byte count 28, filled to 31 bytes, plus the CRC makes 33. Cut to 20 bytes,
    // it still needs more bytes, so the result is -1.
    const std::vector<uint8_t> full14 = withCrc([] {
        std::vector<uint8_t> f = {1, 4, 28};
        f.resize(31, 0x22);
        return f;
    }());
    // A read's answer is framed by its byte count (3 + count + 2). Echoes of functions 6, 16 and
    // 0x60 are a fixed 8 bytes, and an exception (function with 0x80 set) is 5. Bytes of a
    // following frame do not change the length.
    const Case cases[] = {
        {"a probe's answer", probe, 7},
        {"a probe's answer and the start of the next", probeThenMore, 7},
        {"a read's answer", full14, 33},
        {"a read's answer not yet complete", std::vector<uint8_t>(full14.begin(), full14.begin() + 20), -1},
        {"a write's echo", withCrc({1, 6, 0, 3, 0, 7}), 8},
        {"a block write's answer", withCrc({1, 16, 0, 20, 0, 2}), 8},
        {"the maker function's answer", withCrc({1, 0x60, 0, 208, 0, 1}), 8},
        {"an exception", withCrc({1, 0x83, 2}), 5},
        {"a wrong CRC", badCrc, 0},
        {"an odd byte count", withCrc({1, 3, 3, 0, 0, 0}), 0},
        {"an unknown function", withCrc({1, 7, 0, 0, 0, 0}), 0},
        {"two bytes", {1, 3}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LeadingAnswerLength(c.bytes.data(), c.bytes.size()), c.length);
    }
}

TEST(Frames, SingleFramesForReadsAndWrites)
{
    // An empty expect checks only the slave, the function and the CRC, not the whole frame.
    struct Case { uint8_t function, slave; uint16_t reg, value; std::vector<uint8_t> expect; };
    const Case cases[] = {
        {3, 1, 0, 7, {0x01, 0x03, 0x00, 0x00, 0x00, 0x07, 0x04, 0x08}},
        {4, 1, 0x0101, 0x0E, {0x01, 0x04, 0x01, 0x01, 0x00, 0x0E, 0x21, 0xF2}},
        {6, 0, 3, 1, {}},
        {96, 5, 249, 0, {}},
    };
    // Address and value are laid out high byte first: register 0x0101 and value 0x000E give 01 01
    // 00 0E.
    for (const Case &c : cases) {
        TCommandBlock cb;
        cb.FunctionCode = c.function;
        cb.SlaveId = c.slave;
        cb.setAddress(c.reg);
        cb.setValue(c.value);
        uint8_t frame[TxFrameSize];
        ASSERT_EQ(BuildSingleFrame(cb, frame), 8u) << int(c.function);
        EXPECT_EQ(frame[0], c.slave);
        EXPECT_EQ(frame[1], c.function);
        EXPECT_EQ(CheckFrameCrc(6, frame), 1);
        if (!c.expect.empty()) {
            EXPECT_EQ(bytes(frame, 8), c.expect);
        }
    }
}

// PrepareFloatWrite fills a function-16 write of one float to register 20 (0x0014): a 7-byte head,
// 4 data bytes and the CRC make 13. It clears RequestCode and expects the 8-byte echo.
TEST(Frames, FloatBlockWriteOfOne)
{
    TCommandBlock cb;
    PrepareFloatWrite(cb, 16, 1, 20, 1.0f);
    uint8_t frame[TxFrameSize];
    const size_t n = BuildBlockFrame(cb, frame);
    ASSERT_EQ(n, 13u);
    // The float 1.0 (0x3F800000) goes out as 00 00 80 3F.
    const std::vector<uint8_t> head = {0x01, 0x10, 0x00, 0x14, 0x00, 0x02, 0x04, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(bytes(frame, 11), head);
    EXPECT_EQ(CheckFrameCrc(11, frame), 1);
    EXPECT_EQ(cb.RequestCode, RequestNone);
    EXPECT_EQ(cb.ExpectedLength, 8);
}

// Each block frame that is built needs a block-write function and a nonzero ByteCount.
// BuildSingleFrame refuses function 16, and refuses function 3 while ByteCount is set.
TEST(Frames, CombinationsThatSendNothing)
{
    uint8_t frame[TxFrameSize];
    TCommandBlock cb;
    cb.FunctionCode = 16;
    cb.ByteCount = 0;
    EXPECT_EQ(BuildSingleFrame(cb, frame), 0u);
    EXPECT_EQ(BuildBlockFrame(cb, frame), 0u);
    cb.FunctionCode = 3;
    cb.ByteCount = 4;   // a read while a block write is pending
    EXPECT_EQ(BuildSingleFrame(cb, frame), 0u);
    EXPECT_EQ(BuildBlockFrame(cb, frame), 0u);
    cb.FunctionCode = 96;
    cb.ByteCount = 8;   // would not fit the 16-byte send buffer
    EXPECT_EQ(BuildBlockFrame(cb, frame), 0u);
    cb.ByteCount = 6;   // three registers: 15 bytes
    // 7 head bytes + 6 data + 2 CRC = 15 fits, while 8 data bytes would make 17.
    EXPECT_EQ(BuildBlockFrame(cb, frame), 15u);
}

// Reads carry the float as 3F 80 00 00, the reverse of the 00 00 80 3F that PackFloat writes for
// the same value.
TEST(Floats, ReadOrderIsNotTheWriteOrder)
{
    // The answer 01 04 04 00 00 3F 80 + CRC holds the float 1.0.
    uint8_t rx[16] = {0x01, 0x04, 0x04, 0x00, 0x00, 0x3F, 0x80};
    // The CRC over the seven answer bytes, stored low byte first so CheckFrameCrc(7, rx) accepts
    // the frame.
    const uint16_t crc = CrcModbus(7, rx);
    rx[7] = crc & 0xFF;
    rx[8] = crc >> 8;
    EXPECT_EQ(CheckFrameCrc(7, rx), 1);
    EXPECT_FLOAT_EQ(RxFloat(rx, 0), 1.0f);
    uint8_t packed[4];
    PackFloat(1.0f, packed);
    EXPECT_EQ(bytes(packed, 4), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F}));
    // -2.5 is 0xC0200000, packed in the same order as 1.0.
    PackFloat(-2.5f, packed);
    EXPECT_EQ(bytes(packed, 4), (std::vector<uint8_t>{0x00, 0x00, 0x20, 0xC0}));
}

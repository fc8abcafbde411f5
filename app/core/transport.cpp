/*
 * Holds the shared request state (command block, send frame, receive buffer, current slave id) and
 * the Modbus RTU helpers around it. The Prepare functions fill a command block, BuildSingleFrame
 * or BuildBlockFrame turn it into a frame with its CRC, and answers are delimited with
 * LeadingAnswerLength and read with RxRegister and RxFloat.
 */
#include "app/core/transport.h"

#include <cstring>
#include <utility>

TCommandBlock CommandBlock;
uint8_t TxFrame[TxFrameSize];
uint8_t RxBuffer[RxBufferSize];
uint8_t CurrentSlaveId = 1;

namespace {
constexpr uint16_t crcEntry(uint16_t i)
{
    uint16_t c = i;
    for (int k = 0; k < 8; ++k)
        c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
    return c;
}

template <size_t... I>
constexpr std::array<uint16_t, sizeof...(I)> makeTable(std::index_sequence<I...>)
{
    return {crcEntry(uint16_t(I))...};
}
} // namespace

const std::array<uint16_t, 256> CrcTable = makeTable(std::make_index_sequence<256>());

uint16_t CrcModbus(int length, const uint8_t *data)
{
    uint16_t crc = 0xFFFF;
    // A length outside 1..1024 returns the start value, with no data folded in.
    if (length <= 0 || length > 1024)
        return crc;
    for (int i = 0; i < length; ++i)
        crc = uint16_t((crc >> 8) ^ CrcTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}

int CheckFrameCrc(int n, const uint8_t *data)
{
    if (n < 0)
        return 0;
    const uint16_t crc = CrcModbus(n, data);
    // Reads data[n] and data[n+1], so the buffer must hold n + 2 bytes; the low CRC byte comes
    // first.
    return (data[n] == (crc & 0xFF) && data[n + 1] == (crc >> 8)) ? 1 : 0;
}

int LeadingAnswerLength(const uint8_t *data, size_t n)
{
    if (n < 3)
        return -1;
    const uint8_t function = data[1];
    size_t length = 0;
    if (function & 0x80)
        length = 5;   // exception: slave, function, code, CRC
    else if (function == 3 || function == 4)
        length = (data[2] % 2 == 0) ? 5u + data[2] : 0u;   // whole registers only
    else if (function == 6 || function == 16 || function == 96)
        length = 8;
    if (length == 0)
        return 0;
    // The header gives a length the received bytes do not yet reach: wait for more.
    if (n < length)
        return -1;
    return CheckFrameCrc(int(length) - 2, data) ? int(length) : 0;
}

static size_t appendCrc(uint8_t *frame, size_t n)
{
    const uint16_t crc = CrcModbus(int(n), frame);
    frame[n] = crc & 0xFF;
    frame[n + 1] = crc >> 8;
    return n + 2;
}

size_t BuildSingleFrame(const TCommandBlock &cb, uint8_t *frame)
{
    const uint8_t f = cb.FunctionCode;
    // A nonzero ByteCount marks a block write, which never becomes a single frame; a built single
    // frame is always 8 bytes.
    if (!(f == 6 || f == 3 || f == 4 || f == 96) || cb.ByteCount != 0)
        return 0;
    frame[0] = cb.SlaveId;
    frame[1] = f;
    frame[2] = cb.AddressHi;
    frame[3] = cb.AddressLo;
    frame[4] = cb.ValueHi;
    frame[5] = cb.ValueLo;
    return appendCrc(frame, 6);
}

size_t BuildBlockFrame(const TCommandBlock &cb, uint8_t *frame)
{
    const uint8_t f = cb.FunctionCode;
    // The frame must fit the send buffer: 7 header bytes, data, 2 CRC bytes.
    if (!(f == 16 || f == 96) || cb.ByteCount == 0 || cb.ByteCount + 9u > TxFrameSize
        || cb.ByteCount > sizeof(cb.WriteData))
        return 0;
    frame[0] = cb.SlaveId2;
    frame[1] = f;
    frame[2] = cb.Address2Hi;
    frame[3] = cb.Address2Lo;
    frame[4] = cb.QuantityHi;
    frame[5] = cb.QuantityLo;
    frame[6] = cb.ByteCount;
    std::memcpy(frame + 7, cb.WriteData, cb.ByteCount);
    return appendCrc(frame, 7u + cb.ByteCount);
}

float RxFloat(const uint8_t *rx, int k)
{
    // Register k holds the low 16 bits and register k+1 the high 16.
    const uint32_t bits = uint32_t(RxRegister(rx, k + 1)) << 16 | RxRegister(rx, k);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void PackFloat(float value, uint8_t *out4)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // Shifting fixes the byte order as least significant first, whatever the host's order.
    for (int i = 0; i < 4; ++i)
        out4[i] = uint8_t(bits >> (8 * i));
}

void PrepareFloatWrite(TCommandBlock &cb, uint8_t function, uint8_t slave, uint16_t reg, float value)
{
    cb.RequestCode = RequestNone;
    cb.ExpectedLength = 8;
    cb.FunctionCode = function;
    cb.SlaveId2 = slave;
    cb.setAddress2(reg);
    cb.setQuantity(2);
    cb.ByteCount = 4;
    PackFloat(value, cb.WriteData);
}

void PrepareRead(TCommandBlock &cb, uint8_t requestCode, uint8_t function, uint16_t reg, uint16_t count)
{
    cb.RequestCode = requestCode;
    // Slave, function, count, 2 bytes per register and 2 CRC bytes: a count of 2 gives 9.
    cb.ExpectedLength = uint16_t(5 + 2 * count);
    cb.FunctionCode = function;
    cb.setAddress(reg);
    // SlaveId and ByteCount keep their previous values; BuildSingleFrame only builds when
    // ByteCount is 0.
    cb.setValue(count);
}

void PrepareSingleWrite(TCommandBlock &cb, uint8_t function, uint16_t reg, uint16_t value)
{
    cb.RequestCode = RequestNone;
    cb.ExpectedLength = 8;
    cb.FunctionCode = function;
    cb.setAddress(reg);
    cb.setValue(value);
}

// The single outstanding Modbus request, its frame and the receive buffer.
// Plain data and functions: no windows, no port.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum RequestCodes : uint8_t {
    RequestIdentify = 1,
    RequestLfConfig = 2,
    RequestLfLive = 3,
    RequestQjOilConfig = 4,
    RequestQjOilLive = 5,
    RequestPhConfig = 6,
    RequestPhLive = 7,
    RequestO2Config = 8,
    RequestO2Live = 9,
    RequestRedoxConfig = 10,
    RequestRedoxLive = 11,
    RequestIseConfig = 12,
    RequestIseLive = 13,
    RequestMbcanConfig = 14,
    RequestTurbidityConfig = 15,
    RequestTurbidityLive = 16,
    RequestLfRaw = 18,
    RequestStromConfig = 19,
    RequestStromLive = 20,
    RequestRohoelConfig = 21,
    RequestRohoelLive = 22,
    RequestStromoutConfig = 23,
    RequestRelaisConfig = 24,
    RequestPulsConfig = 25,
    RequestPulsLive = 26,
    RequestQjOil2Config = 27,
    RequestQjOil2Live = 28,
    RequestTurbidity2Config = 29,
    RequestTurbidity2Live = 30,
    RequestVoltageConfig = 31,
    RequestVoltageLive = 32,
    RequestIdentityReadBack = 33,   // serial number and date after writing them
    RequestIdSearch = 88,
    RequestNone = 99,
};

struct TCommandBlock {
    uint8_t RequestCode = 0;
    uint16_t ExpectedLength = 0;
    uint8_t FunctionCode = 0;
    uint8_t SlaveId = 0;
    uint8_t AddressHi = 0, AddressLo = 0;
    uint8_t ValueHi = 0, ValueLo = 0;
    uint8_t SlaveId2 = 0;
    uint8_t Address2Hi = 0, Address2Lo = 0;
    uint8_t QuantityHi = 0, QuantityLo = 0;
    uint8_t ByteCount = 0;
    uint8_t WriteData[8] = {};

    // Conveniences for senders; they only fill fields.
    void setAddress(uint16_t reg) { AddressHi = reg >> 8; AddressLo = reg & 0xFF; }
    void setValue(uint16_t v) { ValueHi = v >> 8; ValueLo = v & 0xFF; }
    void setAddress2(uint16_t reg) { Address2Hi = reg >> 8; Address2Lo = reg & 0xFF; }
    void setQuantity(uint16_t q) { QuantityHi = q >> 8; QuantityLo = q & 0xFF; }
};

constexpr size_t TxFrameSize = 16;
constexpr size_t RxBufferSize = 2048;

extern TCommandBlock CommandBlock;
extern uint8_t TxFrame[TxFrameSize];
extern uint8_t RxBuffer[RxBufferSize];
extern uint8_t CurrentSlaveId;

// Table of the reflected polynomial 0xA001.
extern const std::array<uint16_t, 256> CrcTable;

// CRC-16/MODBUS; 0xFFFF for a length outside 1..1024.
uint16_t CrcModbus(int length, const uint8_t *data);
// 1 when the CRC of the first n bytes equals the two bytes after them (low byte first).
int CheckFrameCrc(int n, const uint8_t *data);

// Length of the complete answer frame at the start of the n bytes at `data`,
// taken from its own header and confirmed by its CRC; 0 when no answer frame
// starts there, -1 when one may start there that has not fully arrived.
int LeadingAnswerLength(const uint8_t *data, size_t n);

// The frames CmdTimerTimer sends, built from a command block into `frame`.
// Each returns the frame length, or 0 when the block asks for no such frame.
size_t BuildSingleFrame(const TCommandBlock &cb, uint8_t *frame);
size_t BuildBlockFrame(const TCommandBlock &cb, uint8_t *frame);

// Register and float conventions of the devices.
inline uint16_t RxRegister(const uint8_t *rx, int k) { return uint16_t(rx[3 + 2 * k] << 8 | rx[4 + 2 * k]); }
// A float read from registers k, k+1 of an answer: bits = reg(k+1) * 65536 + reg(k).
float RxFloat(const uint8_t *rx, int k);
// The four memory bytes of a float, least significant first, as a block write sends them.
void PackFloat(float value, uint8_t *out4);

// Fills the block for a one-float block write (two registers) to `reg` of `slave`.
void PrepareFloatWrite(TCommandBlock &cb, uint8_t function, uint8_t slave, uint16_t reg, float value);
// Fills the block for a read of `count` registers.
void PrepareRead(TCommandBlock &cb, uint8_t requestCode, uint8_t function, uint16_t reg, uint16_t count);
// Fills the block for a single-register write (function 6 or 96).
void PrepareSingleWrite(TCommandBlock &cb, uint8_t function, uint16_t reg, uint16_t value);

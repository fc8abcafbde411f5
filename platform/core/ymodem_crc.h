#pragma once

// YMODEM framing: CRC-16/XMODEM and the blocks the sender puts on the wire.
// Plain functions so they can be checked without a port.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace ymodem {

constexpr char SOH = 0x01;
constexpr char STX = 0x02;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char CAN = 0x18;
constexpr char CRC_REQUEST = 'C';
constexpr char CPMEOF = 0x1A;  // pads the last data block

constexpr int SHORT_BLOCK = 128;
constexpr int LONG_BLOCK = 1024;

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection.
quint16 crc16(QByteArrayView data);

// One frame: SOH/STX, block number, its complement, the payload padded with
// `pad` to `blockSize` (128 or 1024), CRC high byte first.
QByteArray buildBlock(quint8 blockNumber, QByteArrayView payload, int blockSize, char pad);

// Block 0: base name, NUL, size in decimal, NUL padding. 128 bytes unless the
// name is too long for it.
QByteArray headerBlock(const QString &baseName, qint64 size);

// The all-NUL block 0 that closes the batch.
QByteArray endOfBatchBlock();

// A data block for up to 1024 bytes of file data; a tail that fits in 128
// bytes goes into a short block.
QByteArray dataBlock(quint8 blockNumber, QByteArrayView chunk);

}  // namespace ymodem

/*
 * Builds YMODEM frames with a CRC-16 computed through a 256-entry table made at compile time.
 * buildBlock is the one place a frame is laid out, and the header, end-of-batch and data helpers
 * only choose its block number, size and pad byte.
 */
#include "platform/core/ymodem_crc.h"

#include <array>

namespace ymodem {

namespace {

constexpr std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        // Each entry is the CRC of one byte fed most significant bit first through the polynomial.
        quint16 crc = quint16(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr auto kTable = makeTable();

}  // namespace

quint16 crc16(QByteArrayView data)
{
    quint16 crc = 0;
    for (char c : data)
        crc = quint16((crc << 8) ^ kTable[((crc >> 8) ^ quint8(c)) & 0xFF]);
    return crc;
}

QByteArray buildBlock(quint8 blockNumber, QByteArrayView payload, int blockSize, char pad)
{
    Q_ASSERT(blockSize == SHORT_BLOCK || blockSize == LONG_BLOCK);
    Q_ASSERT(payload.size() <= blockSize);
    QByteArray frame;
    frame.reserve(3 + blockSize + 2);
    frame.append(blockSize == SHORT_BLOCK ? SOH : STX);
    frame.append(char(blockNumber));
    frame.append(char(~blockNumber));
    frame.append(payload.data(), payload.size());
    frame.append(blockSize - payload.size(), pad);
    // The CRC covers only the padded payload, not the SOH/STX byte or the two block number bytes.
    const quint16 crc = crc16(QByteArrayView(frame).sliced(3, blockSize));
    frame.append(char(crc >> 8));
    frame.append(char(crc & 0xFF));
    return frame;
}

QByteArray headerBlock(const QString &baseName, qint64 size)
{
    // The receiver gets the name as 8-bit text, as the instruments' boot
    // loaders expect.
    QByteArray payload = baseName.toLatin1();
    payload.append('\0');
    payload.append(QByteArray::number(size));
    // A payload of fewer than 128 bytes fits a short block; "a.bin", NUL, "300" is 9 bytes and
    // gets 119 NULs of padding.
    const int blockSize = payload.size() < SHORT_BLOCK ? SHORT_BLOCK : LONG_BLOCK;
    if (payload.size() >= blockSize)
        payload.truncate(blockSize - 1);
    return buildBlock(0, payload, blockSize, '\0');
}

QByteArray endOfBatchBlock()
{
    return buildBlock(0, {}, SHORT_BLOCK, '\0');
}

QByteArray dataBlock(quint8 blockNumber, QByteArrayView chunk)
{
    // A 100-byte tail becomes a 128-byte block with 28 CPMEOF bytes; 129 bytes need a 1024-byte
    // block.
    const int blockSize = chunk.size() <= SHORT_BLOCK ? SHORT_BLOCK : LONG_BLOCK;
    return buildBlock(blockNumber, chunk, blockSize, CPMEOF);
}

}  // namespace ymodem

#include "protocols/core/activex_checkbox.h"

#include <QtEndian>

#include <vector>

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
constexpr qsizetype kMaxStream = 1 << 20;  // far above any control's properties

quint16 U16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 U32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// The compound file, read as far as one stream needs it. Every offset is
// checked against the file, every chain against loops.
struct Storage {
    const QByteArray &file;
    int shift = 9;
    int miniShift = 6;
    std::vector<quint32> fat;
    QString error;

    explicit Storage(const QByteArray &f) : file(f) {}

    qsizetype sectorSize() const { return qsizetype(1) << shift; }

    // File offset of a sector; -1 when it lies outside the file.
    qsizetype sectorAt(quint32 sector) const
    {
        const qint64 at = (qint64(sector) + 1) << shift;
        return at + sectorSize() <= file.size() ? qsizetype(at) : -1;
    }

    std::vector<quint32> chain(quint32 start, const std::vector<quint32> &table) const
    {
        std::vector<quint32> out;
        for (quint32 s = start; s != kEndOfChain; s = table[s]) {
            if (s >= table.size() || out.size() > table.size())
                return {};
            out.push_back(s);
        }
        return out;
    }

    bool read()
    {
        if (file.size() < 512 || !file.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
            return false;
        shift = U16(file, 0x1E);
        miniShift = U16(file, 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return false;
        const quint32 fatSectors = U32(file, 0x2C);
        std::vector<quint32> fatList;
        for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i)
            fatList.push_back(U32(file, 0x4C + 4 * i));
        // Further FAT sectors are listed in the DIFAT chain.
        const qsizetype perDifat = sectorSize() / 4 - 1;
        quint32 difat = U32(file, 0x44);
        for (quint32 n = 0; fatList.size() < fatSectors && n < U32(file, 0x48); ++n) {
            const qsizetype at = sectorAt(difat);
            if (at < 0)
                return false;
            for (qsizetype i = 0; i < perDifat && fatList.size() < fatSectors; ++i)
                fatList.push_back(U32(file, at + 4 * i));
            difat = U32(file, at + 4 * perDifat);
        }
        if (fatList.size() != fatSectors)
            return false;
        for (quint32 sector : fatList) {
            const qsizetype at = sectorAt(sector);
            if (at < 0)
                return false;
            for (qsizetype i = 0; i < sectorSize() / 4; ++i)
                fat.push_back(U32(file, at + 4 * i));
        }
        return true;
    }

    // The file offset of each byte of the named stream in the root storage.
    bool streamBytes(const QString &name, std::vector<qsizetype> *map) const
    {
        const std::vector<quint32> dirSectors = chain(U32(file, 0x30), fat);
        if (dirSectors.empty())
            return false;
        auto entryAt = [&](size_t i) -> qsizetype {
            const size_t perSector = size_t(sectorSize() / 128);
            if (i / perSector >= dirSectors.size())
                return -1;
            const qsizetype at = sectorAt(dirSectors[i / perSector]);
            return at < 0 ? -1 : at + qsizetype(i % perSector) * 128;
        };
        const qsizetype root = entryAt(0);
        if (root < 0 || file.at(root + 0x42) != 5)
            return false;
        qsizetype found = -1;
        for (size_t i = 1; found < 0; ++i) {
            const qsizetype at = entryAt(i);
            if (at < 0)
                break;
            const int bytes = U16(file, at + 0x40);
            if (file.at(at + 0x42) != 2 || bytes < 2 || bytes > 64)
                continue;
            const QString entryName = QString::fromUtf16(
                reinterpret_cast<const char16_t *>(file.constData() + at), bytes / 2 - 1);
            if (entryName.compare(name, Qt::CaseInsensitive) == 0)
                found = at;
        }
        if (found < 0)
            return false;
        const quint32 start = U32(file, found + 0x74);
        const quint32 size = U32(file, found + 0x78);
        if (size > quint32(kMaxStream))
            return false;
        map->clear();
        if (size >= U32(file, 0x38)) {
            for (quint32 s : chain(start, fat)) {
                const qsizetype at = sectorAt(s);
                if (at < 0)
                    return false;
                for (qsizetype i = 0; i < sectorSize() && map->size() < size; ++i)
                    map->push_back(at + i);
            }
            return map->size() == size;
        }
        // A small stream lies in mini sectors inside the root's stream.
        std::vector<quint32> miniFat;
        for (quint32 s : chain(U32(file, 0x3C), fat)) {
            const qsizetype at = sectorAt(s);
            if (at < 0)
                return false;
            for (qsizetype i = 0; i < sectorSize() / 4; ++i)
                miniFat.push_back(U32(file, at + 4 * i));
        }
        const std::vector<quint32> miniStream = chain(U32(file, root + 0x74), fat);
        const qsizetype miniSize = qsizetype(1) << miniShift;
        for (quint32 m : chain(start, miniFat)) {
            const qint64 pos = qint64(m) << miniShift;
            if (size_t(pos >> shift) >= miniStream.size())
                return false;
            const qsizetype at = sectorAt(miniStream[size_t(pos >> shift)]);
            if (at < 0)
                return false;
            for (qsizetype i = 0; i < miniSize && map->size() < size; ++i)
                map->push_back(at + qsizetype(pos & (sectorSize() - 1)) + i);
        }
        return map->size() == size;
    }
};

}  // namespace

QString SetActiveXCheckBoxValue(QByteArray &storage, bool checked)
{
    const QString damaged = QStringLiteral("Steuerelement-Daten nicht lesbar");
    Storage file(storage);
    std::vector<qsizetype> map;
    if (!file.read() || !file.streamBytes(QStringLiteral("contents"), &map))
        return damaged;
    QByteArray s;
    for (qsizetype at : map)
        s.append(storage.at(at));

    // The control's properties: version 2.0, their size, which are stored,
    // then the fixed-size ones (each aligned to its size), then the sizes and
    // strings of the rest.
    if (s.size() < 12 || s.at(0) != 0 || s.at(1) != 2)
        return damaged;
    const qsizetype end = 4 + U16(s, 2);
    const quint64 mask = quint64(U32(s, 4)) | (quint64(U32(s, 8)) << 32);
    if (end > s.size())
        return damaged;
    static const struct {
        int bit;
        int size;
    } fixed[] = {{0, 4},  {1, 4},  {2, 4},  {3, 4},  {4, 1},  {5, 1},  {6, 1},  {7, 1},  {9, 2},  {10, 4}, {11, 2},
                 {12, 2}, {13, 2}, {14, 2}, {15, 2}, {16, 1}, {17, 1}, {18, 1}, {20, 1}, {21, 1}, {22, 4}, {23, 4},
                 {24, 4}, {25, 4}, {26, 4}, {27, 2}, {28, 2}, {29, 2}, {32, 4}};
    auto has = [mask](int bit) { return (mask >> bit) & 1; };
    if (!has(22))
        return QStringLiteral("Kontrollk\u00E4stchen ohne gespeicherten Wert");
    qsizetype at = 12;
    qsizetype valueCount = -1, captionCount = 0, groupCount = 0;
    for (const auto &f : fixed) {
        if (!has(f.bit))
            continue;
        at = (at + f.size - 1) / f.size * f.size;
        if (at + f.size > end)
            return damaged;
        if (f.bit == 22)
            valueCount = U32(s, at);
        else if (f.bit == 23)
            captionCount = U32(s, at);
        else if (f.bit == 32)
            groupCount = U32(s, at);
        at += f.size;
    }
    // A string's count is of its bytes; the top bit marks one byte a character.
    auto bytesOf = [](qsizetype count) { return count & 0x7FFFFFFF; };
    auto aligned = [](qsizetype n) { return (n + 3) / 4 * 4; };
    at = aligned(at);
    if (has(8))
        at += 8;  // the size
    const qsizetype value = at;
    at += aligned(bytesOf(valueCount)) + aligned(bytesOf(captionCount)) + aligned(bytesOf(groupCount));
    if (at != end)
        return damaged;  // a layout we do not know: better no document than a wrong box

    // "0" or "1", as one byte (compressed) or one UTF-16 unit.
    const bool compressed = valueCount & 0x80000000;
    if (bytesOf(valueCount) != (compressed ? 1 : 2) || (s.at(value) != '0' && s.at(value) != '1')
        || (!compressed && s.at(value + 1) != 0))
        return QStringLiteral("Kontrollk\u00E4stchen mit einem Wert au\u00DFer 0 und 1");
    storage[map[size_t(value)]] = checked ? '1' : '0';
    return {};
}

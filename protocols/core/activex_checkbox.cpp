#include "protocols/core/activex_checkbox.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
constexpr quint32 kFree = 0xFFFFFFFFu;
constexpr qsizetype kMaxStream = 1 << 20;  // far above any control's properties

quint16 U16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 U32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

void Put32(QByteArray &b, qsizetype at, quint32 value)
{
    qToLittleEndian(value, b.data() + at);
}

void Append32(QByteArray &b, quint32 value)
{
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, value);
}

// One stream of the file: its chain, and where each byte of the room those
// sectors give lies in the file.
struct Stream {
    qsizetype entry = -1;  // its directory entry
    quint32 size = 0;
    bool mini = false;
    std::vector<quint32> sectors;
    std::vector<qsizetype> room;
};

// The compound file, read as far as one stream needs it. Every count is
// believed only as far as the file has sectors for it, every chain is
// checked against loops, every offset against the file.
struct Storage {
    QByteArray &file;
    int shift = 9;
    int miniShift = 6;
    quint32 sectors = 0;  // whole sectors behind the header
    quint32 cutoff = 4096;  // smaller streams lie in mini sectors
    std::vector<quint32> fat;
    bool miniRead = false;
    std::vector<quint32> miniFat;
    std::vector<qsizetype> miniFatAt;  // where each mini FAT entry lies in the file
    std::vector<quint32> miniStream;   // the root's chain, which holds the mini sectors
    qsizetype root = -1;

    explicit Storage(QByteArray &f) : file(f) {}

    qsizetype sectorSize() const { return qsizetype(1) << shift; }

    // File offset of a sector; -1 when it lies outside the file.
    qsizetype sectorAt(quint32 sector) const { return sector < sectors ? (qsizetype(sector) + 1) << shift : -1; }

    // A chain through `table`; empty when it leaves the table or runs
    // longer than the table, which only a loop does.
    static std::vector<quint32> chain(quint32 start, const std::vector<quint32> &table)
    {
        std::vector<quint32> out;
        for (quint32 s = start; s != kEndOfChain; s = table[s]) {
            if (s >= table.size() || out.size() >= table.size())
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
        const qint64 whole = (qint64(file.size()) >> shift) - 1;
        if (whole < 1 || whole > 0x7FFFFFFF)
            return false;
        sectors = quint32(whole);
        cutoff = U32(file, 0x38);
        const quint32 fatSectors = U32(file, 0x2C);
        const quint32 difatSectors = U32(file, 0x48);
        if (fatSectors == 0 || fatSectors > sectors || difatSectors > sectors)
            return false;
        std::vector<quint32> fatList;
        for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i)
            fatList.push_back(U32(file, 0x4C + 4 * i));
        // Further FAT sectors are listed in the DIFAT chain, each of its sectors once.
        const qsizetype perDifat = sectorSize() / 4 - 1;
        std::vector<bool> seen(sectors);
        quint32 difat = U32(file, 0x44);
        for (quint32 n = 0; fatList.size() < fatSectors && n < difatSectors; ++n) {
            const qsizetype at = sectorAt(difat);
            if (at < 0 || seen[difat])
                return false;
            seen[difat] = true;
            for (qsizetype i = 0; i < perDifat && fatList.size() < fatSectors; ++i)
                fatList.push_back(U32(file, at + 4 * i));
            difat = U32(file, at + 4 * perDifat);
        }
        if (fatList.size() != fatSectors)
            return false;
        fat.reserve(fatList.size() * size_t(sectorSize() / 4));
        for (quint32 sector : fatList) {
            const qsizetype at = sectorAt(sector);
            if (at < 0)
                return false;
            for (qsizetype i = 0; i < sectorSize() / 4; ++i)
                fat.push_back(U32(file, at + 4 * i));
        }
        return true;
    }

    bool readMini()
    {
        if (miniRead)
            return true;
        for (quint32 s : chain(U32(file, 0x3C), fat)) {
            const qsizetype at = sectorAt(s);
            if (at < 0)
                return false;
            for (qsizetype i = 0; i < sectorSize() / 4; ++i) {
                miniFat.push_back(U32(file, at + 4 * i));
                miniFatAt.push_back(at + 4 * i);
            }
        }
        miniStream = chain(U32(file, root + 0x74), fat);
        miniRead = true;
        return true;
    }

    // File offset of a mini sector; -1 when the root's stream does not hold it.
    qsizetype miniAt(quint32 m) const
    {
        const qint64 pos = qint64(m) << miniShift;
        const size_t index = size_t(pos >> shift);
        if (index >= miniStream.size())
            return -1;
        const qsizetype at = sectorAt(miniStream[index]);
        return at < 0 ? -1 : at + qsizetype(pos & (sectorSize() - 1));
    }

    bool addRoom(Stream &s, quint32 sector)
    {
        const qsizetype at = s.mini ? miniAt(sector) : sectorAt(sector);
        const qsizetype unit = s.mini ? qsizetype(1) << miniShift : sectorSize();
        if (at < 0)
            return false;
        for (qsizetype i = 0; i < unit; ++i)
            s.room.push_back(at + i);
        return true;
    }

    // The named stream of the root storage.
    bool stream(const QString &name, Stream *out)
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
        root = entryAt(0);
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
        Stream &s = *out;
        s = Stream();
        s.entry = found;
        s.size = U32(file, found + 0x78);
        if (s.size > quint32(kMaxStream))
            return false;
        s.mini = s.size < cutoff;
        if (s.mini && !readMini())
            return false;
        // Only the sectors its size needs: a longer chain adds nothing to read.
        const qsizetype unit = s.mini ? qsizetype(1) << miniShift : sectorSize();
        const size_t needed = size_t((qsizetype(s.size) + unit - 1) / unit);
        const std::vector<quint32> all = chain(U32(file, found + 0x74), s.mini ? miniFat : fat);
        if (all.size() < needed)
            return false;
        s.sectors.assign(all.begin(), all.begin() + qsizetype(needed));
        for (quint32 sector : s.sectors)
            if (!addRoom(s, sector))
                return false;
        return true;
    }

    // Room for `size` bytes: free mini sectors that the root's stream holds
    // are linked to the stream's chain. False when the file has none to spare.
    bool grow(Stream &s, quint32 size)
    {
        if (s.mini && size >= cutoff)
            return false;  // it would have to move into sectors of its own
        if (qsizetype(size) <= qsizetype(s.room.size()))
            return true;
        if (!s.mini)
            return false;
        const qint64 held = (qint64(miniStream.size()) << shift) >> miniShift;
        const quint32 limit = quint32(std::min<qint64>(qint64(miniFat.size()), held));
        quint32 next = 0;
        while (qsizetype(size) > qsizetype(s.room.size())) {
            while (next < limit && miniFat[next] != kFree)
                ++next;
            if (next >= limit)
                return false;
            const quint32 m = next;
            if (s.sectors.empty())
                Put32(file, s.entry + 0x74, m);
            else
                Put32(file, miniFatAt[s.sectors.back()], m);
            if (!s.sectors.empty())
                miniFat[s.sectors.back()] = m;
            miniFat[m] = kEndOfChain;
            Put32(file, miniFatAt[m], kEndOfChain);
            s.sectors.push_back(m);
            if (!addRoom(s, m))
                return false;
            const quint32 end = (m + 1) << miniShift;
            if (U32(file, root + 0x78) < end)
                Put32(file, root + 0x78, end);
        }
        return true;
    }

    void write(Stream &s, const QByteArray &bytes)
    {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            file[s.room[size_t(i)]] = bytes.at(i);
        if (quint32(bytes.size()) != s.size) {
            s.size = quint32(bytes.size());
            Put32(file, s.entry + 0x78, s.size);
        }
    }
};

}  // namespace

QString SetActiveXCheckBoxValue(QByteArray &storage, bool checked)
{
    const QString damaged = QStringLiteral("Steuerelement-Daten nicht lesbar");
    QByteArray changed = storage;
    Storage file(changed);
    Stream contents;
    if (!file.read() || !file.stream(QStringLiteral("contents"), &contents))
        return damaged;
    QByteArray s(qsizetype(contents.size), '\0');
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = changed.at(contents.room[size_t(i)]);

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
    auto has = [](quint64 bits, int bit) { return (bits >> bit) & 1; };
    std::array<qsizetype, 33> fieldAt{};
    qsizetype at = 12;
    qsizetype valueCount = 0, captionCount = 0, groupCount = 0;
    for (const auto &f : fixed) {
        if (!has(mask, f.bit))
            continue;
        at = (at + f.size - 1) / f.size * f.size;
        if (at + f.size > end)
            return damaged;
        fieldAt[size_t(f.bit)] = at;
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
    const qsizetype extra = at;
    if (has(mask, 8))
        at += 8;  // the size
    const qsizetype value = at;
    at += aligned(bytesOf(valueCount)) + aligned(bytesOf(captionCount)) + aligned(bytesOf(groupCount));
    if (at != end)
        return damaged;  // a layout we do not know: better no document than a wrong box

    const char digit = checked ? '1' : '0';
    // "0" or "1", as one byte (compressed) or one UTF-16 unit: that byte changes.
    const bool compressed = valueCount & 0x80000000;
    if (bytesOf(valueCount) == (compressed ? 1 : 2) && (s.at(value) == '0' || s.at(value) == '1')
        && (compressed || s.at(value + 1) == 0)) {
        changed[contents.room[size_t(value)]] = digit;
        storage = changed;
        return {};
    }
    if (bytesOf(valueCount) != 0)
        return QStringLiteral("Kontrollk\u00E4stchen mit einem Wert au\u00DFer 0 und 1");

    // No value: a three-state box left at "don't know", or one that stores
    // none. The properties are written anew with the value; what follows
    // them moves behind.
    const quint64 withValue = mask | (quint64(1) << 22);
    QByteArray out = s.left(4);
    Append32(out, quint32(withValue));
    Append32(out, quint32(withValue >> 32));
    for (const auto &f : fixed) {
        if (!has(withValue, f.bit))
            continue;
        while (out.size() % f.size)
            out.append('\0');
        if (f.bit == 22)
            Append32(out, 2);
        else
            out.append(s.mid(fieldAt[size_t(f.bit)], f.size));
    }
    while (out.size() % 4)
        out.append('\0');
    out.append(s.mid(extra, value - extra));
    out.append(digit).append('\0').append(2, '\0');
    out.append(s.mid(value, end - value));  // caption and group name
    if (out.size() - 4 > 0xFFFF)
        return damaged;
    qToLittleEndian(quint16(out.size() - 4), out.data() + 2);
    out.append(s.mid(end));
    if (!file.grow(contents, quint32(out.size())))
        return QStringLiteral("Kontrollk\u00E4stchen ohne Wert (dreifacher Status auf \u201Enicht definiert\u201C), dessen "
                              "Steuerelement-Daten keinen Platz f\u00FCr einen Wert haben: bitte in LibreOffice unter "
                              "\u201EFormular\u201C > \u201ESteuerelement-Eigenschaften\u201C \u201EDreifacher "
                              "Status\u201C auf \u201ENein\u201C und \u201EStandardstatus\u201C auf \u201ENicht "
                              "ausgew\u00E4hlt\u201C stellen");
    file.write(contents, out);
    storage = changed;
    return {};
}

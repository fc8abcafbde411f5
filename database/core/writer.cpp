/*
 * Turns the review page's snapshot into a record ready to be inserted. PrepareRecord finds the
 * device type's table and runs the table's own check, the serial check and the text-length checks.
 * Only then does it copy the serial and the texts into the global record, run the table's prepare
 * hook and build the row with TableRow. A refusal at the row stage puts back the copy taken by
 * keep(), so the global record keeps its changes only for a row that can be written. The writer
 * namespace holds the per-table hooks that the registry names.
 */
#include "database/core/writer.h"

#include "database/core/review.h"

#include <optional>

QString EntryTimeText(const QDateTime &time)
{
    // QTime(0, 0) has zero seconds and milliseconds, so only a time of exactly midnight loses its
    // clock part.
    if (time.time() == QTime(0, 0))
        return time.date().toString("yyyy-MM-dd");
    return time.toString("yyyy-MM-dd HH:mm:ss");
}

QString AnsiText(const QString &text)
{
    // Windows-1252 beyond Latin-1: the characters at 0x80..0x9F.
    static const char32_t extra[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                     0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                     0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    QString out;
    // Each code point is judged on its own. ASCII, 0xA0..0xFF and the table's characters are kept;
    // everything else, including 0x80..0x9F, becomes '?'. A character outside the BMP is one code
    // point, so "ä" followed by an emoji becomes "ä?", two characters.
    for (char32_t c : text.toUcs4()) {
        bool held = c < 0x80 || (c >= 0xA0 && c <= 0xFF);
        for (char32_t e : extra)
            held = held || c == e;
        out += held ? QString::fromUcs4(&c, 1) : QString("?");
    }
    return out;
}

namespace {

struct TextField {
    const char *label;
    QString text;
    int limit;
    QString *target;
};

std::optional<long long> WholeNumber(const QString &text)
{
    bool ok = false;
    // Surrounding blanks are ignored and base 10 is forced. An empty or non-numeric text gives
    // nullopt.
    const long long v = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<long long>(v) : std::nullopt;
}

// Fits any record type that has these six members.
template <typename R>
void ZeroWiper(R &r)
{
    r.WiperMode = 0;
    r.WiperInterval = 0;
    r.WipingOperations = 0;
    r.WiperSwitchOff = 0;
    r.HallDelayLeft = 0;
    r.HallDelayRight = 0;
}

} // namespace

namespace writer {

QString ConductivityCheck(int firmwareVersion, const ReviewSnapshot &)
{
    // Below firmware 300 nothing is checked here; only newer rows store the active set.
    if (firmwareVersion >= 300 && !LfActiveSetOf(LfRecord))
        return QString("The range and mounting code %1 of the conductivity sensor is none of 0 to 3; "
                       "nothing was written.")
            .arg(LfRecord.RangeMountingType);
    return {};
}

void TurbidityPrepare(int firmwareVersion, const ReviewSnapshot &)
{
    if (firmwareVersion < 300)
        TurbidityRecord.GainRef = 0;
}

void PlusTurbidityPrepare(int, const ReviewSnapshot &)
{
    if (Turbidity2Record.ConfigurationType < 2)
        ZeroWiper(Turbidity2Record);
}

void PlusOilPrepare(int, const ReviewSnapshot &)
{
    if (QjOil2Record.ConfigurationType < 1)
        ZeroWiper(QjOil2Record);
}

QString OxygenCheck(int, const ReviewSnapshot &review)
{
    const std::optional<long long> unit = WholeNumber(review.oxygenUnit);
    // The range 0..65535 keeps OxygenPrepare's cast to uint16_t exact.
    if (!unit || *unit < 0 || *unit > 65535)
        return QString("The unit \"%1\" is no unit code; nothing was written.").arg(review.oxygenUnit);
    return {};
}

void OxygenPrepare(int, const ReviewSnapshot &review)
{
    // OxygenCheck passed: the cell holds a unit code.
    O2Record.Einheit = uint16_t(*WholeNumber(review.oxygenUnit));
}

} // namespace writer

QString SerialRefusal(const ProductionTable &t, const QString &text)
{
    // A field left empty by a new search: the previous device's number is gone on purpose.
    if (text.trimmed().isEmpty())
        return "No serial number is set: press \"Next free No\" or type the number into the production "
               "page's serial field; nothing was written.";
    // For example, "70000" is refused by a 16-bit table as above 65535, and "-1" fits only a
    // 32-bit table.
    const std::optional<long long> serial = WholeNumber(text);
    if (!serial)
        return QString("The serial number \"%1\" is not a whole number; nothing was written.").arg(text);
    if (*serial < t.minSerial() || *serial > t.maxSerial())
        return QString("The serial number %1 does not fit table %2 (%3 to %4); nothing was written.")
            .arg(*serial)
            .arg(t.name)
            .arg(t.minSerial())
            .arg(t.maxSerial());
    return {};
}

PreparedRecord PrepareRecord(int deviceType, int firmwareVersion, const ReviewSnapshot &review,
                             const QString &note, const QDateTime &entryTime, const LfRowExtras &lf)
{
    PreparedRecord p;
    // The table is needed for everything after this, so without one nothing else is checked.
    p.table = TableOfDevice(deviceType);
    if (!p.table) {
        p.error = NoTableMessage(deviceType);
        return p;
    }
    const ProductionTable &t = *p.table;

    // Everything is checked before the record changes: the table's own
    // check first, then the serial number and the texts.
    if (t.check) {
        p.error = t.check(firmwareVersion, review);
        if (!p.error.isEmpty())
            return p;
    }
    // Once SerialRefusal has passed, the optional at the next step holds a value.
    p.error = SerialRefusal(t, review.serial);
    if (!p.error.isEmpty())
        return p;
    const std::optional<long long> serial = WholeNumber(review.serial);
    const RecordHead head = t.head();
    // Each limit applies to the converted text, as the column will hold it.
    TextField texts[] = {
        {"firmware text", review.firmware, RecordTextMax, head.firmware},
        {"production date", review.productionDate, RecordTextMax, head.productionDate},
        {"entry time", EntryTimeText(entryTime), RecordTextMax, head.entryTime},
        {"operator name", review.operatorName, RecordTextMax, head.operatorName},
        {"note", note, RecordNoteMax, head.note},
    };
    for (TextField &f : texts) {
        // The conversion comes before the length test. Every kept character is one UTF-16 unit, so
        // size() counts characters.
        f.text = AnsiText(f.text);
        if (f.text.size() > f.limit) {
            p.error = QString("The %1 has %2 characters, the table takes at most %3; nothing was written.")
                          .arg(f.label)
                          .arg(f.text.size())
                          .arg(f.limit);
            return p;
        }
    }

    // Taken after every check and before the first write, so a restore undoes the serial, the
    // texts and the prepare hook alike.
    const std::function<void()> restore = t.keep();
    // The variant tells the serial's width; the range checked in SerialRefusal makes both casts
    // exact.
    if (auto s = std::get_if<uint16_t *>(&head.serial))
        **s = uint16_t(*serial);
    else
        *std::get<int32_t *>(head.serial) = int32_t(*serial);
    for (const TextField &f : texts)
        *f.target = f.text;
    // prepare runs after the texts are set, and still under the snapshot.
    if (t.prepare)
        t.prepare(firmwareVersion, review);

    RowResult row = TableRow(t, firmwareVersion, lf);
    // At this stage only TableRow's non-finite check can refuse; restore() returns the record to
    // its state before this call.
    if (!row.error.isEmpty()) {
        restore();
        p.error = row.error;
        return p;
    }
    p.row = std::move(row.row);
    // A record without a Termination field reports false.
    p.terminationOn = head.termination && *head.termination != 0;
    // Read back from the record, so this is the ANSI-converted text.
    p.operatorName = *head.operatorName;
    return p;
}

/*
 * Lookups and building blocks of the device-type table. Rows keep their insertion order. add
 * rejects a second row for a type code and any answer code another row already claims, so find and
 * forRequest each have at most one match. The steps helpers build write-step lists, and Series
 * pairs edits with handlers one to one.
 */
#include "app/DeviceTypes.h"

#include "app/Device.h"
#include "platform/localisation.h"

#include <algorithm>
#include <stdexcept>

QString TextOf(const QString &keyOrText)
{
    // A key such as "IDS_36" is translated; any other text, such as "Voltage 1", is shown as it
    // stands.
    return keyOrText.startsWith("IDS_") ? T(keyOrText) : keyOrText;
}

QString ProductionNodeText()
{
    return Localisation::instance().language() == 2 ? QStringLiteral("Fertigung") : QStringLiteral("Production");
}

int DeviceTypeRow::lastWriteStep() const
{
    // This is the largest step number, not the count: steps numbered 1, 2 and 5 give 5, and an
    // empty list gives 0.
    int last = 0;
    for (const WriteStep &s : writeSteps)
        last = std::max(last, s.number);
    return last;
}

namespace steps {

Step Marked(int number, QStringList marks, const QString &handler)
{
    Step s;
    s.number = number;
    s.marks = std::move(marks);
    s.handler = handler;
    return s;
}

Step Always(int number, const QString &handler)
{
    Step s;
    s.number = number;
    s.handler = handler;
    return s;
}

Step Last(Step s)
{
    s.end = true;
    return s;
}

void Series(std::vector<Step> &out, int first, const QStringList &edits, const QStringList &handlers)
{
    if (edits.size() != handlers.size())
        throw std::logic_error("write steps from " + std::to_string(first) + ": edits and handlers differ in number");
    for (int i = 0; i < edits.size(); ++i)
        out.push_back(Marked(first + i, {edits[i]}, handlers[i]));
}

} // namespace steps

DeviceTypeRow *DeviceTypeTable::find(int code)
{
    for (DeviceTypeRow &r : m_rows)
        if (r.code == code)
            return &r;
    return nullptr;
}

const DeviceTypeRow *DeviceTypeTable::find(int code) const
{
    // Shares the lookup with the non-const overload; the cast only reaches code that reads.
    return const_cast<DeviceTypeTable *>(this)->find(code);
}

DeviceTypeRow *DeviceTypeTable::forRequest(uint8_t requestCode)
{
    for (DeviceTypeRow &r : m_rows)
        for (uint8_t c : r.requestCodes)
            if (c == requestCode)
                return r.pending || !r.device ? nullptr : &r;
    return nullptr;
}

void DeviceTypeTable::add(DeviceTypeRow row)
{
    if (find(row.code))
        throw std::logic_error("device type " + std::to_string(row.code) + " is served twice");
    for (const DeviceTypeRow &other : m_rows)
        for (uint8_t c : row.requestCodes)
            if (std::find(other.requestCodes.begin(), other.requestCodes.end(), c) != other.requestCodes.end())
                throw std::logic_error("answer code " + std::to_string(c) + " of device type "
                                       + std::to_string(row.code) + " already belongs to type "
                                       + std::to_string(other.code));
    m_rows.push_back(std::move(row));
}

long ShownSerialOffset(const DeviceTypeTable &table, int code)
{
    const DeviceTypeRow *row = table.find(code);
    return row ? row->shownSerialOffset : 0;
}

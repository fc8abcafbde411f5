/*
 * Turns the operator's choices into the conductivity sensor's article numbers and lists the
 * data-sheet types that fit a delivery configuration. A cable-list index becomes a cable code, a
 * sensor type becomes a letter, and both are put into the number's pattern; the OEM address 15 or
 * 16 selects the customer's item number.
 */
#include "protocols/core/article_numbers.h"

namespace {
const char *const kItems[kCableItemCount] = {"0,75", "5", "10", "15", "25", "100", "Eingabe"};
// One code fewer than items: the typed item has none, since CableCode returns the operator's text
// for it.
const char *const kCodes[kCableTypedItem] = {"075", "5", "10", "15", "25", "100"};
} // namespace

const char *CableItemText(int index)
{
    return index >= 0 && index < kCableItemCount ? kItems[index] : "";
}

QString CableCode(int index, const QString &typed)
{
    if (index == kCableTypedItem)
        return typed;
    return index >= 0 && index < kCableTypedItem ? QString::fromLatin1(kCodes[index]) : QString();
}

QChar TypeLetter(SensorType type)
{
    switch (type) {
    case SensorType::Immersion: return u'T';
    case SensorType::Msh: return u'M';
    case SensorType::FlowThrough: break;
    }
    // FlowThrough ends here and gets 'R'.
    return u'R';
}

QString OwnArticleNumber(SensorType type, const QString &cable, int rangeDigit)
{
    // Example: Immersion, cable "10", range digit 2 gives "583 7146-T-10-2".
    return QStringLiteral("583 7146-%1-%2-%3").arg(TypeLetter(type)).arg(cable).arg(rangeDigit);
}

QString OemArticleNumber(const QString &cable, const QString &address)
{
    return QStringLiteral("583 7146-R-%1-1-Q%2").arg(cable, address);
}

bool IsOemAddress(const QString &address)
{
    return address == u"15" || address == u"16";
}

QString OemItemNumber(const QString &address)
{
    if (address == u"15")
        return QStringLiteral("207394651");
    if (address == u"16")
        return QStringLiteral("207394652");
    return QString();
}

DataSheetTypes DataSheetTypesFor(int rangeMountingType, bool oemAddress)
{
    DataSheetTypes t;
    // With 2 the address decides: "15" picks Oem, anything else FlowThrough.
    switch (rangeMountingType) {
    case 0:
    case 1:
        t.immersion = t.msh = true;
        t.chosen = DataSheetTypes::Immersion;
        break;
    case 2:
        t.flowThrough = t.oem = true;
        t.chosen = oemAddress ? DataSheetTypes::Oem : DataSheetTypes::FlowThrough;
        break;
    default:
        t.flowThrough = true;
        t.chosen = DataSheetTypes::FlowThrough;
        break;
    }
    return t;
}

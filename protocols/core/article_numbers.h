// Article numbers of the conductivity sensor as the test-protocol window
// shows them, and the data-sheet types that fit a delivery configuration.
// No widgets: the window passes its choices in.
#pragma once

#include <QString>

// The cable lists' items, in list order; the last one lets the operator type a length.
inline constexpr int kCableItemCount = 7;
inline constexpr int kCableTypedItem = 6;
const char *CableItemText(int index);
// The cable code of a list choice: the item's code, the typed text for the
// last item, empty for no choice.
QString CableCode(int index, const QString &typed);

enum class SensorType { Immersion, FlowThrough, Msh };
QChar TypeLetter(SensorType type);

// "583 7146-<type>-<cable>-<range digit>"
QString OwnArticleNumber(SensorType type, const QString &cable, int rangeDigit);
// The OEM variant: always flow-through, "-1-Q" and the Modbus address.
QString OemArticleNumber(const QString &cable, const QString &address);
// The customer's item number: 15 and 16 only; empty for any other address.
QString OemItemNumber(const QString &address);
// The OEM variant answers at 15 or 16, nothing else.
bool IsOemAddress(const QString &address);

// Placeholder of the own article number before a cable is chosen.
inline const QString kOwnArticlePlaceholder = QStringLiteral("583 7146-R-xxx-1");

// The data-sheet types a delivery configuration (RangeMountingType 0..3) allows.
struct DataSheetTypes {
    bool immersion = false;    // "Kestrom Tauch"
    bool flowThrough = false;  // "Kestrom Durchfluss"
    bool msh = false;          // "Kestrom MSH"
    bool oem = false;          // "Marbeck"
    enum Choice { Immersion, FlowThrough, Oem } chosen = Immersion;
};
// `oemAddress`: the device answers at an OEM address (15 or 16).
DataSheetTypes DataSheetTypesFor(int rangeMountingType, bool oemAddress);

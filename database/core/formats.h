// Texts of stored and recorded values on the review page and in the record
// browser. The locale gives the decimal separator only: no group separators,
// whatever the user's settings.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

// The locale of the user with group separators switched off.
QLocale DisplayLocale(const QLocale &locale = QLocale());

// Exponent form, six significant digits, at least two exponent digits:
// 0.5 as "5.00000E-01" (or "5,00000E-01").
QString ExponentText(float value, const QLocale &locale = DisplayLocale());

// General form of up to 15 significant digits: fixed notation while the
// decimal exponent lies between -4 and 14 (0.0001, 123456789012345), else
// "1.5E-5", "1E15".
QString GeneralFloatText(double value, const QLocale &locale = DisplayLocale());

// 2 to the power of a stored gain index; an index outside 0..30 has no such
// integer and shows as itself.
QString PowerOfTwoText(qlonglong index);

// The code's name from a list indexed by code; a code outside the list shows
// as its number.
QString CodeName(const QStringList &names, qlonglong code);

// The locale's short date (four-digit year) and its time to the second.
QString LocaleDateTimeText(const QDateTime &time, const QLocale &locale = QLocale());

// Name lists of stored codes.
const QStringList &GainNames();             // by gain index 0..7
const QStringList &SensorQuantityNames();   // conductivity output assignment 0..5
const QStringList &MbcanSelectionNames();   // Modbus-CAN sensor type 1..7; 0 is empty

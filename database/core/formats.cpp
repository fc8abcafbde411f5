/*
 * Turns stored numbers, codes and timestamps into display texts, and holds the fixed name lists
 * those codes index into. The number helpers share DisplayLocale, which drops group separators.
 * The date helper widens two-digit years and adds seconds to the locale's short formats.
 */
#include "database/core/formats.h"

#include <QRegularExpression>

#include <cmath>

QLocale DisplayLocale(const QLocale &locale)
{
    QLocale l = locale;
    // Keeps the locale's decimal point but drops thousands separators, so 12345.5 shows as
    // "12345.5" or "12345,5", never as "12,345.5".
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    return l;
}

QString ExponentText(float value, const QLocale &locale)
{
    // Infinities and NaN bypass the locale and show as "INF", "-INF" or "NAN".
    if (!std::isfinite(value))
        return QString::number(double(value)).toUpper();
    // Always five digits after the point: 1234.5 gives 1.23450E+03 in a locale whose decimal point
    // is '.'.
    return DisplayLocale(locale).toString(double(value), 'E', 5);
}

QString GeneralFloatText(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return QString::number(value).toUpper();
    if (value == 0)
        return "0";
    // Round to 15 significant digits first; the notation depends on the
    // rounded value's exponent.
    const QString e = QString::number(std::fabs(value), 'e', 14);   // d.dddddddddddddde±XX
    // The exponent is read from the rounded text, so 9.999999999999999 rounds to
    // 1.00000000000000e+01 and is handled as exponent 1.
    const int exponent = e.mid(e.indexOf('e') + 1).toInt();
    QString digits = e.left(e.indexOf('e')).remove('.');
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    const QString point = DisplayLocale(locale).decimalPoint();
    QString text;
    // Examples: 1234.5 has digits 12345 and exponent 3, giving "1234.5"; 0.00012 has exponent -4,
    // giving "0.00012"; 1e15 gives "1E15"; 100 has digits "1" and exponent 2, and is padded to
    // "100".
    if (exponent >= 15 || exponent < -4) {
        text = digits.left(1);
        if (digits.size() > 1)
            text += point + digits.mid(1);
        text += "E" + QString::number(exponent);
    } else if (exponent < 0) {
        text = "0" + point + QString(-exponent - 1, '0') + digits;
    } else if (digits.size() <= exponent + 1) {
        text = digits + QString(exponent + 1 - digits.size(), '0');
    } else {
        text = digits.left(exponent + 1) + point + digits.mid(exponent + 1);
    }
    return value < 0 ? "-" + text : text;
}

QString PowerOfTwoText(qlonglong index)
{
    // Indexes outside 0..30 are shown as plain numbers, so 1LL << 30 is the largest gain shown.
    // For example, 3 gives "8" and 31 gives "31".
    if (index < 0 || index > 30)
        return QString::number(index);
    return QString::number(1LL << index);
}

QString CodeName(const QStringList &names, qlonglong code)
{
    // A code outside the list, e.g. 9 with an eight-entry list, is shown as its number.
    if (code < 0 || code >= names.size())
        return QString::number(code);
    return names[int(code)];
}

QString LocaleDateTimeText(const QDateTime &time, const QLocale &locale)
{
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // A lone "yy" becomes "yyyy": the production years are told apart at a glance.
    date.replace(QRegularExpression("(?<!y)yy(?!y)"), "yyyy");
    QString clock = locale.timeFormat(QLocale::ShortFormat);
    // A short time format without seconds gets them after the minutes, so "HH:mm" becomes
    // "HH:mm:ss".
    if (!clock.contains('s'))
        clock.replace(QRegularExpression("mm"), "mm:ss");
    return locale.toString(time, date + " " + clock);
}

const QStringList &GainNames()
{
    static const QStringList names = {"1", "2", "4", "8", "16", "32", "64", "128"};
    return names;
}

const QStringList &SensorQuantityNames()
{
    static const QStringList names = {"-none-", "Conductivity", "Temperature", "Conductivity uncomp.",
                                      "Salinity", "TDS"};
    return names;
}

const QStringList &MbcanSelectionNames()
{
    static const QStringList names = {"",
                                      "Turbidity Kestrom flow through",
                                      "Conductivity Kestrom",
                                      "Quenor Oil in water",
                                      "Optical O2",
                                      "Quenor Turbidity",
                                      "Quenor Plus Turbidity",
                                      "Quenor Plus Oil in water"};
    return names;
}

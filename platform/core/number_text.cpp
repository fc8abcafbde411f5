/*
 * Formats doubles as text and reads numbers back from user text. Formatting goes through
 * roundSignificant, which lets printf's %e do the rounding and reports the digits and decimal
 * exponent; the formatters then choose fixed or exponent form from that exponent. Parsing accepts
 * ',' as the decimal point and rejects non-finite results. ScaledRegisterValue offsets, scales and
 * clamps a float into a 16-bit register word.
 */
#include "platform/core/number_text.h"

#include <QLocale>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Rounded to `precision` significant digits: the digits and the decimal exponent
// of the first one (value = d.ddd x 10^exponent).
struct Rounded {
    QString digits;
    int exponent = 0;
    bool negative = false;
};

Rounded roundSignificant(double value, int precision)
{
    char buf[64];
    // For example, 1234.5 at precision 3 prints "1.23e+03", which gives digits "123" and exponent
    // 3. The sign is taken from signbit, so -0.0 still counts as negative.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    Rounded r;
    r.negative = std::signbit(value);
    const QString text = QString::fromLatin1(buf);
    const int e = text.indexOf('e');
    r.digits = text.left(e).remove('.');
    r.exponent = text.mid(e + 1).toInt();
    return r;
}

bool allZero(const QString &digits)
{
    for (QChar c : digits)
        if (c != '0')
            return false;
    return true;
}

QString separator(const QString &decimalPoint)
{
    return decimalPoint.isEmpty() ? QLocale().decimalPoint() : decimalPoint;
}

// The general form strips trailing zeros and omits '+': 1.5e20 at precision 15 gives "1.5E20",
// while the exponent form with 2 exponent digits gives "1.50000000000000E+20".
QString exponentForm(double value, int precision, int expDigits, bool general, const QString &point)
{
    const Rounded r = roundSignificant(value, precision);
    QString mantissa = r.digits.left(1);
    QString rest = r.digits.mid(1);
    if (general) {
        while (rest.endsWith('0'))
            rest.chop(1);
    }
    if (!rest.isEmpty())
        mantissa += point + rest;
    QString exp = QString::number(std::abs(r.exponent)).rightJustified(expDigits, '0');
    QString sign = r.exponent < 0 ? "-" : (general ? "" : "+");
    // A negative value whose digits round to all zeros, -0.0 among them, gets no minus sign.
    const bool zero = allZero(r.digits);
    return (r.negative && !zero ? "-" : "") + mantissa + "E" + sign + exp;
}

} // namespace

QString FloatToStrF(double value, FloatFormat format, int precision, int digits, const QString &decimalPoint)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, 18);
    const QString point = separator(decimalPoint);

    if (format == FloatFormat::Exponent)
        return exponentForm(value, precision, digits, false, point);

    const Rounded r = roundSignificant(value, precision);
    // More integer digits than precision switches to the exponent form: 123456 at precision 4
    // rounds to digits "1235" with exponent 5, and 6 > 4 gives "1.235E5".
    if (r.exponent + 1 > precision)
        return exponentForm(value, precision, 1, true, point);

    // Round once, to the coarser of the two limits, then pad with zeros.
    const int decimals = std::min(digits, precision - 1 - r.exponent);
    char buf[64];
    // For 3.14159 at precision 4 and digits 6, the exponent is 0, so decimals = min(6, 3) = 3.
    // This prints "3.142", which the padding turns into "3.142000".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
    QString text = QString::fromLatin1(buf);
    int have = text.contains('.') ? int(text.size() - text.indexOf('.') - 1) : 0;
    // With no decimals there is no point; for example, 1234 at precision 4 and digits 2 becomes
    // "1234." and then "1234.00".
    if (digits > 0 && !text.contains('.'))
        text += '.';
    while (have < digits) {
        text += '0';
        ++have;
    }
    QString bare = text;
    bare.remove('.');
    const bool zero = allZero(bare);
    text.replace('.', point);
    return (std::signbit(value) && !zero ? "-" : "") + text;
}

QString FloatToStr(double value, const QString &decimalPoint)
{
    if (std::isnan(value) || std::isinf(value))
        return FloatToStrF(value, FloatFormat::Fixed, 15, 0, decimalPoint);
    // Zero returns before the rounding, which keeps -0.0 from printing a sign.
    if (value == 0.0)
        return "0";
    const QString point = separator(decimalPoint);
    const Rounded r = roundSignificant(value, 15);
    // Values below 0.00001 use the exponent form: 0.000001 gives "1E-6".
    if (r.exponent + 1 > 15 || std::fabs(value) < 0.00001)
        return exponentForm(value, 15, 1, true, point);
    char buf[64];
    // 14 minus the exponent decimals keeps 15 significant digits. For 0.1 this prints 15 decimals,
    // and trimming the zeros leaves "0.1".
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 14 - r.exponent), std::fabs(value));
    QString text = QString::fromLatin1(buf);
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    text.replace('.', point);
    return (value < 0 ? "-" : "") + text;
}

std::optional<double> ParseNumber(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Every ',' becomes '.', so "1,5" gives 1.5. The filter below rejects letters other than e/E
    // and any inner blank, so "1 000" fails; the conversion then decides the structure, so "1.2.3"
    // fails there. An overflowing "1e999" ends as nullopt.
    t.replace(',', '.');
    for (QChar c : t)
        if (!(c.isDigit() || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<float> ParseSingle(const QString &text)
{
    const std::optional<double> v = ParseNumber(text);
    // A value beyond float range gives nullopt rather than a float infinity; 3.5e38 is rejected.
    if (!v || std::fabs(*v) > double(FLT_MAX))
        return std::nullopt;
    return float(*v);
}

std::optional<long long> ParseInteger(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // Any character other than a sign and digits fails here, so "12 mm" gives nullopt.
    const long long v = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

QString NotANumberMessage(const QString &text)
{
    return QString("'%1' is not a valid number; nothing was sent.").arg(text.trimmed());
}

QChar SystemDecimalPoint()
{
    const QString dp = QLocale().decimalPoint();
    // An empty locale decimal point falls back to '.', and a longer one gives its first character.
    return dp.isEmpty() ? QChar(u'.') : dp.front();
}

uint16_t ScaledRegisterValue(float value, float offset, float factor, bool rounded)
{
    // Each step is stored as a single, as the devices' own tool did.
    volatile float sum = value + offset;
    // The volatile stores force each intermediate down to single precision before the next step,
    // so no step keeps extra precision.
    volatile float product = sum * factor;
    // Out of what 16 bits can carry (or no number at all): the nearest end, never
    // an undefined cast of an infinity.
    const double t = std::isnan(double(product)) ? 0.0 : rounded ? std::round(double(product)) : std::trunc(double(product));
    // For example, 70000 clamps to 65535. -1.0 becomes 0xFFFF, and -2.6 gives -3 (65533) when
    // rounded but -2 (65534) when truncated.
    const int32_t whole = int32_t(std::clamp(t, -32768.0, 65535.0));
    return uint16_t(uint32_t(whole) & 0xFFFF);
}

// Numbers as the pages show them and as the operator types them. No widgets.
//
// Shown numbers follow the two formats the pages use: fixed point with a
// precision (significant digits) and a number of decimals, and the exponent
// form "1.250000E+01". The decimal separator is the system's; there is never
// a thousands separator.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

enum class FloatFormat {
    Fixed,      // "-ddd.ddd"; too many integer digits for the precision: "1.234568E10"
    Exponent,   // "-d.ddddddE+dd": precision digits, exponent at least `digits` digits
};

// The system's decimal separator.
QChar SystemDecimalPoint();

// `decimalPoint` empty: the system locale's separator.
QString FloatToStrF(double value, FloatFormat format, int precision, int digits,
                    const QString &decimalPoint = QString());
// The general format: up to 15 significant digits, no trailing zeros (1234 for
// 1234.0); exponent form ("1E20", "1.5E-6") beyond that or below 0.00001.
QString FloatToStr(double value, const QString &decimalPoint = QString());

// A number typed by the operator: blanks around it are ignored, "." and ","
// are both taken as the decimal separator, an exponent is allowed. No value
// for anything else (empty text, letters, a thousands separator, inf/nan).
std::optional<double> ParseNumber(const QString &text);
// Same, and the value must fit a single (the registers hold singles).
std::optional<float> ParseSingle(const QString &text);
// A whole number typed by the operator (blanks around it ignored).
std::optional<long long> ParseInteger(const QString &text);

// The message shown when a typed text is no number; nothing is sent then.
QString NotANumberMessage(const QString &text);

// The 16-bit register value of a scaled setting, in single precision as the
// devices expect: trunc((v + offset) * factor); a negative result is sent as
// its two's complement; results beyond -32768..65535 saturate. (TDS 0.237 -> 24, a scaling factor of -1.5 x 1000 ->
// 0xFA24.) `rounded`: to the nearest whole number instead (0.251 x 1000 -> 251, not 250).
uint16_t ScaledRegisterValue(float value, float offset, float factor, bool rounded = false);

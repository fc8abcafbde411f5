// Test-bench files as the conductivity bench writes them: Latin-1 text in
// fixed columns, lines ended by CR LF.
#pragma once

#include <QByteArray>
#include <QList>

namespace bench {

inline constexpr char kMicro = char(0xB5);

// A point line: marker 0..3, reference 15..27, its unit prefix 28, measured
// value 31..43, its prefix 44.
inline QByteArray Point(int k, const char *ref, char refUnit, const char *meas, char measUnit)
{
    QByteArray line = QByteArray::number(k).rightJustified(3, ' ') + '\t';
    line += QByteArray("Punkt").leftJustified(11, ' ');
    line += QByteArray(ref).rightJustified(13, ' ') + refUnit + "S ";
    line += QByteArray(meas).rightJustified(13, ' ') + measUnit + "S";
    return line;
}

// Lines joined with CR LF, as the bench writes them.
inline QByteArray Crlf(const QList<QByteArray> &lines)
{
    return lines.join("\r\n") + "\r\n";
}

inline QByteArray Lf(const QList<QByteArray> &lines)
{
    return lines.join("\n") + "\n";
}

// Points 0..10 at 100, 200, .. 1100 µS, each measured 1 µS high.
inline QList<QByteArray> Range1File(const char *serial = "40123")
{
    QList<QByteArray> lines{QByteArray("Seriennummer: ") + serial, "Datum: 12.05.2024 10:31",
                            "Range: 0-3000" + QByteArray(1, kMicro) + "S"};
    for (int k = 0; k <= 10; ++k)
        lines << Point(k, QByteArray::number(100 + 100 * k).constData(), ' ',
                       QByteArray::number(101 + 100 * k).constData(), ' ');
    return lines;
}

inline QList<QByteArray> Range2File(const char *serial = "40123")
{
    return {QByteArray("Seriennummer: ") + serial,
            "Datum: 13.05.2024",
            "Range: 0-120mS",
            Point(0, "1413", kMicro, "1500", kMicro),  // µS in a mS file
            Point(1, "10", 'm', "9.7", 'm'),
            Point(2, "12,88", 'm', "12.88", 'm')};
}

} // namespace bench

/*
 * Parses test-bench files, stores their values into per-range tables and computes the percent
 * deviations that the tolerance dialog and the validation rows show. ReadTestValueFileAt reads the
 * file and passes the bytes to ReadTestValueFile. That function parses them with
 * ParseTestValueFile and hands the result to StoreTestValueFile. StoreTestValueFile checks the
 * serial number and the range against the chosen button before replacing one range's three tables.
 * TestValues is the shared global set written by default; DeviationRows and ExceedsTolerance read
 * it back after a store.
 */
#include "protocols/core/test_values.h"

#include "platform/core/number_text.h"

#include <QFile>
#include <QList>

#include <cmath>

// Zero-initialised as a static, replaced one range at a time by StoreTestValueFile, and reset by
// ClearTestValues.
TestValueTables TestValues;

namespace {

constexpr int kMaxLineLength = 254;
// Checked after opening but before readAll, so an oversized file is never read into memory.
constexpr qint64 kMaxFileSize = 1 << 20;  // a bench file has a few dozen lines
const QChar kMicro(0xB5);  // the micro sign as the test bench writes it (Latin-1)

QString Quoted(const QString &text)
{
    return QStringLiteral("\u201E%1\u201C").arg(text);
}

// Columns first..first+count-1 as far as the line reaches.
QString Columns(const QString &line, int first, int count)
{
    // Columns are 0-based. A line that ends before first yields an empty string, and one that ends
    // inside the span yields only what is there.
    return first < line.size() ? line.mid(first, count) : QString();
}

QChar Column(const QString &line, int index)
{
    // A null QChar for short lines makes every unit comparison fail, so the value is kept
    // unconverted.
    return index < line.size() ? line.at(index) : QChar();
}

QString PointMarker(int k)
{
    // For example, k = 3 gives "  3\t" and k = 10 gives " 10\t". Point lines are recognised by
    // this substring anywhere in the line.
    return QString::number(k).rightJustified(3, u' ') + u'\t';
}

// The limit or a deviation as the operator reads it: shortest text, the
// system's separator, no grouping.
QString ShortNumber(float value)
{
    // Seven significant digits in 'g' form: 3.0 prints as "3" and 2.5 as "2.5", or "2,5" with a
    // comma separator.
    QString text = QString::number(double(value), 'g', 7);
    text.replace(u'.', SystemDecimalPoint());
    return text;
}

QString Fixed42(double value)
{
    return FloatToStrF(value, FloatFormat::Fixed, 4, 2);
}

}  // namespace

void ClearTestValues(TestValueTables &tables)
{
    tables = TestValueTables{};
}

int FullScale(int range)
{
    // Any range other than 2 counts as range 1.
    return range == 2 ? 120 : 3000;
}

float TestDeviation(float reference, float measured, int range)
{
    // The arithmetic is done in double. For example, reference 1500 and measured 1530 in range 1
    // give 30 / 3000 × 100 = 1.0.
    return float(std::fabs((double(measured) - double(reference)) / FullScale(range)) * 100.0);
}

TestFileParse ParseTestValueFile(const QByteArray &bytes)
{
    TestFileParse result;
    auto refuse = [&result](int line, const QString &why) {
        result.errorLine = line;
        result.error = line > 0 ? QStringLiteral("Zeile %1: %2").arg(line).arg(why) : why;
        return result;
    };

    QList<QByteArray> lines = bytes.split('\n');
    // Without this, a file ending in a line feed would gain an empty last line. Blank lines
    // elsewhere stay and simply match no marker.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the line end of the last line

    TestValueFile file;
    std::vector<int> pointRanges;  // range in force at each point's line
    bool haveSerial = false;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        // The length is measured in bytes after the CR is removed; in Latin-1 that equals the
        // number of characters.
        if (raw.size() > kMaxLineLength)
            return refuse(lineNo, QStringLiteral("länger als %1 Zeichen").arg(kMaxLineLength));
        const QString line = QString::fromLatin1(raw);

        // Serial, date and range lines are tested before point markers, so such a line is never
        // read as a point. A later serial line overwrites an earlier one.
        if (line.contains(QLatin1String("Seriennummer:"))) {
            const QString text = Columns(line, 14, line.size());
            const std::optional<long long> serial = ParseInteger(text);
            if (!serial)
                return refuse(lineNo, QStringLiteral("Seriennummer %1 ist keine Zahl").arg(Quoted(text.trimmed())));
            // Stored as the text of the parsed number; StoreTestValueFile compares serial numbers
            // by value anyway.
            file.serial = QString::number(*serial);
            haveSerial = true;
        } else if (line.contains(QLatin1String("Datum:"))) {
            // Ten characters from column 7, taken without checking.
            file.date = Columns(line, 7, 10);
        } else if (line.contains(QLatin1String("Range:"))) {
            // Only "120" within columns 7..16 switches to range 2. No line switches back.
            if (Columns(line, 7, 10).contains(QLatin1String("120")))
                file.range = 2;  // and stays so for the rest of the file
        } else {
            // The first k whose marker occurs wins. Lines without any marker are skipped without
            // an error.
            for (int k = 0; k < kTestPoints; ++k) {
                if (!line.contains(PointMarker(k)))
                    continue;
                TestValuePoint point;
                point.index = k;
                point.line = lineNo;
                struct Field {
                    int column;
                    int unitColumn;
                    float *target;
                    const char *what;
                } fields[] = {{15, 28, &point.reference, "Referenzwert"}, {31, 44, &point.measured, "Messwert"}};
                for (const Field &f : fields) {
                    const QString text = Columns(line, f.column, 13);
                    const std::optional<float> value = ParseSingle(text);
                    if (!value)
                        return refuse(lineNo, QStringLiteral("%1 %2 von Punkt %3 ist keine Zahl")
                                                  .arg(QString::fromLatin1(f.what), Quoted(text.trimmed()))
                                                  .arg(k));
                    const QChar unit = Column(line, f.unitColumn);
                    float v = *value;
                    // Values are brought to the range's unit. In range 1, "1.5" with unit m
                    // becomes 1500 µS. In range 2, "800" with µ becomes 0.8 mS.
                    if (file.range == 1 && unit == u'm')
                        v = float(double(v) * 1000.0);
                    else if (file.range == 2 && unit == kMicro)
                        v = float(double(v) / 1000.0);
                    *f.target = v;
                }
                // A point index may repeat; StoreTestValueFile writes in file order, so the later
                // line wins.
                file.points.push_back(point);
                pointRanges.push_back(file.range);
                break;
            }
        }
    }

    if (!haveSerial)
        return refuse(0, QStringLiteral("keine Zeile \u201ESeriennummer:\u201C"));
    if (file.points.empty())
        return refuse(0, QStringLiteral("keine Testpunkte"));
    // Units and full scale follow the range in force at each line, so a point
    // read before the "Range:" line belongs to the other range.
    for (size_t i = 0; i < file.points.size(); ++i)
        if (pointRanges[i] != file.range)
            return refuse(file.points[i].line, QStringLiteral("Testpunkt vor der Zeile \u201ERange:\u201C"));
    result.file = std::move(file);
    return result;
}

int ButtonRange(TestFileButton button)
{
    return button == TestFileButton::OwnRange2 ? 2 : 1;
}

int ButtonPointCount(TestFileButton button)
{
    return button == TestFileButton::OwnRange2 ? 8 : kTestPoints;
}

TestFileStore StoreTestValueFile(const TestValueFile &file, TestFileButton button, const QString &sensorSerial,
                                 TestValueTables &tables)
{
    TestFileStore out;
    // The sensor and file serials are compared as numbers, so texts that parse to the same value
    // match.
    const std::optional<long long> sensor = ParseInteger(sensorSerial);
    if (!sensor) {
        out.message = QStringLiteral("Die Seriennummer des Sensors %1 ist keine Zahl.").arg(Quoted(sensorSerial));
        return out;
    }
    if (ParseInteger(file.serial) != sensor) {
        out.message = QStringLiteral("Die Serienummer aus der Datei und dem Sensor stimmen nicht \u00FCberein !!!");
        return out;
    }
    // Both the OEM button and OwnRange1 check against range 1.
    const int range = ButtonRange(button);
    if (file.range != range) {
        auto name = [](int r) {
            return r == 2 ? QStringLiteral("0-120mS") : QStringLiteral("0-3000\u00B5S");
        };
        out.message = QStringLiteral("Die Datei enth\u00E4lt Testwerte f\u00FCr den Messbereich %1, "
                                     "gew\u00E4hlt war der Messbereich %2.")
                          .arg(name(file.range), name(range));
        return out;
    }

    // The tables start at zero, so points the file does not name become 0, and a failed check
    // above leaves the old values untouched.
    TestValueTable reference{}, measured{}, deviation{};
    for (const TestValuePoint &p : file.points) {
        reference[p.index] = p.reference;
        measured[p.index] = p.measured;
        deviation[p.index] = TestDeviation(p.reference, p.measured, range);
    }
    // Only the chosen range's three tables are replaced; the other range keeps its values.
    tables.reference(range) = reference;
    tables.measured(range) = measured;
    tables.deviation(range) = deviation;
    out.stored = true;
    out.date = file.date;
    return out;
}

TestFileStore ReadTestValueFile(const QByteArray &bytes, const QString &fileName, TestFileButton button,
                                const QString &sensorSerial, TestValueTables &tables)
{
    const TestFileParse parsed = ParseTestValueFile(bytes);
    if (!parsed.file) {
        TestFileStore out;
        out.message = QStringLiteral("Die Testdatei %1 wurde nicht \u00FCbernommen:\n%2")
                          .arg(Quoted(fileName), parsed.error);
        return out;
    }
    return StoreTestValueFile(*parsed.file, button, sensorSerial, tables);
}

TestFileStore ReadTestValueFileAt(const QString &path, TestFileButton button, const QString &sensorSerial,
                                  TestValueTables &tables)
{
    QFile file(path);
    // isOpen separates the too-large case from an open failure, so the message names the right
    // cause.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) {
        TestFileStore out;
        out.message = QStringLiteral("Die Testdatei %1 ist nicht lesbar%2.")
                          .arg(Quoted(path), file.isOpen() ? QStringLiteral(" (zu gro\u00DF)")
                                                           : QStringLiteral(" (%1)").arg(file.errorString()));
        return out;
    }
    return ReadTestValueFile(file.readAll(), path, button, sensorSerial, tables);
}

int LargestDeviation(const TestValueTable &deviations, int count)
{
    int m = 0;
    // Starts with index 0 and uses a strict >, so among equal values the earliest wins. A count of
    // 1 or less returns 0, and count is capped at kTestPoints.
    for (int i = 1; i < count && i < kTestPoints; ++i)
        if (deviations[i] > deviations[m])
            m = i;
    return m;
}

std::vector<DeviationRow> DeviationRows(const TestValueTables &tables, int range, int count, float maxToleranz)
{
    std::vector<DeviationRow> rows;
    for (int i = 0; i < count && i < kTestPoints; ++i) {
        DeviationRow row;
        row.reference = Fixed42(tables.reference(range)[i]);
        row.measured = Fixed42(tables.measured(range)[i]);
        row.deviation = Fixed42(tables.deviation(range)[i]);
        // The comparison is strict, as in ExceedsTolerance: a deviation equal to the limit is not
        // marked.
        row.overLimit = tables.deviation(range)[i] > maxToleranz;
        rows.push_back(row);
    }
    return rows;
}

bool ExceedsTolerance(const TestValueTables &tables, int range, int count, float maxToleranz)
{
    // Without this guard, LargestDeviation would still return index 0 and its entry would be
    // compared.
    if (count <= 0)
        return false;
    const TestValueTable &d = tables.deviation(range);
    return d[LargestDeviation(d, count)] > maxToleranz;
}

QStringList DeviationNote(float maxToleranz)
{
    // With a limit of 3.0, the last line reads "von 3% liegen!".
    return {QStringLiteral("Es liegen Testwerte vor, die oberhalb der erlaubten Toleranz"), QString(),
            QStringLiteral("von %1% liegen!").arg(ShortNumber(maxToleranz))};
}

ValidationDeviation ComputeValidationRow(const QString &fullScale, const QString &reference, const QString &measured)
{
    ValidationDeviation out;
    auto given = [](const QString &text) {
        // An empty or placeholder field gives neither a deviation nor a problem, so the row stays
        // quiet while it is being filled in.
        return !text.trimmed().isEmpty() && text.trimmed() != kValidationPlaceholder;
    };
    if (!given(fullScale) || !given(reference) || !given(measured))
        return out;  // nothing to compute yet

    struct Input {
        const QString &text;
        const char *what;
        std::optional<float> value;
    } inputs[] = {{fullScale, "Full Scale Wert", {}}, {reference, "Referenz", {}}, {measured, "Messwert", {}}};
    // Fields are parsed in the order full scale, reference, measured value; the first one that
    // fails is named in the message.
    for (Input &in : inputs) {
        in.value = ParseSingle(in.text);
        if (!in.value) {
            out.problem = QStringLiteral("%1 %2 ist keine Zahl.").arg(QString::fromLatin1(in.what),
                                                                     Quoted(in.text.trimmed()));
            return out;
        }
    }
    const float scale = *inputs[0].value;
    // A zero full scale would divide by zero, so it is reported instead.
    if (scale == 0.0f) {
        out.problem = QStringLiteral("Full Scale Wert 0: keine Abweichung.");
        return out;
    }
    const float deviation =
        float(std::fabs((double(*inputs[1].value) - double(*inputs[2].value)) / double(scale)) * 100.0);
    out.deviation = Fixed42(deviation);
    return out;
}

QString JoinFolderAndName(const QString &folder, const QString &name)
{
    auto isSeparator = [](QChar c) { return c == u'/' || c == u'\\'; };
    QString head = folder;
    // Trailing separators of the folder and leading separators of the name are both removed so
    // exactly one remains. For example, "C:\Vorlagen\" and "a.docx" give "C:\Vorlagen/a.docx".
    while (!head.isEmpty() && isSeparator(head.back()))
        head.chop(1);
    qsizetype start = 0;
    while (start < name.size() && isSeparator(name.at(start)))
        ++start;
    const QString tail = name.mid(start);
    if (head.isEmpty())
        return folder.isEmpty() ? tail : u'/' + tail;  // no folder, or the root
    return head + u'/' + tail;
}

// Test-bench files, their match against the sensor, the tolerance check and
// the validation rows.
#include "platform/core/number_text.h"
#include "protocols/core/test_values.h"
#include "support/bench_files.h"

#include <gtest/gtest.h>

namespace {

QString Sep(QString text)
{
    // Every '.' becomes the system's decimal point, so expected strings follow the locale; this
    // includes dots inside message text.
    return text.replace(u'.', SystemDecimalPoint());
}

using bench::Crlf;
using bench::kMicro;
using bench::Lf;
using bench::Point;
using bench::Range1File;
using bench::Range2File;

// All six tables are set to one value, so any write by a reader shows as a change.
TestValueTables Filled(float value)
{
    TestValueTables t;
    for (TestValueTable *table : {&t.TestReferenceValues, &t.TestMeasuredValues, &t.TestDeviationValues,
                                  &t.TestReferenceValues2, &t.TestMeasuredValues2, &t.TestDeviationValues2})
        table->fill(value);
    return t;
}

// Compares all six tables; it is used to prove that a failed read stored nothing.
bool Same(const TestValueTables &a, const TestValueTables &b)
{
    return a.TestReferenceValues == b.TestReferenceValues && a.TestMeasuredValues == b.TestMeasuredValues
           && a.TestDeviationValues == b.TestDeviationValues && a.TestReferenceValues2 == b.TestReferenceValues2
           && a.TestMeasuredValues2 == b.TestMeasuredValues2 && a.TestDeviationValues2 == b.TestDeviationValues2;
}

}  // namespace

TEST(TestValueFile, TableOfFiles)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        TestFileButton button;
        bool stored;
        const char *messagePart;  // in the message when nothing was stored
    };
    QList<QByteArray> badNumber = Range1File();
    badNumber[4] = Point(1, "1O0", ' ', "101", ' ');  // letter O in line 5
    QList<QByteArray> noSerial = Range1File();
    // Dropping the first line removes the serial line.
    noSerial.removeFirst();
    QList<QByteArray> longLine = Range1File();
    longLine.insert(6, QByteArray(255, 'x'));
    QList<QByteArray> pointBeforeRange = Range2File();
    pointBeforeRange.move(3, 1);  // point 0 now stands in line 2
    QList<QByteArray> noPoints = Range1File();
    // Keeps the first three lines, which leaves no test points.
    noPoints = noPoints.mid(0, 3);

    // A serial written as 040123 matches the expected 40123; a µS file is refused on the mS button
    // and an mS file on both other buttons.
    const Case cases[] = {
        {"matching, CR LF", Crlf(Range1File()), TestFileButton::OwnRange1, true, ""},
        {"matching, LF", Lf(Range1File()), TestFileButton::Oem, true, ""},
        {"matching mS file", Crlf(Range2File()), TestFileButton::OwnRange2, true, ""},
        {"serial with leading zero", Crlf(Range1File("040123")), TestFileButton::Oem, true, ""},
        {"serial mismatch", Crlf(Range1File("40124")), TestFileButton::OwnRange1, false, "stimmen nicht"},
        {"mS file on the 3000 µS button", Crlf(Range2File()), TestFileButton::OwnRange1, false, "Messbereich 0-120mS"},
        {"mS file on the OEM button", Crlf(Range2File()), TestFileButton::Oem, false, "Messbereich 0-120mS"},
        {"µS file on the mS button", Crlf(Range1File()), TestFileButton::OwnRange2, false, "Messbereich 0-3000"},
        {"bad number in line 5", Crlf(badNumber), TestFileButton::OwnRange1, false, "Zeile 5:"},
        {"no serial line", Crlf(noSerial), TestFileButton::OwnRange1, false, "Seriennummer"},
        {"overlong line 7", Crlf(longLine), TestFileButton::OwnRange1, false, "Zeile 7:"},
        {"point before the Range line", Crlf(pointBeforeRange), TestFileButton::OwnRange2, false, "Zeile 2:"},
        {"no points", Crlf(noPoints), TestFileButton::OwnRange1, false, "keine Testpunkte"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Tables are preset to 7, so a failed read that wrote anything would show up.
        TestValueTables tables = Filled(7.0f);
        const TestValueTables before = tables;
        const TestFileStore r = ReadTestValueFile(c.bytes, "bench.txt", c.button, "40123", tables);
        EXPECT_EQ(r.stored, c.stored) << r.message.toStdString();
        if (c.stored) {
            EXPECT_TRUE(r.message.isEmpty());
            EXPECT_FALSE(Same(tables, before));
        } else {
            // On any failure the tables stay exactly as they were, and no date is returned.
            EXPECT_TRUE(Same(tables, before)) << "nothing may be stored";
            EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.messagePart))) << r.message.toStdString();
            EXPECT_FALSE(r.date.has_value());
        }
    }
}

TEST(TestValueFile, ValuesUnitsAndDeviations)
{
    TestValueTables t = Filled(7.0f);
    // Range-1 points k = 0 to 10 have reference 100 + 100k and measured 101 + 100k, so the
    // deviation is |101 - 100| / 3000 × 100.
    TestFileStore r = ReadTestValueFile(Crlf(Range1File()), "a", TestFileButton::OwnRange1, "40123", t);
    ASSERT_TRUE(r.stored);
    EXPECT_EQ(r.date, QString("12.05.2024"));
    for (int k = 0; k <= 10; ++k) {
        EXPECT_FLOAT_EQ(t.TestReferenceValues[k], 100 + 100 * k);
        EXPECT_FLOAT_EQ(t.TestMeasuredValues[k], 101 + 100 * k);
        EXPECT_FLOAT_EQ(t.TestDeviationValues[k], float(1.0 / 3000 * 100));
    }
    // Reading a range-1 file leaves the range-2 tables untouched.
    EXPECT_EQ(t.TestReferenceValues2[0], 7.0f) << "the other range stays";

    r = ReadTestValueFile(Crlf(Range2File()), "b", TestFileButton::OwnRange2, "40123", t);
    ASSERT_TRUE(r.stored);
    EXPECT_FLOAT_EQ(t.TestReferenceValues2[0], 1.413f);  // µ in a mS file divides
    EXPECT_FLOAT_EQ(t.TestMeasuredValues2[0], 1.5f);
    EXPECT_FLOAT_EQ(t.TestReferenceValues2[1], 10.0f);   // m in a mS file changes nothing
    EXPECT_NEAR(t.TestDeviationValues2[1], 0.25, 1e-6);  // |9.7 - 10| / 120 x 100
    EXPECT_FLOAT_EQ(t.TestReferenceValues2[2], 12.88f);  // "," and "." alike
    EXPECT_FLOAT_EQ(t.TestMeasuredValues2[2], 12.88f);
    // Points missing from a file are cleared to 0 rather than kept.
    for (int k = 3; k <= 10; ++k) {
        EXPECT_EQ(t.TestReferenceValues2[k], 0.0f) << "entry " << k << " not in the file is cleared";
        EXPECT_EQ(t.TestMeasuredValues2[k], 0.0f);
        EXPECT_EQ(t.TestDeviationValues2[k], 0.0f);
    }
    EXPECT_FLOAT_EQ(t.TestReferenceValues[10], 1100.0f) << "the range-1 file stays";

    // In a µS file "m" multiplies, µ changes nothing; a later line of a point wins.
    const QList<QByteArray> lines{"Seriennummer: 40123", Point(0, "1.413", 'm', "1400", kMicro),
                                  Point(1, "1000", ' ', "1020", ' '), Point(1, "1000", ' ', "1030", ' ')};
    // Point 1 appears twice with measured 1020 and 1030; the later line wins, giving |1030 - 1000|
    // / 3000 × 100 = 1.0.
    r = ReadTestValueFile(Crlf(lines), "c", TestFileButton::Oem, "40123", t);
    ASSERT_TRUE(r.stored);
    // A file without a date line returns no date.
    EXPECT_FALSE(r.date.has_value()) << "no date line, the field stays";
    EXPECT_FLOAT_EQ(t.TestReferenceValues[0], 1413.0f);
    EXPECT_FLOAT_EQ(t.TestMeasuredValues[0], 1400.0f);
    EXPECT_FLOAT_EQ(t.TestMeasuredValues[1], 1030.0f);
    EXPECT_FLOAT_EQ(t.TestDeviationValues[1], 1.0f);
    EXPECT_EQ(t.TestReferenceValues[2], 0.0f);

    const TestValueTables before = t;
    // A file that cannot be read names its path in the message and leaves the tables as they were.
    r = ReadTestValueFileAt("/nonexistent/bench.txt", TestFileButton::Oem, "40123", t);
    EXPECT_FALSE(r.stored);
    EXPECT_TRUE(r.message.contains("/nonexistent/bench.txt")) << r.message.toStdString();
    EXPECT_TRUE(Same(t, before));
}

TEST(TestValueFile, SerialLineWinsOverAPointMarkerAndShortLines)
{
    // A serial line that also holds the marker of point 3 is a serial line.
    const TestFileParse serial = ParseTestValueFile(Crlf({"Seriennummer: 40123  3\t", Point(0, "1", ' ', "1", ' ')}));
    EXPECT_FALSE(serial.file);
    EXPECT_EQ(serial.errorLine, 1);
    EXPECT_TRUE(serial.error.contains("Seriennummer")) << serial.error.toStdString();

    // A point line cut short after the measured value has no unit; one cut
    // inside the measured value is read as far as it goes.
    const TestFileParse p = ParseTestValueFile(
        Crlf({"Seriennummer: 40123", Point(0, "500", 'm', "510", 'm').left(44), Point(1, "500", ' ', "1510", ' ').left(43)}));
    // Cut at 44, the first point keeps "510" without its unit, while its reference "500 m" becomes
    // 500000; cut at 43, the second point's "1510" is read as 151.
    ASSERT_TRUE(p.file) << p.error.toStdString();
    ASSERT_EQ(p.file->points.size(), 2u);
    EXPECT_FLOAT_EQ(p.file->points[0].reference, 500000.0f);
    EXPECT_FLOAT_EQ(p.file->points[0].measured, 510.0f);
    EXPECT_FLOAT_EQ(p.file->points[1].measured, 151.0f);

    const TestFileParse cut = ParseTestValueFile(Crlf({"Seriennummer: 40123", Point(0, "500", ' ', "510", ' ').left(30)}));
    EXPECT_FALSE(cut.file);
    EXPECT_EQ(cut.errorLine, 2) << "an empty measured value is no number";
}

TEST(ToleranceCheck, LargestDeviationRowsAndNote)
{
    TestValueTables t;
    t.TestReferenceValues = {1000, 1000, 1000};
    t.TestMeasuredValues = {1030, 1100, 1000};
    t.TestDeviationValues = {1.0f, 3.3333333f, 0.0f, 3.3333333f};
    // Entries 1 and 3 tie at 3.33; within 11 entries the earlier index wins, and within 1 entry
    // only index 0 is looked at.
    EXPECT_EQ(LargestDeviation(t.TestDeviationValues, 11), 1) << "of equal values the earliest";
    EXPECT_EQ(LargestDeviation(t.TestDeviationValues, 1), 0);

    // A deviation above the limit fails; one equal to the limit passes.
    EXPECT_TRUE(ExceedsTolerance(t, 1, 11, 3.0f));
    EXPECT_FALSE(ExceedsTolerance(t, 1, 11, 3.3333333f)) << "equal to the limit passes";
    // With a count of 1, only the first point (1.0) is checked.
    EXPECT_FALSE(ExceedsTolerance(t, 1, 1, 3.0f));

    // One row per point up to the count; points beyond the filled values show 0.00.
    const std::vector<DeviationRow> rows = DeviationRows(t, 1, 11, 3.0f);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0].reference, Sep("1000.00"));
    EXPECT_EQ(rows[0].measured, Sep("1030.00"));
    EXPECT_EQ(rows[1].deviation, Sep("3.33"));
    EXPECT_TRUE(rows[1].overLimit);
    EXPECT_FALSE(rows[0].overLimit);
    EXPECT_EQ(rows[4].reference, Sep("0.00"));
    // Range 2 with a count of 8 gives 8 rows.
    EXPECT_EQ(DeviationRows(t, 2, 8, 3.0f).size(), 8u);

    t.TestMeasuredValues[0] = 12345.6f;  // five integer digits: exponent form, no grouping
    EXPECT_EQ(DeviationRows(t, 1, 1, 3.0f)[0].measured, Sep("1.235E4"));

    // The note comes as lines; the join shows an empty middle line, and 3.0 prints as "3".
    EXPECT_EQ(DeviationNote(2.5f).join('|'),
              Sep("Es liegen Testwerte vor, die oberhalb der erlaubten Toleranz||von 2.5% liegen!"));
    EXPECT_EQ(DeviationNote(3.0f).last(), "von 3% liegen!");
}

TEST(ValidationRows, Deviations)
{
    struct Case {
        const char *fullScale, *reference, *measured;
        const char *deviation;     // with "." for the system's separator
        const char *problemPart;   // "" when there is none
    };
    // Deviation is |reference - measured| / full scale × 100; for example 12.5 and 12 over 100
    // give 0.50, and 10 and 9.7 over 120 give 0.25. Commas are accepted, spaces are trimmed, and
    // empty or placeholder fields give no deviation and no problem.
    const Case cases[] = {
        {"100", "12.5", "12", "0.50", ""},
        {"100", "12,5", "12", "0.50", ""},
        {"100", "12", "12.5", "0.50", ""},  // swapped
        {"120", "10", "9.7", "0.25", ""},
        {" 100 ", " 12.5", "12 ", "0.50", ""},
        {"100", "12.5", "<click>", "", ""},  // placeholder: no measured value yet
        {"", "12.5", "12", "", ""},
        {"100", "", "12", "", ""},
        {"0", "1", "2", "", "Full Scale Wert 0"},
        {"100", "abc", "12", "", "Referenz \u201Eabc\u201C"},
        {"100", "12", "1.234,5", "", "Messwert"},
        {"x", "12", "13", "", "Full Scale Wert \u201Ex\u201C"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fullScale) + " / " + c.reference + " / " + c.measured);
        const ValidationDeviation d = ComputeValidationRow(c.fullScale, c.reference, c.measured);
        EXPECT_EQ(d.deviation, Sep(c.deviation));
        if (*c.problemPart)
            EXPECT_TRUE(d.problem.contains(QString::fromUtf8(c.problemPart))) << d.problem.toStdString();
        else
            EXPECT_TRUE(d.problem.isEmpty()) << d.problem.toStdString();
    }
}

TEST(SettingsPaths, FolderAndNameJoinedWithOneSeparator)
{
    // Trailing '/' or '\' on the folder and leading ones on the name collapse into a single '/';
    // an empty folder yields the name alone.
    const char *const cases[][3] = {
        {"/srv/vorlagen", "Zert.docx", "/srv/vorlagen/Zert.docx"},
        {"/srv/vorlagen/", "Zert.docx", "/srv/vorlagen/Zert.docx"},
        {"/srv/vorlagen\\", "Zert.docx", "/srv/vorlagen/Zert.docx"},
        {"/srv/vorlagen//", "/Zert.docx", "/srv/vorlagen/Zert.docx"},
        {"/srv/vorlagen", "\\Zert.docx", "/srv/vorlagen/Zert.docx"},
        {"vorlagen", "Zert.docx", "vorlagen/Zert.docx"},
        {"", "Zert.docx", "Zert.docx"},
        {"/", "Zert.docx", "/Zert.docx"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JoinFolderAndName(c[0], c[1]), QString(c[2])) << c[0] << " + " << c[1];
}

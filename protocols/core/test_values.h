// The conductivity sensor's test values: the six tables the certificates,
// the data sheet and the database row print, the test-bench files that fill
// them, the tolerance check, and the validation rows of the plus sensors.
// No widgets: the test-protocol window feeds texts in and shows what comes out.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

constexpr int kTestPoints = 11;
using TestValueTable = std::array<float, kTestPoints>;

// Range 1 is 0 - 3000 µS (values in µS), range 2 is 0 - 120 mS (values in mS).
// Deviations are percent of the range's full scale.
struct TestValueTables {
    TestValueTable TestReferenceValues{};
    TestValueTable TestMeasuredValues{};
    TestValueTable TestDeviationValues{};
    TestValueTable TestReferenceValues2{};
    TestValueTable TestMeasuredValues2{};
    TestValueTable TestDeviationValues2{};

    TestValueTable &reference(int range) { return range == 2 ? TestReferenceValues2 : TestReferenceValues; }
    TestValueTable &measured(int range) { return range == 2 ? TestMeasuredValues2 : TestMeasuredValues; }
    TestValueTable &deviation(int range) { return range == 2 ? TestDeviationValues2 : TestDeviationValues; }
    const TestValueTable &reference(int range) const { return range == 2 ? TestReferenceValues2 : TestReferenceValues; }
    const TestValueTable &measured(int range) const { return range == 2 ? TestMeasuredValues2 : TestMeasuredValues; }
    const TestValueTable &deviation(int range) const { return range == 2 ? TestDeviationValues2 : TestDeviationValues; }
};

// The program's one set; zero at start, lives for the whole run.
extern TestValueTables TestValues;

void ClearTestValues(TestValueTables &tables = TestValues);

// 3000 for range 1, 120 for range 2.
int FullScale(int range);
// |measured - reference| / full scale x 100, as a single.
float TestDeviation(float reference, float measured, int range);

// ---- test-bench files ----------------------------------------------------

struct TestValuePoint {
    int index = 0;        // 0..10
    float reference = 0;  // in the unit of the file's range
    float measured = 0;
    int line = 0;         // 1-based line of the file
};

struct TestValueFile {
    QString serial;               // digits of the "Seriennummer:" line
    std::optional<QString> date;  // the ten characters of the "Datum:" line
    int range = 1;                // 2 when a "Range:" line names 120
    std::vector<TestValuePoint> points;  // in file order; a later line of a point wins
};

struct TestFileParse {
    std::optional<TestValueFile> file;  // set when the whole file was understood
    int errorLine = 0;                  // 1-based, 0 when the fault is no single line
    QString error;                      // why the file is refused
};

// Reads a whole file (8-bit Latin-1, CR LF or LF). A bad number, a line
// longer than 254 characters, a point line before the "Range:" line of a
// range-2 file, a missing serial line or a file without points refuse the
// file as a whole.
TestFileParse ParseTestValueFile(const QByteArray &bytes);

// The three file buttons of the test-protocol window.
enum class TestFileButton {
    Oem,        // OEM tab, range 1
    OwnRange1,  // own-variant tab, 0 - 3000 µS
    OwnRange2,  // own-variant tab, 0 - 120 mS
};

int ButtonRange(TestFileButton button);
// Entries the button's tolerance check compares and lists: 11, or 8 for range 2.
int ButtonPointCount(TestFileButton button);

struct TestFileStore {
    // Tables written: the button's tab may make its PDF. When false, that
    // tab's "Pdf erzeugen" stays disabled until a matching file is read.
    bool stored = false;
    QString message;       // for the operator when nothing was stored
    std::optional<QString> date;  // for the tab's date field, only when stored
};

// Stores a parsed file for the sensor whose serial number the window shows:
// when serial and range match, every entry of the file's range is replaced
// (entries the file does not name become 0); otherwise nothing is stored.
TestFileStore StoreTestValueFile(const TestValueFile &file, TestFileButton button,
                                 const QString &sensorSerial, TestValueTables &tables = TestValues);

// Parse and store in one go; `fileName` names the file in messages.
TestFileStore ReadTestValueFile(const QByteArray &bytes, const QString &fileName, TestFileButton button,
                                const QString &sensorSerial, TestValueTables &tables = TestValues);
// The same from the file the operator chose; a file that cannot be read is
// named in the message.
TestFileStore ReadTestValueFileAt(const QString &path, TestFileButton button, const QString &sensorSerial,
                                  TestValueTables &tables = TestValues);

// ---- tolerance check -----------------------------------------------------

// Index of the largest of entries 0..count-1; of equal values the earliest.
int LargestDeviation(const TestValueTable &deviations, int count);

struct DeviationRow {
    QString reference;
    QString measured;
    QString deviation;
    bool overLimit = false;  // the cell the dialog fills light yellow
};

// Rows 0..count-1 of a range as the deviation dialog lists them (fixed
// point, four significant digits, two decimals, the system's separator).
std::vector<DeviationRow> DeviationRows(const TestValueTables &tables, int range, int count, float maxToleranz);

// True when a compared entry lies strictly above the limit.
bool ExceedsTolerance(const TestValueTables &tables, int range, int count, float maxToleranz);

// The dialog's note, naming the limit in force.
QStringList DeviationNote(float maxToleranz);

// ---- validation rows -----------------------------------------------------

// Placeholder of an empty measured-value field; it is no value.
inline const QString kValidationPlaceholder = QStringLiteral("<click>");

struct ValidationDeviation {
    QString deviation;  // the deviation field's text; empty when there is none
    QString problem;    // why there is none although something was typed
};

// Deviation of one validation row in percent of the typed full scale.
ValidationDeviation ComputeValidationRow(const QString &fullScale, const QString &reference,
                                         const QString &measured);

// ---- files named in the settings files -----------------------------------

// A folder from the settings files and a file name, joined with one
// separator whether the folder ends in "\", "/" or neither.
QString JoinFolderAndName(const QString &folder, const QString &name);

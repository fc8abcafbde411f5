// Production records as rows of the real tables: column positions and value
// forms, the two vellix meanings, the type-specific zeroing, texts, refusals
// and the connection itself.
#include "db/db_env.h"

#include "database/core/connection.h"
#include "database/core/writer.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

// A fixed time lets the TimeDat column be compared exactly. It is not midnight because
// EntryTimeText drops the time part at midnight.
const QDateTime EntryTime(QDate(2024, 3, 5), QTime(13, 4, 5));

// Converted to std::string so gtest prints readable values when a comparison fails.
std::vector<std::string> Strings(const std::vector<QString> &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

ReviewSnapshot Review(const QString &serial = "4711")
{
    // The defaults are serial 4711, operator "Operator", production date, firmware "3.10", and the
    // "1" that type 104 stores as its unit.
    return {serial, "Operator", "2024-03-01", "3.10", "1"};
}

class DbRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty host fails the ASSERT and skips the test body. The database object is named
        // "db1", the connection name the raw QSqlQuery checks use.
        env = TestDb();
        ASSERT_FALSE(env.host.isEmpty());
        UseTestDbSettings(env);
        StartAfresh();
        db = std::make_unique<ProductionDatabase>("db1");
    }
    void TearDown() override { db.reset(); }

    // Prepares and inserts the record of `type`: empty when written, else the
    // refusal or the server's error.
    QString Write(int type, int firmware, const ReviewSnapshot &review, const QString &note = "note",
                  const LfRowExtras &lf = {})
    {
        // A refusal from PrepareRecord returns before any insert, so refused input never reaches
        // the server. The preset "insert failed" keeps the result non-empty even if insert fails
        // without setting a message.
        const PreparedRecord p = PrepareRecord(type, firmware, review, note, EntryTime, lf);
        if (!p.error.isEmpty())
            return p.error;
        QString error = "insert failed";
        return db->insert(*p.table, p.row, &error) ? QString() : error;
    }

    DbEnv env;
    std::unique_ptr<ProductionDatabase> db;
};

TEST_F(DbRows, EveryTableOnTheServerHasTheProgramsColumnsInOrder)
{
    for (const ProductionTable &t : ProductionTables()) {
        std::vector<QString> expected;
        for (const RecordColumn &c : t.columns())
            expected.push_back(c.name);
        // Names are compared as ordered lists, so a column missing, added or moved on the server
        // all fail.
        EXPECT_EQ(Strings(ServerColumns(t.name)), Strings(expected)) << t.name;
    }
}

// Every field behind a column gets a value of its own; the first two floats
// get 0.1 and 1234567, which show the six-significant-digit form.
void FillDistinct(const ProductionTable &t)
{
    // n counts every column, including those without a field, so values follow column position. A
    // uint16 in column 3 gets 103, an int32 in column 4 gets -1004, and a later float in column 10
    // gets 10.25.
    int n = 0, floats = 0;
    for (const RecordColumn &c : t.columns()) {
        ++n;
        if (auto p = std::get_if<const uint16_t *>(&c.field))
            *const_cast<uint16_t *>(*p) = uint16_t(100 + n);
        else if (auto p = std::get_if<const int32_t *>(&c.field))
            *const_cast<int32_t *>(*p) = -(1000 + n);
        else if (auto p = std::get_if<const float *>(&c.field)) {
            ++floats;
            *const_cast<float *>(*p) = floats == 1 ? 0.1f : floats == 2 ? 1234567.0f : float(n) + 0.25f;
        } else if (auto p = std::get_if<const QString *>(&c.field))
            *const_cast<QString *>(*p) = QString("v%1").arg(n);
    }
}

TEST_F(DbRows, EachTypesRecordIsStoredColumnByColumn)
{
    for (const ProductionTable &t : ProductionTables()) {
        SCOPED_TRACE(t.name);
        FillDistinct(t);
        // Firmware 300 keeps the turbidity sensor's reference gain; vellix takes its older meaning.
        const int firmware = t.deviceType == 101 ? 299 : 300;
        ASSERT_EQ(Write(t.deviceType, firmware, Review(), "note").toStdString(), "");

        const auto rows = Rows(t.name);
        ASSERT_EQ(rows.size(), 1u);
        const std::vector<QVariant> &row = rows[0];
        const RecordColumns columns = t.columns();
        ASSERT_EQ(row.size(), columns.size());
        int floats = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            const RecordColumn &c = columns[i];
            SCOPED_TRACE(c.name);
            if (std::string(c.name) == "TimeDat") {
                EXPECT_EQ(row[i].toDateTime(), EntryTime);
            } else if (auto p = std::get_if<const uint16_t *>(&c.field)) {
                EXPECT_EQ(row[i].toLongLong(), **p);
            } else if (auto p = std::get_if<const int32_t *>(&c.field)) {
                EXPECT_EQ(row[i].toLongLong(), **p);
            } else if (auto p = std::get_if<const float *>(&c.field)) {
                ++floats;
                // Floats are stored with six significant digits: 0.1f comes back as exactly 0.1,
                // and 1234567 as 1234570.
                const double expected = floats == 1 ? 0.1 : floats == 2 ? 1234570.0 : double(**p);
                EXPECT_EQ(row[i].toDouble(), expected);
            } else if (auto p = std::get_if<const QString *>(&c.field)) {
                EXPECT_EQ(row[i].toString().toStdString(), (*p)->toStdString());
            } else {
                // A column with no field behind it, other than TimeDat, must read 0.
                EXPECT_EQ(row[i].toDouble(), 0.0);
            }
        }
        EXPECT_EQ(row[0].toLongLong(), 4711);
        EXPECT_EQ(row[1].toString(), "3.10");
        EXPECT_EQ(row[2].toString(), "2024-03-01");
        // The operator name and the note are always the last two columns.
        EXPECT_EQ(row[columns.size() - 2].toString(), "Operator");
        EXPECT_EQ(row[columns.size() - 1].toString(), "note");
        if (t.deviceType == 104) {
            // For oxygen, column 3 holds the unit taken from the review, not a record field.
            EXPECT_EQ(row[3].toLongLong(), 1);   // the unit from the review page
        }
    }
}

// The vellix row below firmware 300 and from 300 on, for every range and
// mounting code.
TEST_F(DbRows, VellixRowMeaningFollowsTheFirmware)
{
    vellix &r = LfRecord;
    const float range1[4] = {1.5f, 2.5f, 3.5f, 4.5f};
    std::copy(range1, range1 + 4, r.Range1Coefficients);
    r.TemperatureReference = 5.5f;
    r.TemperatureFactor = 6.5f;
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 6; ++i)
            r.CoefficientSets[s][i] = float(10 * s + i) + 0.25f;
    r.TemperatureA0 = 7.5f;
    r.TemperatureA1 = 8.5f;
    r.TdsFactor = 9.5f;
    r.SensorAssignment[0] = 1;
    r.SensorAssignment[1] = 2;
    r.SensorAssignment[2] = 3;
    r.Termination = 1;
    for (int i = 0; i < 8; ++i)
        r.LfCalibrationCounts[i] = uint16_t(101 + i);
    LfRowExtras lf;
    lf.activeSet = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    lf.testReference = {11, 12, 13, 14};
    lf.testMeasured = {21, 22, 23, 24};

    const struct {
        int firmware;
        int rangeMounting;
        double tempA0, tempA1;   // newer rows: range and mounting flags
    } cases[] = {{299, 0, 0, 0}, {299, 3, 0, 0}, {300, 0, 0, 0}, {300, 1, 1, 0}, {300, 2, 0, 1}, {300, 3, 1, 1}};
    int serial = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "firmware " << c.firmware << ", type " << c.rangeMounting);
        r.RangeMountingType = c.rangeMounting;
        ASSERT_EQ(Write(101, c.firmware, Review(QString::number(++serial)), "", lf).toStdString(), "");
        const auto rows = Rows("vellix");
        ASSERT_EQ(rows.size(), size_t(serial));
        const std::vector<QVariant> &row = rows.back();
        ASSERT_EQ(row.size(), 59u);
        ASSERT_EQ(row[0].toInt(), serial);
        // Column numbers 1-based as the table lists them.
        std::vector<double> expected(57, 0.0);
        if (c.firmware < 300) {
            // Below 300, columns 4 to 17 hold the range-1 coefficients, temperature reference and
            // factor, set 0 only, then the temperature A0 and A1. Columns 23 to 56 stay 0.
            const double older[] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 0.25, 1.25, 2.25, 3.25, 4.25, 5.25, 7.5, 8.5};
            std::copy(std::begin(older), std::end(older), expected.begin() + 4);
        } else {
            // From 300 on: columns 4 to 9 hold the active set, 10 to 15 counts 101 to 103 and 105
            // to 107, and 16 to 17 the two flags. Columns 23 to 46 hold the four sets, and 47 to
            // 56 the reference and measured pairs followed by counts 104 and 108.
            const double newer[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 101, 102, 103, 105, 106, 107, c.tempA0, c.tempA1};
            std::copy(std::begin(newer), std::end(newer), expected.begin() + 4);
            for (int s = 0; s < 4; ++s)
                for (int i = 0; i < 6; ++i)
                    expected[size_t(23 + 6 * s + i)] = 10 * s + i + 0.25;
            const double tests[] = {11, 21, 12, 22, 13, 23, 14, 24, 104, 108};
            std::copy(std::begin(tests), std::end(tests), expected.begin() + 47);
        }
        // Columns 18 to 22 are the same in both meanings: TDS factor, the three sensor
        // assignments, and termination.
        expected[18] = 9.5;
        expected[19] = 1;
        expected[20] = 2;
        expected[21] = 3;
        expected[22] = 1;
        for (int column = 4; column <= 56; ++column)
            EXPECT_EQ(row[size_t(column - 1)].toDouble(), expected[size_t(column)]) << "column " << column;
    }
}

TEST_F(DbRows, TypeSpecificZeroingBeforeTheRowIsBuilt)
{
    const QStringList wiper = {"W-Modus", "W-Intervall", "W-Anzahl", "W-StromAus", "W-DelayL", "W-DelayR"};
    auto setWiper = [](quenor_oil2 &r) {
        r.WiperMode = 1;
        r.WiperInterval = 2;
        r.WipingOperations = 3;
        r.WiperSwitchOff = 4;
        r.HallDelayLeft = 5;
        r.HallDelayRight = 6;
    };
    const struct {
        const char *label;
        int type;
        int firmware;
        int configuration;
        QStringList columns;
        std::vector<long long> expected;
    } cases[] = {
        {"turbidity 299", 109, 299, 0, {"Gain-REF"}, {0}},
        {"turbidity 300", 109, 300, 0, {"Gain-REF"}, {5}},
        {"plus turbidity configuration 1", 116, 300, 1, wiper, {0, 0, 0, 0, 0, 0}},
        {"plus turbidity configuration 2", 116, 300, 2, wiper, {1, 2, 3, 4, 5, 6}},
        {"plus oil configuration 0", 115, 300, 0, wiper, {0, 0, 0, 0, 0, 0}},
        {"plus oil configuration 1", 115, 300, 1, wiper, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ClearTables();
        // Non-zero values are set before every write, so a 0 read back can only come from the
        // zeroing. Turbidity keeps GainRef only from 300 on. Plus turbidity keeps the wiper values
        // at configuration 2, and plus oil at configuration 1.
        TurbidityRecord.GainRef = 5;
        setWiper(QjOil2Record);
        setWiper(Turbidity2Record);
        QjOil2Record.ConfigurationType = uint16_t(c.configuration);
        Turbidity2Record.ConfigurationType = uint16_t(c.configuration);
        ASSERT_EQ(Write(c.type, c.firmware, Review()).toStdString(), "");

        QSqlQuery q(QSqlDatabase::database("db1"));
        QStringList quoted;
        for (const QString &name : c.columns)
            quoted << "`" + name + "`";
        // Column names are quoted with backticks because they contain '-'.
        ASSERT_TRUE(q.exec("SELECT " + quoted.join(',') + " FROM `" + TableOfDevice(c.type)->name + "`"));
        ASSERT_TRUE(q.next());
        for (int i = 0; i < c.columns.size(); ++i)
            EXPECT_EQ(q.value(i).toLongLong(), c.expected[size_t(i)]) << c.columns[i].toStdString();
    }
}

TEST_F(DbRows, HostileTextsAreStoredVerbatimAsOneRow)
{
    const struct {
        QString typed;
        QString stored;
    } cases[] = {
        {"O'Brien", "O'Brien"},
        {"back\\slash \\' \\\\", "back\\slash \\' \\\\"},
        {QString::fromUtf8("5 € Müßig ÄÖÜ"), QString::fromUtf8("5 € Müßig ÄÖÜ")},
        {"x'); DROP TABLE ostrel_relais; --", "x'); DROP TABLE ostrel_relais; --"},
        {"\" OR \"1\"=\"1", "\" OR \"1\"=\"1"},
        {"50% _match_", "50% _match_"},
        {"line 1\nline 2", "line 1\nline 2"},
        {"", ""},
        // Outside the tables' code page: one '?' per character, not a failure.
        {QString::fromUtf8("Ω漢😀!"), "?" "?" "?!"},
    };
    long long count = 0;
    // Each text goes into firmware, operator and note. It is read back through a bound serial, and
    // all three columns must hold the expected text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ReviewSnapshot review = Review(QString::number(count + 1));
        review.operatorName = c.typed;
        review.firmware = c.typed;
        ASSERT_EQ(Write(113, 300, review, c.typed).toStdString(), "");
        ASSERT_EQ(RowCount("ostrel_relais"), ++count);
        QSqlQuery q(QSqlDatabase::database("db1"));
        q.prepare("SELECT `Firmware`, `Nachname`, `Notiz` FROM `ostrel_relais` WHERE `SerienNr` = ?");
        q.addBindValue(count);
        ASSERT_TRUE(q.exec());
        ASSERT_TRUE(q.next());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(q.value(i).toString().toStdString(), c.stored.toStdString());
        // An empty note must be stored as an empty string, not NULL.
        EXPECT_FALSE(q.value(2).isNull());
    }
    // The table must still have its ten columns after every text.
    EXPECT_EQ(ServerColumns("ostrel_relais").size(), 10u);
}

TEST_F(DbRows, RefusedInputsWriteNothingAndLeaveTheRecord)
{
    const QString nan = "nan";
    const struct {
        const char *label;
        int type;
        int firmware;
        std::function<void(ReviewSnapshot &, QString &note)> change;
        const char *named;   // the refusal names this
    } cases[] = {
        {"operator 50", 113, 300, [](ReviewSnapshot &r, QString &) { r.operatorName = QString(50, 'o'); },
         "operator name"},
        {"note 100", 113, 300, [](ReviewSnapshot &, QString &n) { n = QString(100, 'n'); }, "note"},
        {"firmware 50", 113, 300, [](ReviewSnapshot &r, QString &) { r.firmware = QString(50, 'f'); },
         "firmware"},
        {"production date 50", 113, 300,
         [](ReviewSnapshot &r, QString &) { r.productionDate = QString(50, 'd'); }, "production date"},
        {"serial 65536 in a 16-bit table", 101, 300, [](ReviewSnapshot &r, QString &) { r.serial = "65536"; },
         "65536"},
        {"negative serial in a 16-bit table", 103, 300, [](ReviewSnapshot &r, QString &) { r.serial = "-1"; },
         "-1"},
        {"serial above the 32-bit range", 109, 300,
         [](ReviewSnapshot &r, QString &) { r.serial = "2147483648"; }, "2147483648"},
        {"serial with letters", 113, 300, [](ReviewSnapshot &r, QString &) { r.serial = "12a"; }, "12a"},
        {"empty serial", 113, 300, [](ReviewSnapshot &r, QString &) { r.serial = ""; }, "serial number"},
        {"oxygen unit not a number", 104, 300, [](ReviewSnapshot &r, QString &) { r.oxygenUnit = "mg/l"; },
         "unit"},
        {"NaN coefficient", 103, 300,
         [](ReviewSnapshot &, QString &) { PhRecord.Coefficients[2] = std::numeric_limits<float>::quiet_NaN(); },
         "pH-A2"},
        {"infinite coefficient", 113, 300,
         [](ReviewSnapshot &, QString &) { RelaisRecord.R2Coefficients[1] = std::numeric_limits<float>::infinity(); },
         "R2-A1"},
        {"infinite active set, newer vellix row", 101, 300,
         [](ReviewSnapshot &, QString &) { LfActiveSet[3] = -std::numeric_limits<float>::infinity(); },
         "Bereich1-A3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ResetProductionRecords();
        RelaisRecord = {};
        // LfActiveSet is zeroed, then copied into lf after the case's change. That way only the
        // active-set case can make it non-finite.
        std::fill(std::begin(LfActiveSet), std::end(LfActiveSet), 0.0f);
        const ProductionTable &t = *TableOfDevice(c.type);
        *t.head().operatorName = "before";
        ReviewSnapshot review = Review();
        QString note = "note";
        c.change(review, note);
        LfRowExtras lf;
        std::copy(std::begin(LfActiveSet), std::end(LfActiveSet), lf.activeSet.begin());

        // Limits: operator, firmware and production date below 50 characters, note below 100.
        // Serials must be 0 to 65535 in 16-bit tables and within the signed 32-bit range
        // elsewhere. Letters, empty serials and non-finite floats are refused.
        const QString error = Write(c.type, c.firmware, review, note, lf);
        EXPECT_TRUE(error.contains(c.named)) << error.toStdString();
        EXPECT_EQ(RowCount(t.name), 0);
        EXPECT_EQ(*t.head().operatorName, "before");
    }
}

TEST_F(DbRows, InputsAtTheLimitsAreWritten)
{
    const struct {
        const char *label;
        int type;
        QString serial;
        QString operatorName;
        QString note;
    } cases[] = {
        {"49-character operator, 99-character note", 113, "1", QString(49, 'o'), QString(99, 'n')},
        {"highest 16-bit serial", 101, "65535", "x", ""},
        {"serial 0", 103, "0", "x", ""},
        {"highest 32-bit serial", 109, "2147483647", "x", ""},
        {"lowest 32-bit serial", 114, "-2147483648", "x", ""},
        {"serial above 16 bits in a 32-bit table", 115, "70000", "x", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ReviewSnapshot review = Review(c.serial);
        review.operatorName = c.operatorName;
        // Each case is one character below a text limit or exactly at a serial bound, and each
        // must store one row with the texts unchanged.
        ASSERT_EQ(Write(c.type, 300, review, c.note).toStdString(), "");
        const auto rows = Rows(TableOfDevice(c.type)->name);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].toString(), c.serial);
        EXPECT_EQ(rows[0][rows[0].size() - 2].toString(), c.operatorName);
        EXPECT_EQ(rows[0][rows[0].size() - 1].toString(), c.note);
        // Tables are cleared after each case, so the next case again finds exactly one row.
        ClearTables();
    }
}

TEST(EntryTime, IsIsoLikeAndMidnightIsTheDateAlone)
{
    EXPECT_EQ(EntryTimeText(QDateTime(QDate(2024, 3, 5), QTime(13, 4, 5))), "2024-03-05 13:04:05");
    EXPECT_EQ(EntryTimeText(QDateTime(QDate(2024, 12, 31), QTime(0, 0, 1))), "2024-12-31 00:00:01");
    // Only exact midnight drops the time; one second past it keeps "00:00:01".
    EXPECT_EQ(EntryTimeText(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), "2024-03-05");
}

TEST(ConnectionSettings, DefaultsAreTheBuiltInValues)
{
    TestDb();   // private settings folder
    // Removing the stored group makes load fall back to its built-in values.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Modbus Tool", "Modbus Tool").remove("ProductionDatabase");
    DatabaseSettings s = DatabaseSettings::load();
    EXPECT_EQ(s.host, "127.0.0.1");
    EXPECT_EQ(s.port, 3306);
    EXPECT_EQ(s.user, "verwaltung");
    EXPECT_EQ(s.password, "brisvel524");
    EXPECT_EQ(s.database, "verwaltung");
    EXPECT_TRUE(s.compression);
    EXPECT_EQ(s.connectTimeoutSeconds, 5);
}

TEST_F(DbRows, WrongPasswordOrPortGivesTheDriversMessageAndWritesNothing)
{
    const struct {
        const char *label;
        std::function<void(DatabaseSettings &)> change;
        const char *driverText;
    } cases[] = {
        {"password", [](DatabaseSettings &s) { s.password = "wrong-secret-4711"; }, "Access denied"},
        {"port", [](DatabaseSettings &s) { s.port = 1; }, "Can't connect"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        DatabaseSettings s = DatabaseSettings::load();
        c.change(s);
        // Each case saves one broken setting. Opening must then fail with the driver's own text,
        // which must not contain the password, and the following write must also fail and store
        // nothing.
        s.save();
        QString error;
        EXPECT_FALSE(db->open(&error));
        EXPECT_TRUE(error.contains(c.driverText)) << error.toStdString();
        EXPECT_FALSE(error.contains(s.password)) << error.toStdString();
        EXPECT_FALSE(db->connected());
        EXPECT_NE(Write(113, 300, Review()).toStdString(), "");
        EXPECT_EQ(RowCount("ostrel_relais"), 0);
        // The working settings are restored before the next case.
        UseTestDbSettings(env);
    }
}

TEST_F(DbRows, ConnectionKilledByTheServerIsReopenedByTheNextWrite)
{
    int connects = 0, disconnects = 0;
    db->afterConnect = [&] { ++connects; };
    db->afterDisconnect = [&] { ++disconnects; };
    QString error;
    ASSERT_TRUE(db->open(&error)) << error.toStdString();
    // The connection is compressed, as the settings say.
    QSqlQuery q(QSqlDatabase::database("db1"));
    ASSERT_TRUE(q.exec("SHOW SESSION STATUS LIKE 'Compression'") && q.next());
    EXPECT_EQ(q.value(1).toString(), "ON");

    // The server kills the program's connection between the two writes. The second write must
    // reconnect, giving two connects, one disconnect and both rows stored.
    ASSERT_EQ(Write(113, 300, Review("1")).toStdString(), "");
    ASSERT_GE(KillProgramConnections(), 1);
    ASSERT_EQ(Write(113, 300, Review("2")).toStdString(), "");
    EXPECT_EQ(RowCount("ostrel_relais"), 2);
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(disconnects, 1);
}

} // namespace

/*
 * Test access to the scratch database server. TestDb makes sure an application object exists and
 * reads the seven MT_DB_* variables. The other helpers work through one admin connection,
 * registered once under the name "test-admin" and reopened when it has gone dead. The program
 * itself gets the non-admin account through UseTestDbSettings. The admin account clears and
 * inspects the production tables, stores bare rows, and lists or kills the program account's
 * server connections. StartAfresh also resets the in-memory records, so each test starts as the
 * program does.
 */
#include "db/db_env.h"

#include "database/core/connection.h"
#include "database/core/tables.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// The connection is added to Qt's registry only once per process. Later calls look it up by name
// without opening it.
QSqlDatabase AdminDb()
{
    const QString name = "test-admin";
    if (!QSqlDatabase::contains(name)) {
        // Calling TestDb here also creates the QCoreApplication that the QMYSQL driver needs,
        // whichever helper is used first.
        const DbEnv env = TestDb();
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", name);
        db.setHostName(env.host);
        db.setPort(env.port);
        db.setUserName(env.adminUser);
        db.setPassword(env.adminPassword);
        db.setDatabaseName(env.name);
    }
    // If opening fails, the failure is recorded and the closed connection is still returned, so
    // each caller's query then reports its own error.
    QSqlDatabase db = QSqlDatabase::database(name, false);
    // A test may have stopped and started the server again.
    if (db.isOpen() && !QSqlQuery(db).exec("SELECT 1"))
        db.close();
    if (!db.isOpen()) {
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    return db;
}

} // namespace

DbEnv TestDb()
{
    // A process without a window gets its own settings folder and the
    // application object the SQL drivers load under.
    static QTemporaryDir config;
    static int argc = 1;
    static char arg0[] = "test-db";
    static char *argv[] = {arg0, nullptr};
    // A GUI fixture may already have made a QApplication; then neither the settings folder nor the
    // application is changed here.
    if (!QCoreApplication::instance()) {
        // Set before the application is made, so the program's settings land in the throwaway
        // folder.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        new QCoreApplication(argc, argv);
    }

    DbEnv env;
    const char *names[] = {"MT_DB_HOST", "MT_DB_PORT", "MT_DB_NAME", "MT_DB_USER",
                           "MT_DB_PASSWORD", "MT_DB_ADMIN_USER", "MT_DB_ADMIN_PASSWORD"};
    // It stops at the first missing variable and returns an empty DbEnv. DbPages::SetUp then stops
    // on the empty host.
    for (const char *n : names) {
        if (!qEnvironmentVariableIsSet(n)) {
            ADD_FAILURE() << n << " is not set: run the database tests through scripts/test.sh, "
                          << "or one binary through scripts/with-db.sh";
            return env;
        }
    }
    env.host = qEnvironmentVariable("MT_DB_HOST");
    // A port that is not a number reads as 0.
    env.port = qEnvironmentVariableIntValue("MT_DB_PORT");
    env.name = qEnvironmentVariable("MT_DB_NAME");
    env.user = qEnvironmentVariable("MT_DB_USER");
    env.password = qEnvironmentVariable("MT_DB_PASSWORD");
    env.adminUser = qEnvironmentVariable("MT_DB_ADMIN_USER");
    env.adminPassword = qEnvironmentVariable("MT_DB_ADMIN_PASSWORD");
    return env;
}

void UseTestDbSettings(const DbEnv &db)
{
    // Uses the program's own account, not the admin one, so the code under test has only that
    // account's rights on the server.
    DatabaseSettings s;
    s.host = db.host;
    s.port = db.port;
    s.user = db.user;
    s.password = db.password;
    s.database = db.name;
    s.save();
}

bool Admin(const QString &statement)
{
    QSqlQuery q(AdminDb());
    const bool ok = q.exec(statement);
    EXPECT_TRUE(ok) << statement.toStdString() << ": " << q.lastError().text().toStdString();
    return ok;
}

void ClearTables()
{
    // Each table is emptied through Admin, so a table the server refuses is recorded as a separate
    // failure and the rest are still cleared.
    for (const ProductionTable &t : ProductionTables())
        Admin(QString("DELETE FROM `%1`").arg(t.name));
}

void StartAfresh()
{
    // Rows first, then the records, the relay module's record and the active set. Values left from
    // an earlier test would otherwise go into the next stored row.
    ClearTables();
    ResetProductionRecords();
    RelaisRecord = {};
    std::fill(std::begin(LfActiveSet), std::end(LfActiveSet), 0.0f);
}

long long RowCount(const QString &table)
{
    QSqlQuery q(AdminDb());
    if (!q.exec(QString("SELECT COUNT(*) FROM `%1`").arg(table)) || !q.next()) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        // -1 marks a failed count and can never be a real one.
        return -1;
    }
    return q.value(0).toLongLong();
}

std::vector<std::vector<QVariant>> Rows(const QString &table)
{
    std::vector<std::vector<QVariant>> rows;
    QSqlQuery q(AdminDb());
    if (!q.exec(QString("SELECT * FROM `%1` ORDER BY `TimeDat`, `SerienNr`").arg(table))) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return rows;
    }
    while (q.next()) {
        std::vector<QVariant> row;
        // The column count is read from the record of each row, so the row takes every column the
        // server returns, in table order.
        for (int i = 0; i < q.record().count(); ++i)
            row.push_back(q.value(i));
        rows.push_back(row);
    }
    return rows;
}

std::vector<QString> ServerColumns(const QString &table)
{
    std::vector<QString> columns;
    QSqlQuery q(AdminDb());
    q.prepare("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? "
              "ORDER BY ORDINAL_POSITION");
    // Restricting to the test database's schema keeps a table of the same name in another database
    // out of the list.
    q.addBindValue(TestDb().name);
    q.addBindValue(table);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    while (q.next())
        columns.push_back(q.value(0).toString());
    return columns;
}

void StoreSerials(const QString &table, const std::vector<long long> &serials)
{
    // Without strict mode the other columns take their implicit defaults.
    Admin("SET SESSION sql_mode = ''");
    for (long long s : serials) {
        QSqlQuery q(AdminDb());
        q.prepare(QString("INSERT INTO `%1` (`SerienNr`) VALUES (?)").arg(table));
        q.addBindValue(s);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    Admin("SET SESSION sql_mode = DEFAULT");
}

namespace {
std::vector<long long> ProgramConnectionIds()
{
    QSqlQuery q(AdminDb());
    // Only the program's account is matched, so the admin connection these helpers use is never
    // counted or killed.
    q.prepare("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = ?");
    q.addBindValue(TestDb().user);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    std::vector<long long> ids;
    while (q.next())
        ids.push_back(q.value(0).toLongLong());
    return ids;
}
} // namespace

int ProgramConnections()
{
    return int(ProgramConnectionIds().size());
}

int KillProgramConnections()
{
    const std::vector<long long> ids = ProgramConnectionIds();
    // Each connection is killed by its server id, one statement per id.
    for (long long id : ids) {
        QSqlQuery q(AdminDb());
        q.prepare("KILL ?");
        q.addBindValue(id);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // Returns how many were found, including any whose KILL the server refused.
    return int(ids.size());
}

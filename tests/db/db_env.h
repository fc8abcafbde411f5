// The scratch MariaDB server of the database tests. scripts/with-db.sh starts
// it and passes the connection in MT_DB_* variables; without them every test
// here fails.
#pragma once

#include "support/qstring_print.h"

#include <QString>
#include <QVariant>

#include <ostream>
#include <vector>


struct DbEnv {
    QString host;
    int port = 0;
    QString name;
    QString user;       // SELECT and INSERT only, as the program's account
    QString password;
    QString adminUser;  // set-up and checks of the tests
    QString adminPassword;
};

// The server from the environment; empty `host` (and a failure recorded) when
// the variables are missing.
DbEnv TestDb();

// Points the program's connection settings at the scratch server.
void UseTestDbSettings(const DbEnv &db);

// Through the admin account.
void ClearTables();
// Empty tables and the records as at program start (the relay module's and
// the active set included).
void StartAfresh();
long long RowCount(const QString &table);
// Every row of the table in server column order, ordered by TimeDat, SerienNr.
std::vector<std::vector<QVariant>> Rows(const QString &table);
// Column names of the table on the server, in table order.
std::vector<QString> ServerColumns(const QString &table);
// Stores rows that carry only a serial number.
void StoreSerials(const QString &table, const std::vector<long long> &serials);
// Runs a statement; false (and a failure recorded) when the server refused it.
bool Admin(const QString &statement);
// Connections of the program's account open on the server.
int ProgramConnections();
// Ends every connection of the program's account on the server side.
int KillProgramConnections();

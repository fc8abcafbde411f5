// The one connection to the production database and the statements the
// program sends over it. Values are always bound; table names come from the
// table registry only.
#pragma once

#include "database/core/rows.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <optional>

// Connection parameters, kept in the settings group "ProductionDatabase" of
// the program's settings; a missing key has the built-in value.
struct DatabaseSettings {
    QString host = "127.0.0.1";
    int port = 3306;
    QString user = "verwaltung";
    QString password = "brisvel524";
    QString database = "verwaltung";
    bool compression = true;
    int connectTimeoutSeconds = 5;

    static DatabaseSettings load();
    void save() const;
};

class ProductionDatabase {
public:
    explicit ProductionDatabase(const QString &connectionName = "db1");
    ~ProductionDatabase();
    ProductionDatabase(const ProductionDatabase &) = delete;
    ProductionDatabase &operator=(const ProductionDatabase &) = delete;

    // Open and still answering. A connection the server dropped is closed
    // here, so the next open starts afresh.
    bool connected();
    // Opens with the current settings; the error is the driver's text.
    bool open(QString *error);
    void close();

    // One insert of `row` into `table`; never repeated. A dropped connection
    // is reopened first.
    bool insert(const ProductionTable &table, const Row &row, QString *error);
    // The highest SerienNr of the table, 0 when it has no rows.
    std::optional<long long> maxSerial(const ProductionTable &table, QString *error);

    // SerienNr and TimeDat of the table's rows, highest serial number first.
    // With a filter only the rows of that serial number; an empty filter
    // (no number typed) lists none.
    std::optional<QSqlQuery> listRows(const ProductionTable &table, const std::optional<QString> &serialFilter,
                                      QString *error);
    // Every column of the row with this key; the query stands before its
    // only row, or has none when the row is gone.
    std::optional<QSqlQuery> readRow(const ProductionTable &table, qlonglong serial, const QDateTime &entryTime,
                                     QString *error);

    QString connectionName() const { return m_name; }

    std::function<void()> afterConnect;
    std::function<void()> afterDisconnect;

private:
    bool isOpen() const;
    // The connection, made on first use.
    QSqlDatabase database();
    bool m_added = false;
    bool reopenIfDropped(QString *error);
    // Prepares, binds and runs; the error of a failed step.
    std::optional<QSqlQuery> run(const QString &statement, const QVariantList &values, QString *error);
    QString m_name;
    QString m_password;   // only to keep it out of the texts shown
    QString errorText(const QString &driverText) const;
};

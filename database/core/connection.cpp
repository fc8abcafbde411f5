#include "database/core/connection.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

const char *const Group = "ProductionDatabase";

// The program's own settings file, beside the language choice.
QSettings ProgramSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Modbus Tool", "Modbus Tool");
}

// Backticks: some column names (Offset) are reserved words.
QString Quoted(const QString &name)
{
    return "`" + name + "`";
}

// Client errors of a connection that is gone: server gone away, lost during
// a query, killed by the server.
bool ConnectionLost(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    return code == "2006" || code == "2013" || code == "1927" || code == "4031";
}

} // namespace

DatabaseSettings DatabaseSettings::load()
{
    QSettings s = ProgramSettings();
    s.beginGroup(Group);
    DatabaseSettings d;
    d.host = s.value("Host", d.host).toString();
    d.port = s.value("Port", d.port).toInt();
    d.user = s.value("User", d.user).toString();
    d.password = s.value("Password", d.password).toString();
    d.database = s.value("Database", d.database).toString();
    d.compression = s.value("Compression", d.compression).toBool();
    d.connectTimeoutSeconds = s.value("ConnectTimeout", d.connectTimeoutSeconds).toInt();
    return d;
}

void DatabaseSettings::save() const
{
    QSettings s = ProgramSettings();
    s.beginGroup(Group);
    s.setValue("Host", host);
    s.setValue("Port", port);
    s.setValue("User", user);
    s.setValue("Password", password);
    s.setValue("Database", database);
    s.setValue("Compression", compression);
    s.setValue("ConnectTimeout", connectTimeoutSeconds);
}

ProductionDatabase::ProductionDatabase(const QString &connectionName) : m_name(connectionName)
{
    QSqlDatabase::addDatabase("QMYSQL", m_name);
}

ProductionDatabase::~ProductionDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool ProductionDatabase::isOpen() const
{
    return QSqlDatabase::database(m_name, false).isOpen();
}

bool ProductionDatabase::connected()
{
    if (!isOpen())
        return false;
    QSqlQuery ping(QSqlDatabase::database(m_name, false));
    if (ping.exec("SELECT 1"))
        return true;
    close();
    return false;
}

QString ProductionDatabase::errorText(const QString &driverText) const
{
    QString text = driverText.trimmed();
    if (!m_password.isEmpty())
        text.replace(m_password, "***");
    return text;
}

bool ProductionDatabase::open(QString *error)
{
    const DatabaseSettings s = DatabaseSettings::load();
    m_password = s.password;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    db.setPort(s.port);
    db.setHostName(s.host);
    db.setUserName(s.user);
    db.setPassword(s.password);
    db.setDatabaseName(s.database);
    QStringList options{QString("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(s.connectTimeoutSeconds)};
    if (s.compression)
        options << "CLIENT_COMPRESS";
    db.setConnectOptions(options.join(';'));
    if (!db.open()) {
        if (error)
            *error = errorText(db.lastError().text());
        return false;
    }
    if (afterConnect)
        afterConnect();
    return true;
}

void ProductionDatabase::close()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen())
        return;
    db.close();
    if (afterDisconnect)
        afterDisconnect();
}

bool ProductionDatabase::reopenIfDropped(QString *error)
{
    return connected() || open(error);
}

bool ProductionDatabase::insert(const ProductionTable &table, const Row &row, QString *error)
{
    if (!reopenIfDropped(error))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    const QStringList marks(qsizetype(row.size()), "?");
    // Positional, as the tables on the production server are laid out.
    bool ok = q.prepare("INSERT INTO " + Quoted(table.name) + " VALUES(" + marks.join(',') + ")");
    if (ok) {
        for (const RowCell &cell : row)
            q.addBindValue(cell.value);
        ok = q.exec();
    }
    if (ok)
        return true;
    const QSqlError e = q.lastError();
    if (error)
        *error = errorText(e.text());
    if (ConnectionLost(e))
        close();
    return false;
}

std::optional<long long> ProductionDatabase::maxSerial(const ProductionTable &table, QString *error)
{
    if (!reopenIfDropped(error))
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (q.exec("SELECT MAX(" + Quoted("SerienNr") + ") FROM " + Quoted(table.name)) && q.next())
        return q.value(0).isNull() ? 0 : q.value(0).toLongLong();
    const QSqlError e = q.lastError();
    if (error)
        *error = errorText(e.text());
    if (ConnectionLost(e))
        close();
    return std::nullopt;
}

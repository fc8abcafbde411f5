/*
 * Keeps the connection parameters in the program's user settings and drives one named QMYSQL
 * connection with them. open applies freshly loaded settings. Every statement goes through run,
 * which first reopens a connection that is closed or no longer answers, binds values by position,
 * and closes the connection when the driver reports it lost. afterDisconnect fires only when an
 * open connection is actually closed, directly or through connected, and afterConnect fires only
 * after a successful open. Driver texts handed back to callers have the current password masked.
 */
#include "database/core/connection.h"

#include "database/core/writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const Group = "ProductionDatabase";

// The program's own settings file, beside the language choice.
QSettings ProgramSettings()
{
    // load and save both build their settings object here, so they always read and write the same
    // file.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Modbus Tool", "Modbus Tool");
}

// The settings file holds the password: the user's alone from its first byte.
// Made here when missing; the settings keep the mode of the file they replace.
void KeepPrivate(const QString &fileName)
{
    QDir().mkpath(QFileInfo(fileName).path());
    const QByteArray path = QFile::encodeName(fileName);
    // O_APPEND without O_TRUNC leaves an existing file's contents alone; a new file is created
    // with mode 0600 (less the umask) before any value is written into it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    struct stat st {};
    // An existing file with any group or other bits, e.g. mode 0644, is cut to 0600 by keeping
    // only the owner bits.
    if (::stat(path.constData(), &st) == 0 && (st.st_mode & 077))
        ::chmod(path.constData(), st.st_mode & 0700);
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

// Each key falls back to the value a default-constructed DatabaseSettings holds, so an empty
// settings group yields the built-in parameters.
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
    // Called before any setValue, so the file already has owner-only mode when the settings are
    // written back.
    KeepPrivate(s.fileName());
    s.beginGroup(Group);
    s.setValue("Host", host);
    s.setValue("Port", port);
    s.setValue("User", user);
    s.setValue("Password", password);
    s.setValue("Database", database);
    s.setValue("Compression", compression);
    s.setValue("ConnectTimeout", connectTimeoutSeconds);
}

ProductionDatabase::ProductionDatabase(const QString &connectionName) : m_name(connectionName) {}

// Nothing is registered when database() was never called. The inner scope releases the
// QSqlDatabase handle before removeDatabase, because Qt expects no handle to a connection to
// remain when it is removed.
ProductionDatabase::~ProductionDatabase()
{
    if (!m_added)
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ProductionDatabase::database()
{
    // The driver (and the client library it brings) is loaded here, when the
    // connection is first opened, not when the program starts.
    if (!m_added) {
        QSqlDatabase::addDatabase("QMYSQL", m_name);
        m_added = true;
    }
    // Passing false only returns the handle and never opens the connection.
    return QSqlDatabase::database(m_name, false);
}

bool ProductionDatabase::isOpen() const
{
    return QSqlDatabase::database(m_name, false).isOpen();
}

bool ProductionDatabase::connected()
{
    if (!isOpen())
        return false;
    // A round trip tells a dropped connection apart from a live one, since isOpen reflects only
    // the client side. A failed ping closes the connection, which fires afterDisconnect.
    QSqlQuery ping(QSqlDatabase::database(m_name, false));
    if (ping.exec("SELECT 1"))
        return true;
    close();
    return false;
}

QString ProductionDatabase::errorText(const QString &driverText) const
{
    // Masks every occurrence of the password, e.g. one echoed inside a connect error; with no
    // password stored, the text is only trimmed.
    QString text = driverText.trimmed();
    if (!m_password.isEmpty())
        text.replace(m_password, "***");
    return text;
}

bool ProductionDatabase::open(QString *error)
{
    // Settings are read on every open, so settings saved since the last connect take effect on the
    // next one.
    const DatabaseSettings s = DatabaseSettings::load();
    m_password = s.password;
    QSqlDatabase db = database();
    db.setPort(s.port);
    db.setHostName(s.host);
    db.setUserName(s.user);
    db.setPassword(s.password);
    db.setDatabaseName(s.database);
    // The options reach the driver as one ';'-separated string; with the defaults this is
    // "MYSQL_OPT_CONNECT_TIMEOUT=5;CLIENT_COMPRESS".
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
    // A connection that is already closed is left alone, so afterDisconnect fires once per open
    // connection.
    if (!db.isOpen())
        return;
    db.close();
    if (afterDisconnect)
        afterDisconnect();
}

bool ProductionDatabase::reopenIfDropped(QString *error)
{
    // Short-circuits: open is tried only when connected fails, and the caller sees the error from
    // open.
    return connected() || open(error);
}

bool ProductionDatabase::insert(const ProductionTable &table, const Row &row, QString *error)
{
    // One placeholder per cell, bound in the same order the columns are listed: cells for SerienNr
    // and Gain give (`SerienNr`,`Gain`) VALUES(?,?).
    const QStringList marks(qsizetype(row.size()), "?");
    QStringList columns;
    QVariantList values;
    for (const RowCell &cell : row) {
        columns << Quoted(cell.column);
        values << cell.value;
    }
    // Named: a column a site adds to its table takes its default, and every
    // value stays in its own column.
    return run("INSERT INTO " + Quoted(table.name) + " (" + columns.join(',') + ") VALUES(" + marks.join(',') + ")",
               values, error)
        .has_value();
}

std::optional<long long> ProductionDatabase::maxSerial(const ProductionTable &table, QString *error)
{
    std::optional<QSqlQuery> q = run("SELECT MAX(" + Quoted("SerienNr") + ") FROM " + Quoted(table.name), {}, error);
    if (!q || !q->next())
        return std::nullopt;
    // MAX over an empty table yields one row holding NULL, which is returned as 0.
    return q->value(0).isNull() ? 0 : q->value(0).toLongLong();
}

std::optional<QSqlQuery> ProductionDatabase::run(const QString &statement, const QVariantList &values,
                                                    QString *error)
{
    if (!reopenIfDropped(error))
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    // A failed prepare skips binding and execution; its error is reported the same way as a failed
    // exec.
    bool ok = q.prepare(statement);
    if (ok) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (ok)
        return q;
    const QSqlError e = q.lastError();
    if (error)
        *error = errorText(e.text());
    // Closing here makes the next run's reopenIfDropped open afresh instead of pinging a dead
    // link; the failed statement itself is not repeated.
    if (ConnectionLost(e))
        close();
    return std::nullopt;
}

std::optional<QSqlQuery> ProductionDatabase::listRows(const ProductionTable &table,
                                                      const std::optional<QString> &serialFilter, QString *error)
{
    QString statement = "SELECT " + Quoted("SerienNr") + "," + Quoted("TimeDat") + " FROM " + Quoted(table.name);
    QVariantList values;
    if (serialFilter) {
        statement += " WHERE " + Quoted("SerienNr") + " = ?";
        bool number = false;
        // For example, "42" binds 42, while "", "abc" or "4x" bind a NULL typed as LongLong, which
        // no row matches.
        const qlonglong serial = serialFilter->toLongLong(&number);
        // NULL equals nothing; an empty text would equal serial number 0.
        values << (number ? QVariant(serial) : QVariant(QMetaType(QMetaType::LongLong)));
    }
    statement += " ORDER BY " + Quoted("SerienNr") + " DESC";
    return run(statement, values, error);
}

std::optional<QSqlQuery> ProductionDatabase::readRow(const ProductionTable &table, qlonglong serial,
                                                     const QDateTime &entryTime, QString *error)
{
    const QString statement = "SELECT * FROM " + Quoted(table.name) + " WHERE " + Quoted("SerienNr") + " = ? AND " +
                              Quoted("TimeDat") + " = ?";
    // Both key parts are bound as values; the entry time is bound as the text that EntryTimeText
    // makes of it.
    return run(statement, {serial, EntryTimeText(entryTime)}, error);
}

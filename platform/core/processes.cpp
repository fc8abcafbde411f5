/*
 * Answers process questions from /proc: ReadStat pulls the state letter and process group out of a
 * stat file. ProcessEnded applies it to a process and, when that process shows as dead, to each of
 * its threads. ProcessGroupRunning runs that test on every numeric /proc entry in the group.
 * ProcessesOfThisUser picks /proc entries by the owner of their directory, and BoundSocketPaths
 * reads the unix socket table once for each distinct network namespace among them.
 */
#include "platform/core/processes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// read stays false when the file could not be opened or parsed; ProcessEnded then counts the
// process as ended, and the other callers skip it.
struct Stat {
    bool read = false;
    char state = '?';
    qint64 group = 0;
};

// "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
Stat ReadStat(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readAll();
    // The last ')' ends the name, so a name such as "a) b" cannot shift the fields: for "7 (a) b)
    // S 1 7 ..." the text after ") " splits into S, 1, 7, giving state 'S' and group 7.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 3 || fields[0].isEmpty())
        return {};
    return {true, fields[0][0], fields[2].toLongLong()};
}

bool Dead(char state)
{
    return state == 'Z' || state == 'X';
}

} // namespace

bool ProcessEnded(qint64 pid)
{
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    const Stat first = ReadStat(proc + QStringLiteral("/stat"));
    if (!first.read)
        return true;
    if (!Dead(first.state))
        return false;
    // A zombie leader may still have living threads; any readable thread stat that is not Z or X
    // keeps the process running, and unreadable threads are passed over.
    const QStringList tasks = QDir(proc + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        const Stat thread = ReadStat(proc + QStringLiteral("/task/") + task + QStringLiteral("/stat"));
        if (thread.read && !Dead(thread.state))
            return false;
    }
    return true;
}

bool ProcessGroupRunning(qint64 group)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const Stat process = ReadStat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (process.read && process.group == group && !ProcessEnded(pid))
            return true;
    }
    return false;
}

QList<qint64> ProcessesOfThisUser()
{
    QList<qint64> out;
    const uid_t me = ::getuid();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        struct stat st {};
        if (number && pid != ::getpid() && ::stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &st) == 0
            && st.st_uid == me)
            out << pid;
    }
    return out;
}

namespace {

void AddBound(const QString &table, QSet<QByteArray> *paths)
{
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Socket paths start with '/', so the text after the first " /" is the path; the header
        // line and sockets without a path add nothing.
        const qsizetype at = line.indexOf(" /");
        if (at >= 0)
            paths->insert(line.mid(at + 1).trimmed());
    }
}

} // namespace

QSet<QByteArray> BoundSocketPaths()
{
    QSet<QByteArray> paths;
    // Seeded with this process's own namespace, whose table the read of /proc/net/unix already
    // gave.
    QSet<QString> read{QFile::symLinkTarget(QStringLiteral("/proc/self/ns/net"))};
    AddBound(QStringLiteral("/proc/net/unix"), &paths);
    for (const qint64 pid : ProcessesOfThisUser()) {
        const QString proc = QStringLiteral("/proc/%1").arg(pid);
        const QString space = QFile::symLinkTarget(proc + QStringLiteral("/ns/net"));
        // One that cannot be told apart is read too.
        if (!space.isEmpty() && read.contains(space))
            continue;
        read.insert(space);
        AddBound(proc + QStringLiteral("/net/unix"), &paths);
    }
    return paths;
}

#include "platform/core/processes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace {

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

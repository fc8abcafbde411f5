// Whether processes have ended, as /proc tells it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QtGlobal>

// A process has ended once every thread of it has. Its first thread may end
// before the others (it then shows as a zombie), and until the last one has
// gone the process still holds its files, sockets and locks.
bool ProcessEnded(qint64 pid);

// Whether a process of the process group has not ended.
bool ProcessGroupRunning(qint64 group);

// This user's processes (their ids), this one left out.
QList<qint64> ProcessesOfThisUser();

// The paths unix sockets are bound to in this process's network namespace
// and in each one a process of this user is in: /proc/net/unix lists only
// its reader's.
QSet<QByteArray> BoundSocketPaths();

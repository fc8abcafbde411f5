// Whether processes have ended, as /proc tells it.
#pragma once

#include <QtGlobal>

// A process has ended once every thread of it has. Its first thread may end
// before the others (it then shows as a zombie), and until the last one has
// gone the process still holds its files, sockets and locks.
bool ProcessEnded(qint64 pid);

// Whether a process of the process group has not ended.
bool ProcessGroupRunning(qint64 group);

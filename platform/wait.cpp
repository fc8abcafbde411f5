#include "platform/wait.h"

#include <QEventLoop>
#include <QTimer>

void BusyWait(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

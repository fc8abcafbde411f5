/*
 * Pauses by running a nested event loop until a single-shot timer quits it; the time is multiplied
 * by a global factor, rounded, and kept at 1 ms or more.
 */
#include "platform/wait.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
double g_scale = 1.0;
} // namespace

void BusyWait(int ms)
{
    if (ms <= 0)
        return;
    // A scaled pause still lets pending events through.
    const int scaled = std::max(1, int(std::lround(ms * g_scale)));
    QEventLoop loop;
    QTimer::singleShot(scaled, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void SetBusyWaitScale(double factor)
{
    g_scale = factor > 0 ? factor : 1.0;
}

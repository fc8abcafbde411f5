#include "app/RunLock.h"

#include <QThread>
#include <QTimer>

#include <utility>

namespace {

struct State {
    bool active = false;
    // The event-loop level the run's own code runs at: its waits run the loop
    // one level deeper, and whatever is sent there is not the run's.
    int level = 0;
    int timedSends = 0;
    std::function<void()> cancel;
    std::function<void()> then;
    bool switchedBack = true;
    bool ending = false;
};

State g;

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

} // namespace

namespace RunLock {

bool Active()
{
    return g.active;
}

bool Refuses(bool byTimer)
{
    if (!g.active)
        return false;
    if (byTimer)
        return g.timedSends == 0;
    return loopLevel() != g.level;
}

bool Ending()
{
    return g.ending;
}

bool EndThen(std::function<void()> then)
{
    if (!g.active)
        return false;
    g.then = std::move(then);
    g.ending = true;
    if (g.cancel)
        g.cancel();
    return true;
}

void SwitchedBack(bool answered)
{
    g.switchedBack = answered;
}

bool LastSwitchBackAnswered()
{
    return g.switchedBack;
}

} // namespace RunLock

LineHold::LineHold(std::function<void()> cancel)
{
    g.active = true;
    g.level = loopLevel();
    g.timedSends = 0;
    g.cancel = std::move(cancel);
    g.then = nullptr;
    g.switchedBack = true;
}

LineHold::~LineHold()
{
    g.active = false;
    g.cancel = nullptr;
    if (std::function<void()> then = std::exchange(g.then, nullptr))
        // After the run's own code has returned, not inside it.
        QTimer::singleShot(0, [then] {
            g.ending = false;
            then();
        });
}

LineHold::TimedSends::TimedSends()
{
    ++g.timedSends;
}

LineHold::TimedSends::~TimedSends()
{
    --g.timedSends;
}

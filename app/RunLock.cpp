#include "app/RunLock.h"

#include <QPointer>
#include <QThread>
#include <QTimer>

#include <utility>
#include <vector>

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

struct Watcher {
    QPointer<QObject> context;
    std::function<void(bool)> changed;
};
std::vector<Watcher> g_watchers;

void tellWatchers(bool active)
{
    std::erase_if(g_watchers, [](const Watcher &w) { return w.context.isNull(); });
    // A copy: a watcher may add another.
    const std::vector<Watcher> watchers = g_watchers;
    for (const Watcher &w : watchers)
        if (w.context)
            w.changed(active);
}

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

void Watch(QObject *context, std::function<void(bool active)> changed)
{
    g_watchers.push_back({context, std::move(changed)});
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
    tellWatchers(true);
}

LineHold::~LineHold()
{
    g.active = false;
    g.cancel = nullptr;
    tellWatchers(false);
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

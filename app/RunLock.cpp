/*
 * Keeps one global record of a running operation, the run, and filters application input while it
 * lasts. LineHold's constructor marks the run active, notes the event-loop level its code runs at
 * and tells watchers. Its destructor clears that state, tells watchers again and queues any
 * follow-up given to EndThen. While a run is active, an application-wide event filter refuses
 * clicks, keys, wheel, shortcuts and context menus aimed outside the run's own controls and
 * windows, navigation and plain text entry. It then calls the refusal callback with the target's
 * window, while Refuses and Beside tell other code whether it runs beside the run.
 */
#include "app/RunLock.h"

#include "platform/terminal.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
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
    // The number of open TimedSends scopes; while it is zero, timer-driven sends are refused
    // during a run.
    int timedSends = 0;
    // Called by EndThen to ask the run to stop.
    std::function<void()> cancel;
    // Queued on the event loop once the hold ends.
    std::function<void()> then;
    bool switchedBack = true;
    // Set by EndThen and cleared only when the queued follow-up runs.
    bool ending = false;
    // QPointer entries turn null when their widget is deleted, and within() skips them.
    std::vector<QPointer<QWidget>> ownControls;
    // Windows the run's own code showed (its questions and messages).
    std::vector<QPointer<QWidget>> ownWindows;
};

State g;

struct Watcher {
    QPointer<QObject> context;
    std::function<void(bool)> changed;
};
std::vector<Watcher> g_watchers;

void tellWatchers(bool active)
{
    // Watchers whose context object was destroyed are dropped first.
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

constexpr const char *kNavigation = "runNavigation";
constexpr const char *kRefusal = "runRefusal";

bool within(QWidget *w, const std::vector<QPointer<QWidget>> &roots)
{
    // A widget counts when it is one of the roots or lies under one.
    for (const QPointer<QWidget> &root : roots)
        if (root && (root == w || root->isAncestorOf(w)))
            return true;
    return false;
}

// Typing into a field starts nothing; Return would (its own handler, a
// dialog's default button). A field of a combo or spin box chooses a value,
// and a terminal sends what is typed.
bool textEntry(QWidget *w)
{
    QWidget *parent = w->parentWidget();
    // A line edit inside a combo or spin box chooses a value, so it is not text entry.
    if (qobject_cast<QLineEdit *>(w))
        return !qobject_cast<QComboBox *>(parent) && !qobject_cast<QAbstractSpinBox *>(parent);
    // A scroll-area text edit receives input on its viewport, so the viewport's parent is tested
    // instead.
    QWidget *edit = parent && qobject_cast<QAbstractScrollArea *>(parent)
                            && static_cast<QAbstractScrollArea *>(parent)->viewport() == w
                        ? parent
                        : w;
    return (qobject_cast<QPlainTextEdit *>(edit) || qobject_cast<QTextEdit *>(edit))
           && !qobject_cast<TerminalWidget *>(edit);
}

bool navigation(QWidget *w)
{
    // Walks up to, but not including, the window: any marked navigation ancestor, tab bar or
    // scroll bar lets the event through.
    for (QWidget *at = w; at && !at->isWindow(); at = at->parentWidget())
        if (RunLock::IsNavigation(at) || qobject_cast<QTabBar *>(at) || qobject_cast<QScrollBar *>(at))
            return true;
    return false;
}

bool scrolls(QWidget *w)
{
    // A scroll area or its viewport takes the wheel, so lists still scroll during a run.
    if (qobject_cast<QAbstractScrollArea *>(w) && !qobject_cast<QComboBox *>(w))
        return true;
    auto *area = w->parentWidget() ? qobject_cast<QAbstractScrollArea *>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

bool passes(QWidget *w, QEvent *event)
{
    // The run's own windows and controls, and navigation, pass every event type.
    if (within(w, g.ownWindows) || within(w, g.ownControls) || navigation(w))
        return true;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return textEntry(w);
    case QEvent::Wheel:
        return textEntry(w) || scrolls(w);
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return and Enter are refused even in a text field. Tab without Ctrl only moves focus and
        // passes.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return false;
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & Qt::ControlModifier))
            return true;
        return textEntry(w);
    }
    default:
        return false;
    }
}

class InputGate : public QObject {
public:
    explicit InputGate(std::function<void(QWidget *)> refused) : QObject(qApp), m_refused(std::move(refused)) {}

    bool eventFilter(QObject *target, QEvent *event) override
    {
        // Outside a run no event is touched.
        if (!g.active)
            return false;
        const QEvent::Type type = event->type();
        auto *w = qobject_cast<QWidget *>(target);
        if (type == QEvent::Show) {
            // Shown by the run's own code, not by something beside it.
            if (w && w->isWindow() && !RunLock::Refuses(false) && !within(w, g.ownWindows))
                g.ownWindows.emplace_back(w);
            return false;
        }
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
            // Its press was refused, or it ends one that began before the run.
            return w && !passes(w, event);
        default:
            return false;
        }
        if (!w) {
            // An action's shortcut: the run's own have none.
            if (type != QEvent::Shortcut)
                return false;
        } else if (passes(w, event)) {
            return false;
        }
        // The refused event is consumed after the callback gets the target's window, or nullptr
        // for a shortcut without a widget.
        if (m_refused)
            m_refused(w ? w->window() : nullptr);
        return true;
    }

private:
    std::function<void(QWidget *)> m_refused;
};

QPointer<InputGate> g_gate;

} // namespace

namespace RunLock {

void GateInput(std::function<void(QWidget *window)> refused)
{
    // Any earlier gate is deleted first, which also removes its filter, so one gate at most is
    // installed; a null callback only removes it.
    delete g_gate.data();
    if (!refused || !qApp)
        return;
    g_gate = new InputGate(std::move(refused));
    qApp->installEventFilter(g_gate);
}

void Navigation(QWidget *control)
{
    control->setProperty(kNavigation, true);
}

bool IsNavigation(const QWidget *control)
{
    return control->property(kNavigation).toBool();
}

void SetRefusal(QWidget *window, const QString &text)
{
    window->setProperty(kRefusal, text);
}

QString Refusal(const QWidget *window)
{
    return window ? window->property(kRefusal).toString() : QString();
}

bool Active()
{
    return g.active;
}

bool Refuses(bool byTimer)
{
    if (!g.active)
        return false;
    // A timer-driven caller is refused unless a TimedSends scope is open; other callers are
    // refused only when beside the run.
    if (byTimer)
        return g.timedSends == 0;
    return Beside();
}

bool Beside()
{
    // Beside means the current loop level differs from the one LineHold recorded, as in code
    // running inside a wait that nests the loop.
    return g.active && loopLevel() != g.level;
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
    // ending is set before cancel runs, so code reached from cancel already sees Ending() true.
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
    // The level is captured here, so the hold must be created at the level where the run's own
    // code runs.
    g.level = loopLevel();
    g.timedSends = 0;
    g.cancel = std::move(cancel);
    g.then = nullptr;
    g.switchedBack = true;
    g.ownControls.clear();
    g.ownWindows.clear();
    tellWatchers(true);
}

LineHold::~LineHold()
{
    g.active = false;
    g.cancel = nullptr;
    g.ownControls.clear();
    g.ownWindows.clear();
    tellWatchers(false);
    if (std::function<void()> then = std::exchange(g.then, nullptr))
        // After the run's own code has returned, not inside it.
        QTimer::singleShot(0, [then] {
            // ending clears just before the follow-up runs, not when the hold ends.
            g.ending = false;
            then();
        });
}

void LineHold::Own(QWidget *control)
{
    if (control)
        g.ownControls.emplace_back(control);
}

LineHold::TimedSends::TimedSends()
{
    // Scopes nest by counting; the count only returns to zero once every open scope is destroyed.
    ++g.timedSends;
}

LineHold::TimedSends::~TimedSends()
{
    --g.timedSends;
}

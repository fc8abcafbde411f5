// One unattended run at a time may hold the line (a production run over the
// reference resistors, a step with waits). While it does, only the run's own
// requests go out, the tree opens no page, and closing the program first lets
// the run switch the device back.
#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace RunLock {

// True while a run holds the line.
bool Active();

// Whether the request about to be sent now is refused: a run holds the line
// and did not send it. `byTimer`: the send timer sends it.
bool Refuses(bool byTimer);
// True while a run holds the line and what runs now is not the run's own
// code but something that happens while it waits (a timer, an assistive
// tool's press, which passes no input gate).
bool Beside();

// Asks the run to end as its own cancel does and runs `then` once it has
// ended; false (nothing done) when no run holds the line.
bool EndThen(std::function<void()> then);
// True from EndThen until `then` runs: what follows a run opens nothing new.
bool Ending();

// Calls `changed` with true when a run takes the line and with false once it
// has let go of it, for as long as `context` lives.
void Watch(QObject *context, std::function<void(bool active)> changed);

// The one gate of the operator's input while a run holds the line: a press, a
// key, a wheel turn, a shortcut or a context menu meant for anything but the
// run's own controls and windows and navigation is swallowed before any
// handler sees it, and `refused` is told the window it was meant for. Text
// fields keep their typing (not Return), scroll bars and tab bars stay open.
void GateInput(std::function<void(QWidget *window)> refused);
// Marks a control that only shows another page or part of one: it stays open
// during a run.
void Navigation(QWidget *control);
bool IsNavigation(const QWidget *control);
// A window's own words for what is refused in it while its run lasts; its
// status line shows them in place of the general refusal. Empty: the general one.
void SetRefusal(QWidget *window, const QString &text);
QString Refusal(const QWidget *window);

// Set by the run as it ends: whether the device answered the switching back.
void SwitchedBack(bool answered);
// Whether the last run that ended was answered when it switched back.
bool LastSwitchBackAnswered();

} // namespace RunLock

// The line held for one run, from construction to destruction. Requests sent
// by the run's own code (not by something that happens while it waits) pass.
class LineHold {
public:
    // `cancel` asks the run to stop at its next wait.
    explicit LineHold(std::function<void()> cancel);
    ~LineHold();
    LineHold(const LineHold &) = delete;
    LineHold &operator=(const LineHold &) = delete;

    // A control of the run's own (its cancel): it takes input while the run lasts.
    void Own(QWidget *control);

    // While one lives, the requests the send timer sends are the run's too
    // (the steps of a read the run started).
    class TimedSends {
    public:
        TimedSends();
        ~TimedSends();
        TimedSends(const TimedSends &) = delete;
        TimedSends &operator=(const TimedSends &) = delete;
    };
};

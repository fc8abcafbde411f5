// One unattended run of the conductivity wizard over the reference resistors.
// While it lasts the window stays responsive, the run holds the line (only its
// own requests go out), the tree, the menus and their shortcuts are locked and
// the run's cancel button works; closing the program cancels it first. A
// resistor's counts are taken only from a live answer that came after its own read.
#pragma once

#include "app/RunLock.h"

#include <QAction>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <cstdint>

#include <initializer_list>
#include <utility>
#include <vector>

class QAbstractButton;
class QWidget;
class TLfPages;
class TMainForm;

class LfRun {
public:
    // `closable`: without a cancel button, closing the program still ends the
    // run at its next check of Cancelled().
    LfRun(TMainForm *main, TLfPages *pages, QAbstractButton *cancel, bool closable = false);
    ~LfRun();
    LfRun(const LfRun &) = delete;
    LfRun &operator=(const LfRun &) = delete;

    // True while a run is going on (any run that holds the line).
    static bool Active();

    bool Cancelled() const { return m_cancelled; }
    // The final writes after the operator's Yes are not cancelled half-way.
    void SetCancellable(bool on);
    // Waits `ms`, shortened by the run time scale; false once cancelled.
    bool Wait(int ms);
    void Status(const QString &text) const;
    // The hourglass of the run, set again after a question or message.
    void BusyCursor();
    void NormalCursor();

    enum class Outcome { Counts, Cancelled, NoAnswer, BadCounts };
    struct Reading {
        Outcome outcome = Outcome::Cancelled;
        float counts = 0;
    };
    // Switches in this resistor alone (its box ticked), shows the step's status,
    // waits for the sensor to settle, then sends one live read per entry of
    // `waitsAfterReads` and waits that long after it. The counts are those of
    // the answer to the last read; the box is unticked afterwards.
    Reading Measure(int bit, const QString &status, const std::vector<int> &waitsAfterReads);
    // Every box unticked, every resistor switched off, and the switch's 500 ms.
    void SwitchOff();
    // Register 208 back to `range`, then `settleMs` (only the answer after a cancel).
    void SwitchBackRange(uint16_t range, int settleMs);
    // Tells the operator why the run stopped at resistor `bit` (nothing written).
    void ReportStop(const Reading &reading, int bit) const;

private:
    void lockAction(QAction *action);
    bool awaitAnswer(unsigned long long before);
    // Waits, bounded and not cut short by a cancel, for any answer after `before`.
    bool awaitAnyAnswer(unsigned long long before);

    TMainForm *m_main;
    TLfPages *m_pages;
    QAbstractButton *m_cancel;
    bool m_cancelled = false;
    bool m_cancellable = false;
    bool m_switchedBack = true;   // every switching back so far was answered
    bool m_busyCursor = false;
    QMetaObject::Connection m_cancelConnection;
    std::vector<std::pair<QWidget *, bool>> m_lockedWidgets;
    // Disabled by the run, enabled again at its end.
    std::vector<QPointer<QAction>> m_lockedActions;
    std::vector<QMetaObject::Connection> m_actionWatches;
    LineHold m_line;
};

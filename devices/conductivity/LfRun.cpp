#include "devices/conductivity/LfRun.h"

#include "app/Main.h"
#include "devices/conductivity/Main_lf.h"
#include "devices/conductivity/core/lf_production.h"
#include "platform/dialogs.h"
#include "platform/wait.h"
#include "protocols/SettingsValues.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QStatusBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

// An answer of the 41-byte live block takes well under this, also at 9600 baud.
constexpr int kAnswerBoundMs = 1000;

} // namespace

LfRun::LfRun(TMainForm *main, TLfPages *pages, QAbstractButton *cancel, bool closable)
    : m_main(main), m_pages(pages), m_cancel(cancel), m_cancellable(cancel != nullptr || closable),
      m_line([this] {
          // Closing the program: the run ends as its Cancel ends it, when it may.
          if (m_cancellable)
              m_cancelled = true;
      })
{
    for (QWidget *w : std::initializer_list<QWidget *>{main->TreeView1, main->menuBar()})
        m_lockedWidgets.emplace_back(w, w->isEnabled());
    // Only the actions that are enabled now are disabled and given back: a
    // hidden action reads as disabled, and disabling it would keep it greyed
    // once it is shown. Before the menu bar, which disables its menus' actions.
    const QList<QAction *> actions = main->findChildren<QAction *>();
    for (QAction *a : actions)
        if (a->isEnabled())
            lockAction(a);
    for (const auto &[w, enabled] : m_lockedWidgets)
        w->setEnabled(false);
    // An action that becomes enabled meanwhile (shown) is locked too and
    // enabled afterwards.
    for (QAction *a : actions)
        m_actionWatches.push_back(QObject::connect(a, &QAction::enabledChanged, m_main, [this, a](bool enabled) {
            if (enabled)
                lockAction(a);
        }));
    if (m_cancel) {
        m_line.Own(m_cancel);
        m_cancel->setEnabled(true);
        m_cancelConnection = QObject::connect(m_cancel, &QAbstractButton::clicked, m_main, [this] {
            if (m_cancel->isEnabled())
                m_cancelled = true;
        });
    }
    BusyCursor();
}

LfRun::~LfRun()
{
    NormalCursor();
    if (m_cancel) {
        QObject::disconnect(m_cancelConnection);
        m_cancel->setEnabled(false);
    }
    for (const QMetaObject::Connection &c : m_actionWatches)
        QObject::disconnect(c);
    for (const auto &[w, enabled] : m_lockedWidgets)
        w->setEnabled(enabled);
    for (const QPointer<QAction> &a : m_lockedActions)
        if (a)
            a->setEnabled(true);
    RunLock::SwitchedBack(m_switchedBack);
    // m_line, declared last, lets go of the line after this.
}

void LfRun::lockAction(QAction *action)
{
    if (std::find(m_lockedActions.begin(), m_lockedActions.end(), action) == m_lockedActions.end())
        m_lockedActions.emplace_back(action);
    action->setEnabled(false);
}

bool LfRun::Active()
{
    return RunLock::Active();
}

void LfRun::SetCancellable(bool on)
{
    m_cancellable = on && m_cancel;
    if (m_cancel)
        m_cancel->setEnabled(on);
}

bool LfRun::Wait(int ms)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 total = LfRunMs(ms);
    // In short slices, so that a cancel ends the wait at once.
    while (!m_cancelled && clock.elapsed() < total)
        BusyWait(int(std::min<qint64>(20, total - clock.elapsed())));
    return !m_cancelled;
}

void LfRun::Status(const QString &text) const
{
    m_main->statusBar()->showMessage(text);
}

void LfRun::BusyCursor()
{
    if (!m_busyCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_busyCursor = true;
}

void LfRun::NormalCursor()
{
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
    m_busyCursor = false;
}

bool LfRun::awaitAnswer(unsigned long long before)
{
    QElapsedTimer clock;
    clock.start();
    while (m_pages->LiveAnswers == before && !m_cancelled && clock.elapsed() < kAnswerBoundMs)
        BusyWait(10);
    return m_pages->LiveAnswers != before;
}

LfRun::Reading LfRun::Measure(int bit, const QString &status, const std::vector<int> &waitsAfterReads)
{
    Reading r;
    // The mask is the step's own, not read back from boxes another window can tick.
    m_pages->SwitchResistorMask(uint8_t(1u << bit));
    Status(status);
    if (!Wait(1600))
        return r;
    unsigned long long before = 0;
    for (int after : waitsAfterReads) {
        before = m_pages->LiveAnswers;
        m_pages->SendLiveRead();
        if (!Wait(after))
            return r;
    }
    // Never the previous resistor's counts: the last read must have been answered.
    const bool answered = awaitAnswer(before);
    if (m_cancelled)
        return r;
    m_pages->ResistorBox(bit)->setChecked(false);
    r.outcome = answered ? Outcome::Counts : Outcome::NoAnswer;
    r.counts = m_pages->LiveCounts;
    return r;
}

bool LfRun::awaitAnyAnswer(unsigned long long before)
{
    QElapsedTimer clock;
    clock.start();
    while (m_main->AnswersReceived == before && clock.elapsed() < kAnswerBoundMs)
        BusyWait(10);
    return m_main->AnswersReceived != before;
}

void LfRun::SwitchOff()
{
    const unsigned long long before = m_main->AnswersReceived;
    m_pages->SwitchResistorMask(0);
    // Not shortened by a cancel: the switch is answered before anything else is sent.
    BusyWait(LfRunMs(500));
    m_switchedBack = awaitAnyAnswer(before) && m_switchedBack;
}

void LfRun::SwitchBackRange(uint16_t range, int settleMs)
{
    const unsigned long long before = m_main->AnswersReceived;
    m_pages->WriteRangeRegister(range);
    SetCancellable(false);
    // After a cancel only the answer is awaited, not the sensor's settling.
    if (!m_cancelled)
        Wait(settleMs);
    m_switchedBack = awaitAnyAnswer(before) && m_switchedBack;
}

void LfRun::ReportStop(const Reading &reading, int bit) const
{
    const QString resistor = LfResistorLabel(bit, bit >= 0 && bit < 8 ? LfResistorNames[size_t(bit)] : QString());
    QString text;
    switch (reading.outcome) {
    case Outcome::NoAnswer:
        text = "No answer from the sensor after " + resistor
               + " was switched in. The run was stopped, every resistor switched off; nothing was written.";
        break;
    case Outcome::BadCounts:
        text = "The counts of " + resistor + " (" + LfCountsText(reading.counts)
               + ") are no valid measurement (0..65535). The run was stopped, every resistor switched off; "
                 "nothing was written.";
        break;
    case Outcome::Cancelled:
    case Outcome::Counts:
        Status("Run cancelled: every resistor switched off, nothing written.");
        return;
    }
    Status(text);
    Dialogs::message(text, QString(), m_main);
}

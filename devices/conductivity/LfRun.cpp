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
    // Every state is kept before anything changes: a disabled menu bar makes
    // its menus' actions read as disabled too.
    for (QWidget *w : std::initializer_list<QWidget *>{main->TreeView1, main->menuBar()})
        m_lockedWidgets.emplace_back(w, w->isEnabled());
    for (QAction *a : main->findChildren<QAction *>())
        m_lockedActions.emplace_back(a, a->isEnabled());
    for (const auto &[w, enabled] : m_lockedWidgets)
        w->setEnabled(false);
    for (const auto &[a, enabled] : m_lockedActions)
        a->setEnabled(false);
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
    for (const auto &[w, enabled] : m_lockedWidgets)
        w->setEnabled(enabled);
    for (const auto &[a, enabled] : m_lockedActions)
        a->setEnabled(enabled);
    RunLock::SwitchedBack(m_switchedBack);
    // m_line, declared last, lets go of the line after this.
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

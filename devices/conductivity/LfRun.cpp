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

bool g_active = false;
// An answer of the 41-byte live block takes well under this, also at 9600 baud.
constexpr int kAnswerBoundMs = 1000;

} // namespace

LfRun::LfRun(TMainForm *main, TLfPages *pages, QAbstractButton *cancel)
    : m_main(main), m_pages(pages), m_cancel(cancel)
{
    g_active = true;
    for (QWidget *w : std::initializer_list<QWidget *>{main->TreeView1, main->menuBar()}) {
        m_lockedWidgets.emplace_back(w, w->isEnabled());
        w->setEnabled(false);
    }
    for (QAction *a : main->findChildren<QAction *>()) {
        m_lockedActions.emplace_back(a, a->isEnabled());
        a->setEnabled(false);
    }
    if (m_cancel) {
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
    g_active = false;
}

bool LfRun::Active()
{
    return g_active;
}

void LfRun::SetCancellable(bool on)
{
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
    QCheckBox *box = m_pages->ResistorBox(bit);
    box->setChecked(true);
    m_pages->Button126Click();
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
    box->setChecked(false);
    r.outcome = answered ? Outcome::Counts : Outcome::NoAnswer;
    r.counts = m_pages->LiveCounts;
    return r;
}

void LfRun::SwitchOff()
{
    m_pages->ClearResistorBoxes();
    m_pages->Button126Click();
    // Not shortened by a cancel: the switch is answered before anything else is sent.
    BusyWait(LfRunMs(500));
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

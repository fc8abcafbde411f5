// The write-changes run: one step of the connected type's list per tick of
// KonfigTimer, each calling the page's own write handler when its setting is
// marked, then the marks cleared and the configuration read back.
#include "app/Main.h"

#include "app/PageFamilies.h"
#include "app/Tags.h"
#include "platform/localisation.h"
#include "platform/wait.h"

#include <QElapsedTimer>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace {

// A control's mark as it shows: colours, panel fill and Tag.
struct SavedMark {
    QWidget *control;
    QPalette palette;
    bool autoFill;
    int tag;
};

void saveMarks(std::vector<SavedMark> &into, const DeviceTypeRow::WriteStep &step)
{
    for (QWidget *w : step.markWidgets)
        into.push_back({w, w->palette(), w->autoFillBackground(), Tag(w)});
}

// The marks cleared, except those of settings that were not written.
void clearMarksBut(const DeviceTypeRow &row, const std::vector<SavedMark> &keep)
{
    if (row.device)
        row.device->ClearChangeMarks(row.code);
    for (const SavedMark &m : keep) {
        m.control->setPalette(m.palette);
        m.control->setAutoFillBackground(m.autoFill);
        SetTag(m.control, m.tag);
    }
}

void endRun(TMainForm *main, const DeviceTypeRow &row, const std::vector<SavedMark> &keep)
{
    SetTag(main->KonfigTimer, 99);
    main->KonfigTimer->stop();
    QElapsedTimer since;
    since.start();
    if (row.writeEnd == DeviceTypeRow::WriteEnd::Module)
        BusyWait(250);
    ShowStatusKey(main->statusBar(), "IDS_95");
    // A setting whose text was no number was not written: its mark stays.
    clearMarksBut(row, keep);
    ShowStatusKey(main->statusBar(), "IDS_116");
    if (row.writeEnd == DeviceTypeRow::WriteEnd::Sensor)
        BusyWait(int(2000 - since.elapsed()));
    // The read-back starts at its first step even when an earlier read stalled.
    SetTag(row.options, 0);
    if (row.device)
        row.device->ReadConfigStep(row.code);
}

bool anyMarked(const DeviceTypeRow::WriteStep &step)
{
    for (const QWidget *w : step.markWidgets)
        if (Tag(w) == 1)
            return true;
    return false;
}

// Marks of the steps whose handler refused its text in the running run.
std::vector<SavedMark> g_keptMarks;

void stopUnsent(TMainForm *main, const DeviceTypeRow &row, int failedStep)
{
    // Once a frame did not go out none will (the port is closed, or a run holds
    // the line): the run ends here. What went out is written; the failed step
    // and every one after it keep their marks, and there is nothing to read
    // back. The status line keeps saying that nothing was sent.
    std::vector<SavedMark> keep = std::move(g_keptMarks);
    g_keptMarks.clear();
    int last = row.lastWriteStep();
    for (const DeviceTypeRow::WriteStep &s : row.writeSteps)
        if (s.number >= failedStep && s.endsRun(main->FirmwareVersion))
            last = std::min(last, s.number);
    for (const DeviceTypeRow::WriteStep &s : row.writeSteps)
        if (s.number >= failedStep && s.number <= last)
            saveMarks(keep, s);
    SetTag(main->KonfigTimer, 99);
    main->KonfigTimer->stop();
    clearMarksBut(row, keep);
}

} // namespace

void ForgetKeptMarks() { g_keptMarks.clear(); }

void TMainForm::KonfigTimerTimer()
{
    // A handler's message box keeps the event loop running; ticks that come
    // meanwhile wait for it instead of running the next step under it.
    if (KonfigTimerBusy)
        return;
    if (ReadTimer->isActive())
        ReadTimer->stop();
    const int tag = Tag(KonfigTimer) + 1;
    SetTag(KonfigTimer, tag);

    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    // Past the type's last step (or a type without steps): nothing more to tick for.
    if (!row || tag > row->lastWriteStep()) {
        KonfigTimer->stop();
        SetTag(KonfigTimer, 99);
        g_keptMarks.clear();
        return;
    }
    const DeviceTypeRow::WriteStep *step = nullptr;
    for (const DeviceTypeRow::WriteStep &s : row->writeSteps)
        if (s.number == tag)
            step = &s;
    if (!step)
        return;

    const bool firmwareWrites = step->writesBelowFirmware == 0 || FirmwareVersion < step->writesBelowFirmware;
    if (firmwareWrites && step->run && (step->markWidgets.empty() || anyMarked(*step))) {
        // Cleared also when the handler throws, or the run would never tick again.
        struct Busy {
            bool &flag;
            explicit Busy(bool &f) : flag(f) { flag = true; }
            ~Busy() { flag = false; }
        } busy(KonfigTimerBusy);
        const unsigned long long notSentBefore = SendsNotSent;
        const bool written = step->run();
        if (SendsNotSent != notSentBefore) {
            stopUnsent(this, *row, tag);
            return;
        }
        if (!written)
            saveMarks(g_keptMarks, *step);
    }
    // A text that was no number has been reported and not sent; the run still
    // ends here, or the timer would tick on and keep cyclic reading off for good.
    if (step->endsRun(FirmwareVersion)) {
        const std::vector<SavedMark> keep = std::move(g_keptMarks);
        g_keptMarks.clear();
        endRun(this, *row, keep);
    }
}

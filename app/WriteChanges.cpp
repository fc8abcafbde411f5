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

namespace {

void endRun(TMainForm *main, const DeviceTypeRow &row)
{
    SetTag(main->KonfigTimer, 99);
    main->KonfigTimer->stop();
    QElapsedTimer since;
    since.start();
    if (row.writeEnd == DeviceTypeRow::WriteEnd::Module)
        BusyWait(250);
    main->statusBar()->showMessage(T("IDS_95"));
    if (row.clearChangeMarks)
        row.clearChangeMarks();
    main->statusBar()->showMessage(T("IDS_116"));
    if (row.writeEnd == DeviceTypeRow::WriteEnd::Sensor)
        BusyWait(int(2000 - since.elapsed()));
    // The read-back starts at its first step even when an earlier read stalled.
    if (QWidget *options = main->Page(row.optionsPage))
        SetTag(options, 0);
    if (row.readConfigStep)
        row.readConfigStep();
}

} // namespace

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
    if (!row)
        return;
    const DeviceTypeRow::WriteStep *step = nullptr;
    for (const DeviceTypeRow::WriteStep &s : row->writeSteps)
        if (s.number == tag)
            step = &s;
    if (!step)
        return;

    const bool firmwareWrites = step->writesBelowFirmware == 0 || FirmwareVersion < step->writesBelowFirmware;
    if (firmwareWrites && (step->marks.isEmpty() || AnyMarked(this, step->marks))) {
        if (const std::function<bool()> handler = PageHandler(step->handler)) {
            KonfigTimerBusy = true;
            handler();
            KonfigTimerBusy = false;
        }
    }
    // A text that was no number has been reported and not sent; the run still
    // ends here, or the timer would tick on and keep cyclic reading off for good.
    if (step->endsRun(FirmwareVersion))
        endRun(this, *row);
}

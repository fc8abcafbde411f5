// "apply coefficients" of the fitting page and the coefficient sequencer that
// writes A0..A5 of the connected device, one float per 400 ms tick.
#include "app/Main.h"

#include "app/Tags.h"
#include "app/core/transport.h"
#include "app/PageFamilies.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/wait.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QStatusBar>

namespace {

// Channel under calibration of the two-channel modules.
int CalibratedChannel(TMainForm *main)
{
    Device *device = main->ConnectedDevice();
    return device ? device->CalibratedChannel(main->DeviceType) : 0;
}

// The coefficient edits of the connected type for the channel under
// calibration, as they resolved at registration; empty when the type has
// none or no channel is chosen.
std::vector<QLineEdit *> CoefficientEdits(TMainForm *main, const DeviceTypeRow &row)
{
    const DeviceTypeRow::CoefficientWrite &cw = row.coefficientWrite;
    if (cw.fields2.empty())
        return cw.fields;
    switch (CalibratedChannel(main)) {
    case 1: return cw.fields;
    case 2: return cw.fields2;
    default: return {};
    }
}

const char *const ChannelMissing =
    "No channel chosen for the calibration: press \"Calibrate\" of input/output 1 or 2 first. Nothing written.";

} // namespace

void TMainForm::CaptureFittingValue(float value)
{
    if (FittingPage)
        FittingPage->CaptureFittingValue(value);
}

void TMainForm::ResetFittingPage()
{
    if (FittingPage)
        FittingPage->ResetFittingPage();
}

void TMainForm::TabTimerTimer()
{
    if (FittingPage)
        FittingPage->TabTimerTimer();
    else
        TabTimer->stop();
}

void TMainForm::Button15Click()
{
    StopCyclicReading();
    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    if (!row || row->coefficientWrite.question.isEmpty())
        return;
    const DeviceTypeRow::CoefficientWrite &cw = row->coefficientWrite;

    // Coefficients of a failed fit (or of none) are zeros: never write them.
    if (!FittingPage || !FittingPage->FitValid()) {
        Dialogs::message("No valid fit: fit the points with an order button first. Nothing written.", QString(),
                         this);
        return;
    }

    if (row->device && row->device->ApplyCoefficients(DeviceType))
        return;

    if (!cw.fields2.empty() && CalibratedChannel(this) != 1 && CalibratedChannel(this) != 2) {
        Dialogs::message(ChannelMissing, QString(), this);
        return;
    }
    const std::vector<QLineEdit *> edits = CoefficientEdits(this, *row);
    if (edits.empty())
        return;
    if (!Dialogs::question(TextOf(cw.question), QString(), this))
        return;
    for (size_t i = 0; i < edits.size() && i < 6; ++i)
        edits[i]->setText(FloatToStrF(FittingPage->FitCoefficient(i), FloatFormat::Exponent, 7, 2));
    SetTag(KoeffTimer, 0);
    KoeffTimer->start();
    // Filling the edits marked them; what is written is no pending change.
    if (row->device)
        row->device->ClearChangeMarks(DeviceType);
}

void TMainForm::KoeffTimerTimer()
{
    if (ReadTimer->isActive())
        ReadTimer->stop();
    const int step = Tag(KoeffTimer) + 1;
    SetTag(KoeffTimer, step);

    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    if (step >= 7) {
        KoeffTimer->stop();
        ShowStatusKey(statusBar(), "IDS_95");
        for (const DeviceTypeRow &r : DeviceTable.rows())
            if (r.clearMarksAfterCoefficients && r.device)
                r.device->ClearChangeMarks(r.code);
        if (row && row->coefficientWrite.readBack) {
            QElapsedTimer since;
            since.start();
            ShowStatusKey(statusBar(), "IDS_116");
            BusyWait(int(2000 - since.elapsed()));
            // The read-back starts at its first step even when an earlier read stalled.
            SetTag(row->options, 0);
            if (row->device)
                row->device->ReadConfigStep(DeviceType);
        }
        return;
    }

    if (!row || row->coefficientWrite.fields.empty())
        return;
    const DeviceTypeRow::CoefficientWrite &cw = row->coefficientWrite;
    const std::vector<QLineEdit *> edits = CoefficientEdits(this, *row);
    if (edits.size() < size_t(step)) {
        KoeffTimer->stop();
        Dialogs::message(ChannelMissing, QString(), this);
        return;
    }
    const QLineEdit *edit = edits[size_t(step - 1)];
    const std::optional<float> value = ParseSingle(edit->text());
    if (!value) {
        // This coefficient is not sent; the run goes on with the next one and ends as usual.
        Dialogs::message(NotANumberMessage(edit->text()), QString(), this);
        return;
    }
    const uint16_t base = (!cw.fields2.empty() && CalibratedChannel(this) == 2) ? cw.firstRegister2 : cw.firstRegister;
    PrepareFloatWrite(CommandBlock, cw.function, CurrentSlaveId, uint16_t(base + 2 * (step - 1)), *value);
    if (!CmdTimerTimer()) {
        // None of the rest would go out either: the run ends, and the status
        // line keeps saying that nothing was sent.
        KoeffTimer->stop();
        return;
    }
    ShowStatusText(statusBar(), [step] { return T("IDS_94") + QString::number(step); });
}

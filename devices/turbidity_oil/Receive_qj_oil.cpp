// The oil-in-water sensor's decoder: the three-step configuration read and
// the live block.
#include "devices/turbidity_oil/Main_qj_oil.h"

#include "app/Forms.h"
#include "app/Main.h"
#include "app/Monitor.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/turbidity_oil/core/sensor_values.h"
#include "platform/core/number_text.h"
#include "platform/localisation.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

namespace {
QString fixed(double v) { return FloatToStrF(v, FloatFormat::Fixed, 7, 3); }
} // namespace

// TabSheet10's tag is the step counter. It is raised before the lookup, so a read starting from
// tag 0 asks for step 1.
void TQjOilPages::ReadConfigStepQjOil()
{
    const int step = Tag(TabSheet10) + 1;
    SetTag(TabSheet10, step);
    const std::optional<QjOilConfigRead> read = QjOilConfigReadOf(step);
    // No entry for the step means no further request; the read is not sent.
    if (!read)
        return;
    PrepareRead(CommandBlock, RequestQjOilConfig, 3, read->start, read->count);
    CommandBlock.SlaveId = CurrentSlaveId;
    // The prepared command goes out on the send timer's tick.
    m_main->CmdTimer->start();
}

bool TQjOilPages::Receive(int, uint8_t requestCode, const RxFrame &frame)
{
    ReceiveQjOil(requestCode, frame);
    return true;
}

void TQjOilPages::ReceiveQjOil(uint8_t requestCode, const RxFrame &frame)
{
    switch (requestCode) {
    case RequestQjOilConfig:
        decodeConfigStep(Tag(TabSheet10), frame.data());
        break;
    case RequestQjOilLive:
        decodeLive(frame.data());
        break;
    // Any other code means no answer is awaited, so the pending request is cleared.
    default:
        CommandBlock.RequestCode = RequestNone;
        break;
    }
}

void TQjOilPages::decodeConfigStep(int step, const uint8_t *rx)
{
    quenor_oil &rec = QjOilRecord;
    switch (step) {
    case 1: {
        const uint16_t v = RxRegister(rx, 0);
        rec.Termination = v;
        (v != 0 ? RadioButton5 : RadioButton6)->setChecked(true);
        // Steps 1 and 2 each chain the next step's read, so one started read runs through all
        // three steps.
        ReadConfigStepQjOil();
        return;
    }
    case 2: {
        const uint16_t v = RxRegister(rx, 0);
        rec.Gain = v;
        // A gain of 8 or more leaves the list empty. For example, 9 gives index -1.
        ComboBox6->setCurrentIndex(v < 8 ? int(v) : -1);
        ReadConfigStepQjOil();
        return;
    }
    case 3:
        for (int k = 0; k < 6; ++k) {
            // Each float spans two registers, so coefficient k is at offset 2k (0, 2, …, 10).
            rec.Coefficients[k] = RxFloat(rx, 2 * k);
            coefficient(k)->setText(FloatToStrF(rec.Coefficients[k], FloatFormat::Exponent, 7, 2));
        }
        // Resetting the tag makes the next read begin at step 1. The marks are cleared after all
        // edits are filled, since filling them sets marks.
        SetTag(TabSheet10, 0);
        ClearQjOilChangeMarks();
        CommandBlock.RequestCode = RequestNone;
        ShowStatusKey(m_main->statusBar(), "IDS_47");
        return;
    default:
        return;
    }
}

void TQjOilPages::decodeLive(const uint8_t *rx)
{
    // Value and raw go to LiveValues 0 and 1. The raw value is also captured for fitting.
    const float value = RxFloat(rx, QjOilRegister::LiveValue);
    Edit19->setText(fixed(value));
    m_main->LiveValues[0] = value;
    const float raw = RxFloat(rx, QjOilRegister::LiveRaw);
    m_main->LiveValues[1] = raw;
    m_main->CaptureFittingValue(raw);
    // Monitor windows and the fitting page are fed only while they exist.
    if (Form1)
        Form1->AddPoint(value);
    if (Form2)
        Form2->AddPoint(raw);
    if (m_main->FittingPage)
        m_main->FittingPage->ShowSignalLevel(RxFloat(rx, QjOilRegister::LiveLevel), QjOilLevelAlarm);
    m_main->MeasurementLogRow({fixed(value), fixed(raw)});
}

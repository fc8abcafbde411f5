// The crude-oil sensor's decoder: the three-step configuration read and the
// live block.
#include "devices/turbidity_oil/Main_rohoel.h"
#include "devices/turbidity_oil/Main_turbidity.h"

#include "app/Forms.h"
#include "app/Main.h"
#include "app/Monitor.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/turbidity_oil/core/turbidity_values.h"
#include "platform/core/number_text.h"
#include "platform/localisation.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

namespace {
namespace R = TurbidityRegister;
QString fixed(double v) { return FloatToStrF(v, FloatFormat::Fixed, 7, 3); }
} // namespace

void TRohoelPages::ReadConfigStepRohoel()
{
    // Uses the shared step sender, with TabSheet37's tag as the step counter.
    quenor1::SendConfigStep(m_main, TabSheet37, RequestRohoelConfig, RohoelConfigReadOf);
}

bool TRohoelPages::Receive(int, uint8_t requestCode, const RxFrame &frame)
{
    ReceiveRohoel(requestCode, frame);
    return true;
}

void TRohoelPages::ReceiveRohoel(uint8_t requestCode, const RxFrame &frame)
{
    switch (requestCode) {
    case RequestRohoelConfig:
        decodeConfigStep(Tag(TabSheet37), frame);
        break;
    case RequestRohoelLive:
        decodeLive(frame);
        break;
    // Any other code clears the pending request.
    default:
        CommandBlock.RequestCode = RequestNone;
        break;
    }
}

void TRohoelPages::decodeConfigStep(int step, const RxFrame &frame)
{
    const uint8_t *rx = frame.data();
    quenor_crude_oil &rec = RohoelRecord;
    switch (step) {
    case 1:
        quenor1::DecodeTermination(frame, rec.Termination, RadioButton43, RadioButton44);
        // Steps 1 and 2 each chain the next step's read. Step 3 ends the read.
        ReadConfigStepRohoel();
        return;
    case 2:   // registers 20..31
        for (int k = 0; k < 6; ++k) {
            // Coefficient k is at offset 2k from register 20, two registers per float.
            rec.Coefficients[k] = RxFloat(rx, 2 * k);
            coefficient(k)->setText(FloatToStrF(rec.Coefficients[k], FloatFormat::Exponent, 7, 2));
        }
        ReadConfigStepRohoel();
        return;
    case 3:   // registers 32..47
        quenor1::DecodeAverageFilter(frame, rec.AverageFilter, rec.FilterLength, RadioButton49, RadioButton50,
                                     Edit148);
        // Positions in this block count from `R::OffsetCorrection`. The offset goes only into the
        // record, truncated, and is not shown.
        rec.Offset = TruncatedField(RxFloat(rx, R::Offset - R::OffsetCorrection));
        // Marks are cleared after the edits are filled, since filling them sets marks.
        // ConfigurationReadDone then resets the counter.
        ClearRohoelChangeMarks();
        quenor1::ConfigurationReadDone(m_main, TabSheet37);
        return;
    default:
        return;
    }
}

void TRohoelPages::decodeLive(const RxFrame &frame)
{
    const uint8_t *rx = frame.data();
    const float value = RxFloat(rx, R::LiveValue);
    Edit149->setText(fixed(value));
    m_main->LiveValues[0] = value;
    // The temperature goes to LiveValues[1] but is not shown on the page.
    m_main->LiveValues[1] = RxFloat(rx, R::LiveTemperature);
    if (Form1)
        Form1->AddPoint(value);
    m_main->MeasurementLogRow({fixed(value)});
    // The fitting value is the difference of the two raw readings. For example, 1500 - 1200 gives
    // 300.
    m_main->CaptureFittingValue(RxFloat(rx, R::LiveRaw2) - RxFloat(rx, R::LiveRaw1));
}

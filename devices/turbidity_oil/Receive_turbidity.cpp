// The turbidity sensor's decoder: the three-step configuration read and the
// live block.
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

#include <QAbstractButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

namespace {
namespace R = TurbidityRegister;
// `precision` defaults to 7. The log passes 10 for the temperature.
QString fixed(double v, int precision = 7) { return FloatToStrF(v, FloatFormat::Fixed, precision, 3); }
QString exponent(float v) { return FloatToStrF(v, FloatFormat::Exponent, 7, 2); }
} // namespace

// ---------------------------------------------------------------- shared with the crude-oil sensor

namespace quenor1 {

// Shared by the turbidity and crude-oil sensors. The tag of `options` counts the steps, and
// `readOf` maps a step to its start and count. Past the last step nothing is sent and the tag is
// left as it is; only ConfigurationReadDone sets it back to 0.
void SendConfigStep(TMainForm *main, QWidget *options, uint8_t requestCode,
                    std::optional<SensorConfigRead> (*readOf)(int))
{
    const int step = Tag(options) + 1;
    SetTag(options, step);
    const std::optional<SensorConfigRead> read = readOf(step);
    if (!read)
        return;
    PrepareRead(CommandBlock, requestCode, 3, read->start, read->count);
    CommandBlock.SlaveId = CurrentSlaveId;
    main->CmdTimer->start();
}

void DecodeTermination(const RxFrame &frame, uint16_t &field, QAbstractButton *on, QAbstractButton *off)
{
    field = RxRegister(frame.data(), 0);
    (field != 0 ? on : off)->setChecked(true);
}

void DecodeAverageFilter(const RxFrame &frame, uint16_t &filterField, uint16_t &lengthField, QAbstractButton *on,
                         QAbstractButton *off, QLineEdit *length)
{
    // Any nonzero filter value checks "on". Both floats are stored in the record truncated: 2.7 s
    // is stored as 2 but shown as "3".
    const float filter = RxFloat(frame.data(), R::AverageFilter - R::OffsetCorrection);
    filterField = TruncatedField(filter);
    (filter != 0.0f ? on : off)->setChecked(true);
    const float seconds = RxFloat(frame.data(), R::FilterLength - R::OffsetCorrection);
    lengthField = TruncatedField(seconds);
    // The page rounds what the record truncates.
    length->setText(FloatToStrF(seconds, FloatFormat::Fixed, 3, 0));
}

void ConfigurationReadDone(TMainForm *main, QWidget *options)
{
    // Resetting the tag to 0 makes the next read start again at step 1.
    SetTag(options, 0);
    ShowStatusKey(main->statusBar(), "IDS_47");
    CommandBlock.RequestCode = RequestNone;
}

} // namespace quenor1

// ---------------------------------------------------------------- the turbidity sensor

void TTurbidityPages::ReadConfigStepTurbidity()
{
    quenor1::SendConfigStep(m_main, TabSheet25, RequestTurbidityConfig, TurbidityConfigReadOf);
}

bool TTurbidityPages::Receive(int, uint8_t requestCode, const RxFrame &frame)
{
    ReceiveTurbidity(requestCode, frame);
    return true;
}

void TTurbidityPages::ReceiveTurbidity(uint8_t requestCode, const RxFrame &frame)
{
    switch (requestCode) {
    case RequestTurbidityConfig:
        decodeConfigStep(Tag(TabSheet25), frame);
        break;
    case RequestTurbidityLive:
        decodeLive(frame);
        break;
    default:
        CommandBlock.RequestCode = RequestNone;
        break;
    }
}

void TTurbidityPages::decodeConfigStep(int step, const RxFrame &frame)
{
    const uint8_t *rx = frame.data();
    quenor_turbidity &rec = TurbidityRecord;
    // Firmware older than the reference does not fill the temperature-correction and
    // offset-correction edits. The register positions of the other values stay the same.
    const bool newer = m_main->FirmwareVersion >= TurbidityReferenceFirmware;
    switch (step) {
    case 1:
        quenor1::DecodeTermination(frame, rec.Termination, RadioButton23, RadioButton24);
        ReadConfigStepTurbidity();
        return;
    case 2:   // registers 16..31
        if (newer) {
            rec.TempCorrectionA1 = RxFloat(rx, 0);
            Edit119->setText(exponent(rec.TempCorrectionA1));
            rec.TempCorrectionA2 = RxFloat(rx, 2);
            Edit169->setText(exponent(rec.TempCorrectionA2));
        }
        for (int k = 0; k < 6; ++k) {
            // The coefficients follow A1 and A2 (offsets 0 and 2), so coefficient k is at offset 4
            // + 2k.
            rec.Coefficients[k] = RxFloat(rx, 4 + 2 * k);
            coefficient(k)->setText(exponent(rec.Coefficients[k]));
        }
        ReadConfigStepTurbidity();
        return;
    case 3: {   // registers 32..47
        // Positions are counted from `R::OffsetCorrection`, which is offset 0 of this block.
        auto at = [rx](uint16_t reg) { return RxFloat(rx, reg - R::OffsetCorrection); };
        if (newer)
            Edit118->setText(exponent(at(R::OffsetCorrection)));
        quenor1::DecodeAverageFilter(frame, rec.AverageFilter, rec.FilterLength, RadioButton25, RadioButton26, Edit87);
        // The temperature-correction factor is only stored in the record, not shown.
        rec.TempCorrection = at(R::TempCorrectionFactor);
        rec.TssA0 = at(R::TssA0);
        Edit88->setText(exponent(rec.TssA0));
        rec.Offset = TruncatedField(at(R::Offset));
        rec.TssA1 = at(R::TssA1);
        Edit89->setText(exponent(rec.TssA1));
        // Marks are cleared after all edits are filled, since filling them sets marks.
        ClearTurbidityChangeMarks();
        quenor1::ConfigurationReadDone(m_main, TabSheet25);
        return;
    }
    default:
        return;
    }
}

void TTurbidityPages::decodeLive(const RxFrame &frame)
{
    const uint8_t *rx = frame.data();
    float *live = m_main->LiveValues;
    // The three live values are shown, fed to any open monitor windows and logged, with the
    // temperature logged at precision 10.
    live[0] = RxFloat(rx, R::LiveValue);
    live[1] = RxFloat(rx, R::LiveTemperature);
    live[2] = RxFloat(rx, R::LiveTss);
    Edit79->setText(fixed(live[0]));
    Edit80->setText(fixed(live[1]));
    Edit90->setText(fixed(live[2]));
    if (Form1)
        Form1->AddPoint(live[0]);
    if (Form2)
        Form2->AddPoint(live[1]);
    if (Form3)
        Form3->AddPoint(live[2]);
    m_main->MeasurementLogRow({fixed(live[0]), fixed(live[1], 10), fixed(live[2])});

    const float raw1 = RxFloat(rx, R::LiveRaw1);
    const float raw2 = RxFloat(rx, R::LiveRaw2);
    // The raw difference goes to fitting and to Edit139. On the firmware equal to
    // TurbidityRawFirmware, Edit139 is then overwritten with raw 1, and raw 2 and raw 3 are shown
    // as well.
    const float raw = raw2 - raw1;
    m_main->CaptureFittingValue(raw);
    Edit139->setText(fixed(raw));
    if (m_main->FirmwareVersion == TurbidityRawFirmware) {
        Edit139->setText(fixed(raw1));
        Edit140->setText(fixed(raw2));
        Edit141->setText(fixed(RxFloat(rx, R::LiveRaw3)));
    }
    // Only the low byte of the status register picks the image. For example, 0x0103 gives 0x03.
    showStatusImage(TurbidityStatusImage(RxRegister(rx, R::LiveStatus) & 0xFF));
}

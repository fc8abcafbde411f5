// The conductivity sensor's decoder: the seven-step configuration read, the
// live block and old firmware's raw value.
#include "devices/conductivity/Main_lf.h"

#include "app/Forms.h"
#include "app/Main.h"
#include "app/Monitor.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/conductivity/core/lf_production.h"
#include "devices/conductivity/core/lf_values.h"
#include "platform/core/number_text.h"
#include "platform/localisation.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

namespace {

// Both helpers format with 7 significant digits: fixed with the given decimals, or exponent form
// with two exponent digits.
QString fixed(double v, int digits) { return FloatToStrF(v, FloatFormat::Fixed, 7, digits); }
QString exponent(double v) { return FloatToStrF(v, FloatFormat::Exponent, 7, 2); }

// Below firmware 300 a sensor in range 2 keeps its values in set 0.
bool oldRangeTwo(int firmware) { return firmware < 300 && LfRecord.RangeMountingType != 0; }

} // namespace

// TabSheet3's Tag holds the step in progress and is raised before the read, so Tag 0 starts the
// chain at step 1. A step with no read from LfConfigReadOf sends nothing and leaves the tag as it
// is.
void TLfPages::ReadConfigStepLf()
{
    const int step = Tag(TabSheet3) + 1;
    SetTag(TabSheet3, step);
    const std::optional<LfConfigRead> read = LfConfigReadOf(step);
    if (!read)
        return;
    PrepareRead(CommandBlock, RequestLfConfig, 3, read->start, read->count);
    if (read->setsSlave)
        CommandBlock.SlaveId = CurrentSlaveId;
    // The frame goes out through the send timer, not through an inline CmdTimerTimer call.
    m_main->CmdTimer->start();
}

bool TLfPages::Receive(int, uint8_t requestCode, const RxFrame &frame)
{
    // Every answer counts as handled here, whatever the first argument.
    ReceiveLf(requestCode, frame);
    return true;
}

void TLfPages::ReceiveLf(uint8_t requestCode, const RxFrame &frame)
{
    switch (requestCode) {
    case RequestLfConfig:
        // The frame carries no step number, so the step comes from TabSheet3's Tag, set when the
        // read was sent.
        decodeConfigStep(Tag(TabSheet3), frame.data());
        break;
    case RequestLfLive:
        decodeLive(frame.data());
        break;
    case RequestLfRaw:
        m_main->CaptureFittingValue(RxFloat(frame.data(), 0));
        break;
    default:
        // An answer with no known request code only clears the request code.
        CommandBlock.RequestCode = RequestNone;
        break;
    }
}

void TLfPages::setUnitLabels()
{
    // RadioButton3 and RadioButton51 are the radios for range codes 0 and 2 (see step 1). Those
    // codes select the µS units.
    const bool micro = RadioButton3->isChecked() || RadioButton51->isChecked();
    const QComboBox *combos[3] = {ComboBox2, ComboBox3, ComboBox4};
    QLabel *units[3] = {Label21, Label22, Label23};
    for (int k = 0; k < 3; ++k)
        if (const std::optional<QString> unit = LfUnitOf(combos[k]->currentIndex(), micro))
            units[k]->setText(*unit);
}

// Steps 1-6 store their values in LfRecord and the page, then request the next step. Step 7 ends
// the chain: it sets the tag to 0, clears the change marks and resets the request code. An unknown
// step returns without a further read, so the chain stops with its tag left set.
void TLfPages::decodeConfigStep(int step, const uint8_t *rx)
{
    const int fw = m_main->FirmwareVersion;
    vellix &rec = LfRecord;

    switch (step) {
    case 1: {
        const int v = RxRegister(rx, 0);
        rec.RangeMountingType = v;
        QRadioButton *radios[4] = {RadioButton3, RadioButton4, RadioButton51, RadioButton52};
        // A code outside 0-3 is still stored in LfRecord but selects no radio and sets no range
        // text.
        if (v >= 0 && v <= 3) {
            radios[v]->setChecked(true);
            Label219->setText(LfRangeText(v));
            Label221->setText(LfRangeText(v));
        }
        break;
    }
    case 2: {
        // Each float spans two registers, so the second value starts at register 2.
        const float reference = RxFloat(rx, 0);
        const float factor = RxFloat(rx, 2);
        Edit7->setText(fixed(reference, 4));
        Edit8->setText(fixed(factor, 4));
        // With firmware below 300 and range code non-zero, the values go to slots 4 and 5 of set 0
        // instead of the temperature fields.
        if (oldRangeTwo(fw)) {
            rec.CoefficientSets[0][4] = reference;
            rec.CoefficientSets[0][5] = factor;
        } else {
            rec.TemperatureReference = reference;
            rec.TemperatureFactor = factor;
        }
        break;
    }
    case 3: {
        const uint16_t v = RxRegister(rx, 0);
        rec.Termination = v;
        (v != 0 ? RadioButton1 : RadioButton2)->setChecked(true);
        Button125->setEnabled(true);
        Edit9->setEnabled(true);
        // Below firmware 202 the assignment combos, the TDS field and RESET are disabled and
        // Button178 is hidden. Step 6, when it runs, re-enables the combos and shows the button.
        if (fw < 202) {
            Button178->hide();
            for (QWidget *w : std::initializer_list<QWidget *>{ComboBox2, ComboBox3, ComboBox4, Edit9})
                w->setEnabled(false);
            Button125->setEnabled(false);
        }
        break;
    }
    case 4: {
        // The register holds hundredths. For example, 250 gives 2.50.
        const float v = float(RxRegister(rx, 0)) / 100.0f;
        rec.TdsFactor = v;
        Edit9->setText(fixed(v, 2));
        break;
    }
    case 5: {
        const float v = float(RxRegister(rx, 0)) / 100.0f;
        rec.ChlorideFactor = v;
        Edit217->setText(fixed(v, 2));
        break;
    }
    case 6: {
        QComboBox *combos[3] = {ComboBox2, ComboBox3, ComboBox4};
        for (int k = 0; k < 3; ++k) {
            const uint16_t v = RxRegister(rx, k);
            rec.SensorAssignment[k] = v;
            // A code past the end of the combo's list leaves the combo with no selection (-1).
            combos[k]->setCurrentIndex(v < combos[k]->count() ? int(v) : -1);
            combos[k]->setEnabled(true);
        }
        Button178->show();
        setUnitLabels();
        break;
    }
    case 7: {
        rec.TemperatureA0 = RxFloat(rx, 0);
        rec.TemperatureA1 = RxFloat(rx, 2);
        Edit104->setText(exponent(rec.TemperatureA0));
        Edit105->setText(exponent(rec.TemperatureA1));
        QLineEdit *edits[4] = {Edit113, Edit114, Edit115, Edit116};
        for (int k = 0; k < 4; ++k) {
            // The four coefficients follow the two temperature floats, at registers 4, 6, 8 and
            // 10.
            const float a = RxFloat(rx, 4 + 2 * k);
            edits[k]->setText(exponent(a));
            if (oldRangeTwo(fw))
                rec.CoefficientSets[0][k] = a;
            else
                rec.Range1Coefficients[k] = a;
        }
        SetTag(TabSheet3, 0);
        ClearLfChangeMarks();
        ShowStatusKey(m_main->statusBar(), "IDS_47");
        CommandBlock.RequestCode = RequestNone;
        return;
    }
    default:
        return;
    }
    // LfSkippedSteps can add steps to the tag, so the next read jumps over steps this firmware
    // does not need.
    SetTag(TabSheet3, Tag(TabSheet3) + LfSkippedSteps(step, fw));
    ReadConfigStepLf();
}

void TLfPages::decodeLive(const uint8_t *rx)
{
    // Register offsets within the live block, each the start of a two-register float.
    const int registers[3] = {1, 4, 7};   // 0x0101, 0x0104, 0x0107
    QLineEdit *edits[3] = {Edit11, Edit12, Edit13};
    QStringList row;
    for (int k = 0; k < 3; ++k) {
        m_main->LiveValues[k] = RxFloat(rx, registers[k]);
        edits[k]->setText(fixed(m_main->LiveValues[k], 3));
        row << edits[k]->text();
    }
    // The first channel whose quantity combo is at index 1 feeds the LiveConductivity callback,
    // and only that one.
    if (LiveConductivity) {
        const QComboBox *quantities[3] = {ComboBox2, ComboBox3, ComboBox4};
        for (int k = 0; k < 3; ++k)
            if (quantities[k]->currentIndex() == 1) {
                LiveConductivity(edits[k]->text());
                break;
            }
    }
    // Monitor windows get a point only if they are open.
    TMonitorForm *windows[3] = {Form1, Form2, Form3};
    for (int k = 0; k < 3; ++k)
        if (windows[k])
            windows[k]->AddPoint(m_main->LiveValues[k]);

    const float counts = RxFloat(rx, 0x10);
    LiveCounts = counts;
    // LiveAnswers grows by one per decoded block. The coil test reads it through
    // ConductivitySensor::LiveAnswers.
    ++LiveAnswers;
    // The counts field is filled only from firmware 300 up, but the counts are captured as a
    // fitting value for every firmware.
    if (m_main->FirmwareVersion > 299)
        Edit120->setText(LfCountsText(counts));
    m_main->CaptureFittingValue(counts);
    m_main->MeasurementLogRow(row);
}

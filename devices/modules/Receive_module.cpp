// The analysis modules' decoder: the configuration read of the module's row
// (termination, coefficient polynomials) and the live block.
#include "devices/modules/Main_module.h"

#include "app/Forms.h"
#include "app/Main.h"
#include "app/Monitor.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "platform/core/number_text.h"
#include "platform/localisation.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

void TModulePage::ReadConfigStepModule()
{
    const int step = Tag(OptionsPage) + 1;
    SetTag(OptionsPage, step);
    if (step < 1 || step > int(m_spec.readSteps.size()))
        return;
    const ModuleReadStep &read = m_spec.readSteps[size_t(step - 1)];
    PrepareRead(CommandBlock, m_spec.configCode, 3, read.start, read.count);
    CommandBlock.SlaveId = CurrentSlaveId;
    m_main->CmdTimer->start();
}

bool TModulePage::Receive(int, uint8_t requestCode, const RxFrame &frame)
{
    ReceiveModule(requestCode, frame);
    return true;
}

void TModulePage::ReceiveModule(uint8_t requestCode, const RxFrame &frame)
{
    if (requestCode == m_spec.configCode)
        decodeConfigStep(Tag(OptionsPage), frame.data());
    else if (requestCode == m_spec.liveCode)
        decodeLive(frame.data());
    else
        CommandBlock.RequestCode = RequestNone;
}

void TModulePage::decodeConfigStep(int step, const uint8_t *rx)
{
    // An answer while no read runs (or one the counter ran past) changes nothing.
    if (step < 1 || step > int(m_spec.readSteps.size()))
        return;
    const ModuleReadStep &read = m_spec.readSteps[size_t(step - 1)];
    switch (read.kind) {
    case ModuleReadStep::Termination:
        (RxRegister(rx, 0) != 0 ? TerminationOn : TerminationOff)->setChecked(true);
        break;
    case ModuleReadStep::Unit: {
        // The label keeps the value as read; only 0 is the first unit.
        const uint16_t value = RxRegister(rx, 0);
        SetTag(UnitLabel, value);
        (value == 0 ? UnitFirst : UnitSecond)->setChecked(true);
        showUnit(value == 0);
        break;
    }
    case ModuleReadStep::Coefficients: {
        const ModuleCoefficients &c = m_spec.coefficients[size_t(read.group)];
        for (int i = 0; i < 6; ++i) {
            const float value = RxFloat(rx, 2 * i);
            if (c.record)
                c.record[i] = value;
            CoefficientEdits[size_t(read.group)][size_t(i)]->setText(
                FloatToStrF(value, FloatFormat::Exponent, 7, 2));
        }
        break;
    }
    }
    if (step < int(m_spec.readSteps.size())) {
        ReadConfigStepModule();
        return;
    }
    SetTag(OptionsPage, 0);
    // Filling the page marked it; what was read is no change.
    ClearModuleChangeMarks();
    m_main->statusBar()->showMessage(T("IDS_47"));
    CommandBlock.RequestCode = RequestNone;
}

void TModulePage::decodeLive(const uint8_t *rx)
{
    QStringList row;
    TMonitorForm *windows[3] = {Form1, Form2, Form3};
    for (size_t k = 0; k < m_spec.live.size() && k < 5; ++k) {
        m_main->LiveValues[k] = RxFloat(rx, m_spec.live[k].offset);
        const QString text = FloatToStrF(m_main->LiveValues[k], FloatFormat::Fixed, 7, 3);
        LiveEdits[k]->setText(text);
        if (!m_spec.live[k].mirror.isEmpty())
            if (auto *mirror = m_main->findChild<QLineEdit *>(m_spec.live[k].mirror))
                mirror->setText(text);
        row << text;
    }
    for (size_t k = 0; k < m_spec.live.size() && k < 3; ++k)
        if (windows[k])
            windows[k]->AddPoint(m_main->LiveValues[k]);
    // The raw value of the channel under calibration; with none chosen the
    // fitting page refuses it.
    const bool second = m_spec.channels.present() && CalibratedChannel(m_spec.type) == 2;
    const float raw = RxFloat(rx, second ? m_spec.channels.rawOffset2 : m_spec.rawOffset);
    if (RawEdit)
        RawEdit->setText(FloatToStrF(raw, FloatFormat::Fixed, 7, 3));
    m_main->MeasurementLogRow(row);
    m_main->CaptureFittingValue(raw);
}

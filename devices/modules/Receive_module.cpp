// The modules' decoder: the configuration read of the module's row
// (terminations, unit, register settings, coefficient polynomials) and the
// live block.
#include "devices/modules/Main_module.h"

#include "app/Forms.h"
#include "app/Main.h"
#include "app/Monitor.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "platform/core/number_text.h"
#include "platform/localisation.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include <cmath>

void TModulePage::ReadConfigStepModule()
{
    const int step = Tag(OptionsPage) + 1;
    SetTag(OptionsPage, step);
    if (step < 1 || step > int(m_row.readSteps.size()))
        return;
    const ModuleReadStep &read = m_row.readSteps[size_t(step - 1)];
    PrepareRead(CommandBlock, m_row.configCode, 3, read.start, read.count);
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
    if (requestCode == m_row.configCode)
        decodeConfigStep(Tag(OptionsPage), frame.data());
    else if (requestCode == m_row.liveCode)
        decodeLive(frame.data());
    else
        CommandBlock.RequestCode = RequestNone;
}

void TModulePage::decodeConfigStep(int step, const uint8_t *rx)
{
    // An answer while no read runs (or one the counter ran past) changes nothing.
    if (step < 1 || step > int(m_row.readSteps.size()))
        return;
    const ModuleReadStep &read = m_row.readSteps[size_t(step - 1)];
    switch (read.kind) {
    case ModuleReadStep::Termination: {
        const auto &sw = Switches[size_t(read.group)];
        (RxRegister(rx, 0) != 0 ? sw[0] : sw[1])->setChecked(true);
        break;
    }
    case ModuleReadStep::Unit:
        decodeUnit(rx, read.start);
        break;
    case ModuleReadStep::Coefficients: {
        const ModuleCoefficients &c = m_row.coefficients[size_t(read.group)];
        for (int i = 0; i < c.edits.size(); ++i) {
            const float value = RxFloat(rx, 2 * i);
            if (c.record)
                c.record[i] = value;
            CoefficientEdits[size_t(read.group)][size_t(i)]->setText(coefficientText(value));
        }
        break;
    }
    case ModuleReadStep::Settings:
        for (int k = 0; k < read.count; ++k)
            for (size_t i = 0; i < m_row.settings.size(); ++i)
                if (m_row.settings[i].reg == read.start + k)
                    decodeSetting(i, RxRegister(rx, k));
        break;
    }
    if (step < int(m_row.readSteps.size())) {
        ReadConfigStepModule();
        return;
    }
    SetTag(OptionsPage, 0);
    // Filling the page marked it; what was read is no change.
    ClearModuleChangeMarks();
    ShowStatusKey(m_main->statusBar(), "IDS_47");
    CommandBlock.RequestCode = RequestNone;
}

void TModulePage::decodeUnit(const uint8_t *rx, uint16_t start)
{
    const ModuleUnit &u = m_row.unit;
    const int offset = u.reg - start;
    const double value = u.isFloat ? double(RxFloat(rx, offset)) : double(RxRegister(rx, offset));
    if (u.record)
        // A value that is no unit at all (not a number, out of range) is kept as none.
        *u.record = std::isfinite(value) && value >= 0 && value < 65536 ? uint16_t(value) : 0xFFFF;
    if (!u.isFloat)
        // The label keeps the value as read.
        SetTag(UnitLabel, int(value));
    // While the group is hidden the radios stay as they are.
    if (!unitGroupShown())
        return;
    if (value == double(u.firstValue)) {
        UnitFirst->setChecked(true);
        showUnit(true);
    } else if (value == double(u.secondValue) || !u.unknownOther) {
        UnitSecond->setChecked(true);
        showUnit(false);
    } else {
        // Neither unit: no radio claims it.
        m_unitGroup->setExclusive(false);
        UnitFirst->setChecked(false);
        UnitSecond->setChecked(false);
        m_unitGroup->setExclusive(true);
    }
}

void TModulePage::decodeSetting(size_t index, uint16_t value)
{
    const ModuleSetting &st = m_row.settings[index];
    if (st.record)
        *st.record = value;
    if (st.record32)
        *st.record32 = value;
    if (auto *combo = qobject_cast<QComboBox *>(SettingControls[index])) {
        // A value without an item leaves none selected.
        const int item = int(value) - st.valueOfFirst;
        combo->setCurrentIndex(item >= 0 && item < combo->count() ? item : -1);
        if (st.control == m_row.unit.onlyWithChoice)
            updateUnitGroup();
    } else {
        static_cast<QLineEdit *>(SettingControls[index])->setText(QString::number(value));
    }
}

void TModulePage::decodeLive(const uint8_t *rx)
{
    QStringList row;
    TMonitorForm *windows[3] = {Form1, Form2, Form3};
    for (size_t k = 0; k < m_row.live.size() && k < 5; ++k) {
        m_main->LiveValues[k] = RxFloat(rx, m_row.live[k].offset);
        const QString text = FloatToStrF(m_main->LiveValues[k], FloatFormat::Fixed, 7, 3);
        LiveEdits[k]->setText(text);
        if (QLineEdit *mirror = m_liveMirrors[k])
            mirror->setText(text);
        row << text;
    }
    for (size_t k = 0; k < m_row.live.size() && k < 3; ++k)
        if (windows[k])
            windows[k]->AddPoint(m_main->LiveValues[k]);
    // The raw value of the channel under calibration; with none chosen the
    // fitting page refuses it.
    m_main->MeasurementLogRow(row);
    if (m_row.rawOffset < 0)
        return;
    const bool second = m_row.channels.present() && CalibratedChannel(m_row.type) == 2;
    const float raw = RxFloat(rx, second ? m_row.channels.rawOffset2 : m_row.rawOffset);
    if (RawEdit)
        RawEdit->setText(FloatToStrF(raw, FloatFormat::Fixed, 7, 3));
    m_main->CaptureFittingValue(raw);
}

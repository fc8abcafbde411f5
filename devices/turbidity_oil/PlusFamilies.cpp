/*
 * Shared machinery for the "Plus" sensor pages, which subclasses such as the turbidity-2 pages
 * reach through TPlusPages and its virtual accessors (configPage, live, indicators, the read
 * buttons, the offset field). Settings are described as RegisterSetting values that bind a widget
 * to a register and a value rule. The configuration is read one register per request: the step
 * number lives in the page counter's Tag, each decoded answer fills a record field and a widget
 * and then asks for the next step, and step 9 ends the chain. Live answers go to the edits, the
 * charts, the fitting page and the measurement log. Writes first stop live reading and then reread
 * the whole configuration.
 */
#include "devices/turbidity_oil/PlusFamilies.h"

#include "app/Forms.h"
#include "app/Main.h"
#include "app/Monitor.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/turbidity_oil/SensorFamilies.h"
#include "devices/turbidity_oil/Wiper.h"
#include "platform/core/number_text.h"
#include "platform/localisation.h"
#include "platform/wait.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QToolButton>

namespace {

// The FNU factor and the operating-point correction are shown in exponent notation; live values
// use the fixed format below.
QString exponent(double v) { return FloatToStrF(v, FloatFormat::Exponent, 7, 2); }
QString fixed(double v) { return FloatToStrF(v, FloatFormat::Fixed, 7, 3); }

// Background colour of an indicator whose wiper status bit is clear; a set bit turns it red.
const QColor MoneyGreen(0xC0, 0xDC, 0xC0);

// Returns both read toggles and the production button to their idle state. Tag 0 on the production
// button means "not reading", and its caption goes back to "read".
void stopReading(TMainForm *main, QWidget *pageToggle, QAbstractButton *productionButton)
{
    TMainForm::SetReadButtonState(pageToggle, false);
    TMainForm::SetReadButtonState(main->SpeedButton2, false);
    main->ReadTimer->stop();
    SetTag(productionButton, 0);
    productionButton->setText("read");
}

} // namespace

QLineEdit *DigitsOnly(QLineEdit *edit)
{
    // The validator checks the whole text and is parented to the edit, so the edit owns it. The
    // empty string also passes.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    return edit;
}

QLineEdit *SignedNumber(QLineEdit *edit)
{
    // Partial input such as "-", "1." or "2e" is accepted so the user can keep typing. Either a
    // dot or a comma may serve as the decimal separator.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression("[-+]?[0-9]*([.,][0-9]*)?([eE][-+]?[0-9]*)?"), edit));
    return edit;
}

RegisterSetting PlusIntegerSetting(QLineEdit *edit, int min, int max, uint8_t function, uint16_t reg,
                                   const char *status)
{
    // Integer rule with inclusive bounds; what happens to a value outside them is up to the code
    // that applies the rule.
    RegisterSetting s;
    s.source = edit;
    s.rule.kind = ValueRule::Integer;
    s.rule.min = min;
    s.rule.max = max;
    s.function = function;
    s.reg = reg;
    s.status = status;
    return s;
}

RegisterSetting PlusComboSetting(QComboBox *combo, int max, uint8_t function, uint16_t reg, const char *status)
{
    RegisterSetting s;
    s.source = combo;
    // The combo's current index is the value, limited to 0..max.
    s.rule.kind = ValueRule::ComboIndex;
    s.rule.min = 0;
    s.rule.max = max;
    s.function = function;
    s.reg = reg;
    s.status = status;
    return s;
}

RegisterSetting PlusRadioSetting(QAbstractButton *radio, uint8_t function, uint16_t reg, const char *status)
{
    RegisterSetting s;
    s.source = radio;
    // No bounds are set because the value comes from the radio button's checked state.
    s.rule.kind = ValueRule::RadioOnOff;
    s.function = function;
    s.reg = reg;
    s.status = status;
    return s;
}

RegisterSetting PlusFnuFactor(QLineEdit *edit)
{
    // The text is multiplied by 1000 and rounded before sending, so 1.5 is written as 1500. The
    // range is -30 inclusive to 30 exclusive. Step 3 of the configuration read divides by 1000
    // again. No function code is set, so the struct's default applies.
    RegisterSetting s;
    s.source = edit;
    s.rule.kind = ValueRule::Scaled;
    s.rule.low = -30.0;
    s.rule.high = 30.0;
    s.rule.highIncluded = false;
    s.rule.factor = 1000.0f;
    s.rule.rounded = true;
    s.reg = PlusRegister::FnuFactor;
    s.status = "Write new FNU scaling factor";
    return s;
}

RegisterSetting PlusAverage(QLineEdit *edit)
{
    // Average in seconds, 1..60.
    return PlusIntegerSetting(edit, 1, 60, 6, PlusRegister::Average, "Write new average value");
}

RegisterSetting PlusOffset(QLineEdit *edit)
{
    // Offset is limited to 0..4095; SearchStarted resets the field to "0".
    return PlusIntegerSetting(edit, 0, 4095, 0x60, PlusRegister::Offset, "Write offset value");
}

// ---------------------------------------------------------------- indicators

QFrame *IndicatorShape(const char *name)
{
    auto *shape = new QFrame;
    shape->setObjectName(name);
    shape->setFrameShape(QFrame::Box);
    shape->setFixedSize(16, 16);
    shape->setAutoFillBackground(true);
    QPalette p = shape->palette();
    p.setColor(QPalette::Window, MoneyGreen);
    shape->setPalette(p);
    return shape;
}

void ShowWiperStatus(const PlusIndicators &indicators, uint16_t status)
{
    for (int i = 0; i < WiperIndicatorCount; ++i) {
        QPalette p = indicators.shape[i]->palette();
        // WiperIndicatorSet decides per indicator whether its bit in the status word is set.
        p.setColor(QPalette::Window, WiperIndicatorSet(status, i) ? QColor(Qt::red) : MoneyGreen);
        indicators.shape[i]->setPalette(p);
    }
}

void PlusMeasuringPageShown(const PlusIndicators &indicators, bool wiperVariant)
{
    // Indicator 0 is always hidden and indicator 1 is left as it is. Indicators 2 and up are shown
    // only on the wiper variant.
    indicators.shape[0]->hide();
    indicators.label[0]->hide();
    for (int i = 2; i < WiperIndicatorCount; ++i) {
        indicators.shape[i]->setVisible(wiperVariant);
        indicators.label[i]->setVisible(wiperVariant);
    }
}

// ---------------------------------------------------------------- configuration read

void PlusReadConfigStep(TMainForm *main, const PlusConfigPage &page)
{
    // The counter is advanced before the lookup. When PlusConfigReadOf has nothing for a step, no
    // request is sent and the counter keeps the new number.
    const int step = Tag(page.counter) + 1;
    SetTag(page.counter, step);
    const std::optional<PlusConfigRead> read = PlusConfigReadOf(page.type, step);
    if (!read)
        return;
    // The request code tags the answer so that PlusReceive can send it back to
    // PlusDecodeConfigStep. The read goes out when CmdTimer fires.
    PrepareRead(CommandBlock, page.requestCode, 3, read->start, read->count);
    CommandBlock.SlaveId = CurrentSlaveId;
    main->CmdTimer->start();
}

void PlusReread(TMainForm *main, const PlusConfigPage &page)
{
    // Resetting to 0 makes the next step 1, so the read starts again from the configuration type.
    SetTag(page.counter, 0);
    PlusReadConfigStep(main, page);
}

void PlusDecodeConfigStep(TMainForm *main, const PlusConfigPage &page, const uint8_t *rx)
{
    quenor_oil2 &rec = *page.record;
    // The counter still holds the step that was requested, which tells which field this answer
    // belongs to.
    const int step = Tag(page.counter);
    const uint16_t v = RxRegister(rx, 0);
    switch (step) {
    case 1:
        rec.ConfigurationType = v;
        page.configuration->setCurrentIndex(PlusConfigurationIndex(page.type, v));
        break;
    case 2:
        rec.Termination = v;
        (v != 0 ? page.on : page.off)->setChecked(true);
        break;
    case 3: {
        // The register is signed: a raw 65036 becomes -500 and is shown as -0.5.
        const int16_t s = int16_t(v);
        rec.FnuFactor = s;
        page.fnuFactor->setText(exponent(s / 1000.0));
        break;
    }
    case 4:
        rec.Average = v;
        page.average->setText(QString::number(v));
        break;
    case 5:
        rec.OperatingPointCorrection = RxFloat(rx, 0);
        page.operatingPoint->setText(exponent(rec.OperatingPointCorrection));
        break;
    case 6:
    case 7:
        // Steps 6 and 7 are decoded by the subclass; the turbidity-2 page does this through
        // decodeOwnStep.
        page.ownStep(step, rx);
        break;
    case 8:
        rec.WiperInterval = v;
        page.wiper->ShowInterval(v);
        break;
    case 9:
        rec.WipingOperations = v;
        page.wiper->ShowOperations(v);
        // Only the last step marks the record as read, resets the counter, clears the change marks
        // and ends the request. It returns so that no step 10 is requested.
        rec.ConfigurationRead = true;
        SetTag(page.counter, 0);
        page.clearMarks();
        CommandBlock.RequestCode = RequestNone;
        ShowStatusKey(main->statusBar(), "IDS_47");
        return;
    default:
        return;
    }
    // Each answer of steps 1..8 triggers the next request, which keeps the chain running one
    // register at a time.
    PlusReadConfigStep(main, page);
}

// ---------------------------------------------------------------- live block

void PlusDecodeLive(TMainForm *main, const PlusLive &live, const PlusIndicators &indicators, const uint8_t *rx)
{
    using namespace PlusRegister;
    ShowWiperStatus(indicators, RxRegister(rx, LiveStatus));
    // The eight floats go to the page's edits in this order. A null edit is skipped, but its value
    // is still stored when its index is below liveValues.
    const int offsets[8] = {LiveValue1, LiveValue2, LiveValue3, LiveValue4, LiveTemperature, LiveRaw1, LiveRaw2, LiveRaw3};
    for (int i = 0; i < 8; ++i) {
        const float value = RxFloat(rx, offsets[i]);
        if (live.edit[i])
            live.edit[i]->setText(fixed(value));
        if (i < live.liveValues)
            main->LiveValues[i] = value;
    }
    // In capture mode the first raw value is handed to the main form as a fitting point.
    if (live.capture)
        main->CaptureFittingValue(RxFloat(rx, LiveRaw1));
    if (Form1)
        Form1->AddPoint(main->LiveValues[0]);
    if (Form2)
        Form2->AddPoint(main->LiveValues[1]);
    // The temperature chart uses LiveValues[4], the fifth value in the list above.
    if (live.temperatureChart && Form3)
        Form3->AddPoint(main->LiveValues[4]);
    if (main->FittingPage)
        main->FittingPage->ShowSignalLevel(RxFloat(rx, LiveRaw3), PlusLevelAlarm);
    // Only the first two live values are logged.
    main->MeasurementLogRow({fixed(main->LiveValues[0]), fixed(main->LiveValues[1])});
}

void PlusReceive(TMainForm *main, const PlusConfigPage &page, const PlusLive &live, const PlusIndicators &indicators,
                 uint8_t liveCode, uint8_t requestCode, const RxFrame &frame)
{
    if (requestCode == page.requestCode)
        PlusDecodeConfigStep(main, page, frame.data());
    else if (requestCode == liveCode)
        PlusDecodeLive(main, live, indicators, frame.data());
    else
        CommandBlock.RequestCode = RequestNone;
}

// ---------------------------------------------------------------- production page

void PlusProductionReadButton(TMainForm *main, QAbstractButton *button, const std::function<void()> &pageToggle)
{
    ProductionReadButton(main, button, pageToggle);
    // The shared handler sets Tag 1 while reading; the caption follows it.
    button->setText(Tag(button) == 1 ? "stop" : "read");
}

void PlusProductionPageShown(TMainForm *main, QWidget *pageToggle, QAbstractButton *productionButton)
{
    // When the page is shown, the toggles are brought in line with the ReadTimer, which may have
    // been started or stopped on another page.
    const bool reading = main->ReadTimer->isActive();
    TMainForm::SetReadButtonState(pageToggle, reading);
    TMainForm::SetReadButtonState(main->SpeedButton2, reading);
    SetTag(productionButton, reading ? 1 : 0);
    productionButton->setText(reading ? "stop" : "read");
}

namespace {

// Stops reading once the value was accepted: a refused value leaves it running.
std::function<void()> stopReadingBeforeSend(TMainForm *main, QWidget *pageToggle, QAbstractButton *productionButton)
{
    return [main, pageToggle, productionButton] {
        // Tag 1 on the production button also counts as reading, even if the timer is not running.
        if (main->ReadTimer->isActive() || Tag(productionButton) == 1) {
            stopReading(main, pageToggle, productionButton);
            // The live answer still under way comes in before the write goes out.
            BusyWait(500);
        }
    };
}

} // namespace

WriteOutcome PlusWriteThenReread(TMainForm *main, QWidget *pageToggle, QAbstractButton *productionButton,
                                 RegisterSetting setting, const std::function<void()> &reread)
{
    // The setting is taken by value, so beforeSend is attached only to this copy.
    setting.beforeSend = stopReadingBeforeSend(main, pageToggle, productionButton);
    // The lambda refers to the local copy, which stays valid as long as this call has not
    // returned.
    return WriteThenReread(main, [main, &setting] { return WriteRegisterSetting(main, setting); }, reread);
}

WriteOutcome PlusWriteThenReread(TMainForm *main, QWidget *pageToggle, QAbstractButton *productionButton,
                                 FloatSetting setting, const std::function<void()> &reread)
{
    setting.beforeSend = stopReadingBeforeSend(main, pageToggle, productionButton);
    return WriteThenReread(main, [main, &setting] { return WriteFloatSetting(main, setting); }, reread);
}

// ---------------------------------------------------------------- the page class

TPlusPages::TPlusPages(TMainForm *main, TWiperPage *wiper, PlusType type, quenor_oil2 *record, uint8_t liveCode)
    : QObject(main), m_main(main), m_wiper(wiper), m_type(type), m_record(record), m_liveCode(liveCode)
{
}

// The device index is ignored; each call sends at most one step request.
bool TPlusPages::ReadConfigStep(int)
{
    PlusReadConfigStep(m_main, configPage());
    return true;
}

bool TPlusPages::Receive(int, uint8_t requestCode, const RxFrame &frame)
{
    // Config pages, live edits and indicators are rebuilt from the subclass accessors on every
    // frame.
    PlusReceive(m_main, configPage(), live(), indicators(), m_liveCode, requestCode, frame);
    return true;
}

bool TPlusPages::PageAvailable(int, const QWidget *page) const
{
    // Only the wiper page depends on the configuration; every other page is always available.
    return page != m_wiper->TabSheet63 || wiperVariant();
}

void TPlusPages::ReadToggle(int) { ::ReadToggle(m_main, readButton()); }

QStringList TPlusPages::ReadButtons() const { return {readButton()->objectName()}; }

std::vector<Device::CaptionedReadButton> TPlusPages::CaptionedReadButtons() const
{
    return {{productionReadButton()->objectName(), "read", "stop"}};
}

void TPlusPages::SearchStarted() { offsetEdit()->setText("0"); }

// Depends on the configuration type read in step 1, so before that the record's stored value
// decides.
bool TPlusPages::wiperVariant() const { return PlusWiperVariant(m_type, m_record->ConfigurationType); }

void TPlusPages::measuringPageShown() const { PlusMeasuringPageShown(indicators(), wiperVariant()); }

bool TPlusPages::writeThenReread(const RegisterSetting &setting)
{
    // Completed turns the write outcome into the bool that the button handlers return. A
    // successful write reruns the configuration read from step 1.
    return Completed(PlusWriteThenReread(m_main, readButton(), productionReadButton(), setting,
                                         [this] { PlusReread(m_main, configPage()); }));
}

bool TPlusPages::writeThenReread(const FloatSetting &setting)
{
    return Completed(PlusWriteThenReread(m_main, readButton(), productionReadButton(), setting,
                                         [this] { PlusReread(m_main, configPage()); }));
}

/*
 * Builds the turbidity sensor's four pages (options, measuring, an empty calibration page and
 * production) into the main form, wires their controls to handlers, and describes the device to
 * the shell through Rows() and Handlers(). The helpers in the shared namespace build group boxes,
 * radio wiring and settings-file logic that the crude-oil sensor's pages reuse. Option fields mark
 * themselves when their text or radio changes, and the "write changes" run walks writeSteps(),
 * calling the named handler of each marked step. Each single write builds a setting description
 * from a page control, hands it to the shared write functions, and turns the outcome into a bool
 * with Completed. The constructor's order matters: the pages must exist before controls are
 * resolved and buttons connected by name.
 */
#include "devices/turbidity_oil/Main_turbidity.h"

#include "app/Main.h"
#include "app/PageWidgets.h"
#include "app/SettingsFileReader.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/turbidity_oil/SensorFamilies.h"
#include "devices/turbidity_oil/core/sensor_values.h"
#include "devices/turbidity_oil/core/turbidity_values.h"
#include "platform/core/number_text.h"
#include "platform/localisation.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIODevice>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QToolButton>

#include <stdexcept>

using namespace pagewidgets;

namespace {

using namespace steps;
namespace R = TurbidityRegister;

// Members of the write families on these pages.
FloatSetting filterLength(const TTurbidityPages *p)
{
    // Each factory reads the member pointer when it is called, so none may run before
    // buildOptionsage or buildProductionPage has set that pointer. Only the filter length carries
    // a limit, TurbidityFilterLimit; the other factories pass an empty one.
    return {p->Edit87, 16, R::FilterLength, "IDS_115", TurbidityFilterLimit};
}
// The two TSS coefficients use function 16 like the option-page coefficients, with status keys
// rather than plain text.
FloatSetting tssA0(const TTurbidityPages *p) { return {p->Edit88, 16, R::TssA0, "IDS_117", {}}; }
FloatSetting tssA1(const TTurbidityPages *p) { return {p->Edit89, 16, R::TssA1, "IDS_118", {}}; }
FloatSetting offsetCorrection(const TTurbidityPages *p)
{
    // The status here is plain text, not a key, just as for the temperature coefficient A1 below.
    return {p->Edit118, 16, R::OffsetCorrection, "Write new offset correction value", {}};
}
FloatSetting tempCorrectionA1(const TTurbidityPages *p)
{
    return {p->Edit119, 16, R::TempCorrectionA1, "Write new temperature correction coefficient A1", {}};
}
FloatSetting tempCorrectionA2(const TTurbidityPages *p) { return {p->Edit169, 16, R::TempCorrectionA2, "IDS_177", {}}; }
FloatSetting tempCorrectionFactor(const TTurbidityPages *p)
{
    // The temperature correction factor and the offset are production-page values and use function
    // 0x60, the same as the LED and gain writes, while the option-page settings above use 16.
    return {p->Edit110, 0x60, R::TempCorrectionFactor, "IDS_161", {}};
}
FloatSetting offset(const TTurbidityPages *p) { return {p->Edit111, 0x60, R::Offset, "Write offset value", {}}; }

// Controls are named by string and turned into pointers by ResolveControls in the constructor. The
// radio order matches the step captions that OffsetGroup hands out in the same order:
// RadioButton36 is "1", RadioButton35 "10", RadioButton34 "100" and RadioButton33 "1000".
const TemporaryOffset kTemporaryOffset{"Edit111",
                                       {"RadioButton36", "RadioButton35", "RadioButton34", "RadioButton33"},
                                       ReadPause::Plain,
                                       {},
                                       "Write temporary offset value"};
// Pairs the main and reference potentiometer registers with RadioButton42 as the channel radio and
// TurbidityReferenceFirmware as its firmware threshold. Identified disables that same radio below
// the threshold.
const Potentiometer kPotentiometer{ReadPause::Paused, R::Potentiometer, R::PotentiometerRef, "RadioButton42",
                                   TurbidityReferenceFirmware};

// The RadioOnOff rule takes the on/off value from RadioButton23 alone. The function field is left
// at RegisterSetting's default, whereas LedCurrentSetting sets 0x60 explicitly.
RegisterSetting termination(const TTurbidityPages *p)
{
    RegisterSetting s;
    s.source = p->RadioButton23;
    s.rule.kind = ValueRule::RadioOnOff;
    s.reg = R::Termination;
    s.status = "IDS_0";
    return s;
}

// The write-changes run follows this order. Step 1 is the termination, and Series numbers the six
// coefficients from 2, so they take steps 2 to 7 and the next Marked step continues at 8. The
// handler names are the ones Handlers() binds, and each control list names the fields whose marks
// select that step.
std::vector<Step> writeSteps()
{
    std::vector<Step> s;
    // Both radios are listed, so a mark on either one, on or off, selects the termination write.
    s.push_back(Marked(1, {"RadioButton23", "RadioButton24"}, "Button82Click"));
    Series(s, 2, {"Edit81", "Edit82", "Edit83", "Edit84", "Edit85", "Edit86"},
           {"Button83Click", "Button84Click", "Button85Click", "Button86Click", "Button87Click", "Button88Click"});
    s.push_back(Marked(8, {"RadioButton25", "RadioButton26"}, "Button89Click"));
    s.push_back(Marked(9, {"Edit87"}, "Button90Click"));
    s.push_back(Marked(10, {"Edit88"}, "Button102Click"));
    s.push_back(Marked(11, {"Edit89"}, "Button103Click"));
    s.push_back(Marked(12, {"Edit118"}, "Button148Click"));
    s.push_back(Marked(13, {"Edit119"}, "Button149Click"));
    // Last wraps step 14, the temperature coefficient A2, as the final step of the run.
    s.push_back(Last(Marked(14, {"Edit169"}, "Button220Click")));
    return s;
}

// ImageList2: image 0 with the status bit clear, image 1 with it set.
QPixmap statusPicture(int index)
{
    // Draws an 18 by 18 transparent pixmap holding an antialiased circle with a dark-grey outline.
    // Index 1 fills it green; any other index fills it grey, so showStatusImage(0) in
    // buildMeasuringPage starts with the grey picture.
    QPixmap p(18, 18);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(index == 1 ? QColor(0, 170, 0) : QColor(200, 200, 200));
    painter.drawEllipse(QRectF(1.5, 1.5, 15, 15));
    return p;
}

} // namespace

// ---------------------------------------------------------------- shared with the crude-oil sensor

namespace quenor1 {

// Returns its argument so it can wrap a factory call inline, as in ReadOnly(edit("Edit79")).
QLineEdit *ReadOnly(QLineEdit *edit)
{
    edit->setReadOnly(true);
    return edit;
}

// The pattern accepts 0 to maxChars characters of any kind; with 5, a sixth typed character is
// refused. The validator is parented to the edit, so it goes away with it.
void LimitTyping(QLineEdit *edit, int maxChars)
{
    // QLineEdit::maxLength would also cut texts the program sets (a read-back, a loaded file).
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QString("^.{0,%1}$").arg(maxChars)), edit));
}

namespace {
// A Member pairs an object name (first) with the address of the member pointer to fill (second).
// put stores the new widget there and returns it, so layouts and fields are filled in a single
// call.
template <class W>
W *put(Member<W> m, W *w)
{
    *m.second = w;
    return w;
}
// Creates a named button with English and German captions and stores it in the member.
QPushButton *put(Member<QPushButton> m, const QString &en, const QString &de)
{
    return put(m, button(m.first, en, de));
}
// Write buttons default to visible. Option-page groups pass hidden, because their writes run from
// "write changes" rather than from the user.
QPushButton *writeButton(Member<QPushButton> m, bool hidden = false)
{
    QPushButton *b = put(m, "write", "schreiben");
    // Only hidden: showing a button before it has its page would open it as a
    // window of its own for a moment.
    if (hidden)
        b->hide();
    return b;
}
// Same pattern for radios: the object name comes from the Member and the captions come from the
// caller.
QRadioButton *put(Member<QRadioButton> m, const QString &en, const QString &de)
{
    return put(m, radio(m.first, en, de));
}
// Edits need no caption; the Member's name becomes the object name.
QLineEdit *put(Member<QLineEdit> m) { return put(m, edit(m.first)); }
} // namespace

// Places "on" in row 0 and "off" in row 1, with the hidden write button beside "on". Neither radio
// is checked here; buildOptionsPage checks "on" itself.
QGroupBox *TerminationGroup(const char *name, Member<QRadioButton> on, Member<QRadioButton> off,
                            Member<QPushButton> write)
{
    auto *box = group(name, "RS485 Termination", "RS485 Abschluss");
    auto *grid = new QGridLayout(box);
    grid->addWidget(put(on, "on", "ein"), 0, 0, Qt::AlignLeft);
    grid->addWidget(put(off, "off", "aus"), 1, 0, Qt::AlignLeft);
    grid->addWidget(writeButton(write, true), 0, 1);
    return box;
}

// Row k gets the caption "Ak", edit k and write button k, so index 0 pairs A0 with the first edit
// and the first write button of the two arrays.
QGroupBox *CoefficientGroup(const char *name, const QString &en, const QString &de,
                            const std::array<Member<QLineEdit>, 6> &edits,
                            const std::array<Member<QPushButton>, 6> &writes)
{
    auto *box = group(name, en, de);
    auto *grid = new QGridLayout(box);
    for (int k = 0; k < 6; ++k)
        addFieldRow(grid, k, 0, new QLabel(QString("A%1").arg(k)), put(edits[size_t(k)]),
                    writeButton(writes[size_t(k)], true));
    return box;
}

// The length field's typing is limited to lengthChars characters; the turbidity page passes 3. The
// caption's object name is the group name plus "Length", for example "TurbAverageGroupLength".
QGroupBox *AverageFilterGroup(const char *name, Member<QRadioButton> on, Member<QRadioButton> off,
                              Member<QPushButton> write, Member<QLineEdit> length, int lengthChars,
                              Member<QPushButton> lengthWrite)
{
    auto *box = group(name, "Average filter", "Mittelwertfilter");
    auto *grid = new QGridLayout(box);
    QRadioButton *offRadio = put(off, "off", "aus");
    // Checking "off" happens here, before buildOptionsPage connects the radios with OnChecked, so
    // this default sets no change mark.
    offRadio->setChecked(true);
    QLineEdit *field = put(length);
    LimitTyping(field, lengthChars);
    grid->addWidget(put(on, "on", "ein"), 0, 0, Qt::AlignLeft);
    grid->addWidget(offRadio, 1, 0, Qt::AlignLeft);
    grid->addWidget(writeButton(write, true), 0, 2);
    grid->addWidget(label(QString(name) + "Length", "Filter length", "Filterlänge"), 2, 0);
    grid->addWidget(field, 2, 1);
    grid->addWidget(new QLabel("sec"), 2, 2);
    grid->addWidget(writeButton(lengthWrite, true), 2, 3);
    return box;
}

// Adds three rows and advances row by three: the serial, limited to 5 typed characters; a
// read-only date with its own "write new date" button; and the LED current, limited to 2
// characters. Caption names are the prefix plus the role, such as "TurbSerialLabel".
void SerialDateLedRows(QGridLayout *grid, int &row, const char *prefix, Member<QLineEdit> serial,
                       Member<QPushButton> serialWrite, Member<QLineEdit> date, Member<QPushButton> dateWrite,
                       Member<QLineEdit> led, Member<QPushButton> ledWrite)
{
    auto caption = [prefix](const char *what, const QString &en, const QString &de) {
        return label(QString(prefix) + what, en, de);
    };
    QLineEdit *serialEdit = put(serial);
    LimitTyping(serialEdit, 5);
    addFieldRow(grid, row++, 0, caption("SerialLabel", "Serial Number", "Seriennummer"), serialEdit,
                writeButton(serialWrite));
    addFieldRow(grid, row++, 0, caption("DateLabel", "Production date", "Fertigungsdatum"), ReadOnly(put(date)),
                put(dateWrite, "write new date", "neues Datum schreiben"));
    QLineEdit *ledEdit = put(led);
    LimitTyping(ledEdit, 2);
    addFieldRow(grid, row++, 0, caption("LedLabel", "LED current [mA]", "LED-Strom [mA]"), ledEdit,
                writeButton(ledWrite));
}

// Row 0 holds minus, field, plus and a visible write button. Row 1 holds the four step radios
// captioned 1, 10, 100 and 1000 in the order of steps. Four typed characters are enough for the
// caption's 0 to 4095 range.
QGroupBox *OffsetGroup(const char *name, Member<QLineEdit> field, Member<QPushButton> minus,
                       Member<QPushButton> plus, Member<QPushButton> write,
                       const std::array<Member<QRadioButton>, 4> &steps)
{
    auto *box = group(name, "Offset [0-4095]", "Offset [0-4095]");
    auto *grid = new QGridLayout(box);
    QLineEdit *offset = put(field);
    LimitTyping(offset, 4);
    grid->addWidget(put(minus, "-", "-"), 0, 0);
    grid->addWidget(offset, 0, 1);
    grid->addWidget(put(plus, "+", "+"), 0, 2);
    grid->addWidget(writeButton(write), 0, 3);
    const char *captions[4] = {"1", "10", "100", "1000"};
    for (int i = 0; i < 4; ++i)
        grid->addWidget(put(steps[size_t(i)], captions[i], captions[i]), 1, i, Qt::AlignLeft);
    return box;
}

// Only row 0 is filled, with captions -1, +1, -10 and +10 in array order. buildProductionPage puts
// its channel radios into row 1 of this QGridLayout.
QGroupBox *PotiGroup(const char *name, const std::array<Member<QPushButton>, 4> &buttons)
{
    auto *box = group(name, "Digital Poti", "Digital-Poti");
    auto *grid = new QGridLayout(box);
    const char *captions[4] = {"-1", "+1", "-10", "+10"};
    for (int i = 0; i < 4; ++i)
        grid->addWidget(put(buttons[size_t(i)], captions[i], captions[i]), 0, i);
    return box;
}

// Uses two rows: the read button with a read-only mV field, then "--> Database" next to the hidden
// "Next free No". On return, row points past both.
void ReadAndDatabaseRows(QGridLayout *grid, int &row, Member<QPushButton> read, Member<QLineEdit> mv,
                         Member<QPushButton> toDatabase, Member<QPushButton> nextFree)
{
    addFieldRow(grid, row++, 0, put(read, "read", "lesen"), ReadOnly(put(mv)), new QLabel("mV"));
    QPushButton *next = put(nextFree, "Next free No", "Nächste freie Nr");
    next->hide();
    grid->addWidget(put(toDatabase, "--> Database", "--> Datenbank"), row, 0);
    grid->addWidget(next, row, 1);
    ++row;
}

// Each handler name is its button's name plus "Click"; chopping five characters turns
// "Button82Click" into "Button82". A name without the suffix throws logic_error at construction.
// The bool the handler returns is dropped, and the connection is tied to context.
void ConnectWriteButtons(TMainForm *main, QObject *context,
                         const std::vector<std::pair<QString, PageWriteHandler>> &handlers)
{
    for (const auto &[name, handler] : handlers) {
        if (!name.endsWith("Click"))
            throw std::logic_error("write handler " + name.toStdString() + " names no button");
        auto *b = RequireControl<QPushButton>(main, name.chopped(5));
        // The handler is copied into the lambda, so the table it came from may be temporary.
        QObject::connect(b, &QPushButton::clicked, context, [handler = handler] { handler(); });
    }
}

// Only a toggle to checked runs click. Choosing RadioButton24 unchecks RadioButton23 without
// calling anything and then runs RadioButton24's handler once.
void OnChecked(QObject *context, QAbstractButton *radio, std::function<void()> click)
{
    QObject::connect(radio, &QAbstractButton::toggled, context, [click = std::move(click)](bool on) {
        if (on)
            click();
    });
}

// A null radio is skipped. For a radio wired with OnChecked, click runs once either way: directly
// if the radio is already checked, because no toggle would fire, or through the toggle otherwise.
void FillRadio(QAbstractButton *radio, const std::function<void()> &click)
{
    if (!radio)
        return;
    if (radio->isChecked()) {
        if (click)
            click();
    } else {
        radio->setChecked(true);   // its toggle runs the click handler
    }
}

// An integer rule from 0 to TurbidityLedLimit, written with function 0x60 to the LED-current
// register.
RegisterSetting LedCurrentSetting(QLineEdit *edit)
{
    RegisterSetting s;
    s.source = edit;
    s.rule.kind = ValueRule::Integer;
    s.rule.min = 0;
    s.rule.max = TurbidityLedLimit;
    s.function = 0x60;
    s.reg = TurbidityRegister::LedCurrent;
    s.status = "Write LED current";
    return s;
}

// The rule accepts combo indexes 0 to 7. The caller picks the register, such as R::Gain for
// ComboBox8 or R::GainRef for ComboBox11.
RegisterSetting GainSetting(QComboBox *combo, uint16_t reg, const char *status)
{
    RegisterSetting s;
    s.source = combo;
    s.rule.kind = ValueRule::ComboIndex;
    s.rule.min = 0;
    s.rule.max = 7;
    s.function = 0x60;
    s.reg = reg;
    s.status = status;
    return s;
}

// A null or unchecked "on" radio writes 0.0, and a checked one writes 1.0, as a float with
// function 16.
WriteOutcome WriteAverageFilter(TMainForm *main, const QAbstractButton *on, uint16_t reg)
{
    const bool filterOn = on && on->isChecked();
    // The command block is prepared before CmdTimerTimer is called. If that call returns false,
    // the result is NotSent and no status message is shown.
    PrepareFloatWrite(CommandBlock, 16, CurrentSlaveId, reg, filterOn ? 1.0f : 0.0f);
    if (!main->CmdTimerTimer())
        return WriteOutcome::NotSent;
    ShowStatusKey(main->statusBar(), filterOn ? "IDS_112" : "IDS_113");
    return WriteOutcome::Sent;
}

// After ProductionReadButton, the caption follows the button's Tag: 1 shows "stop" and anything
// else shows "read".
void FixedCaptionReadButton(TMainForm *main, QAbstractButton *button, const std::function<void()> &pageToggle)
{
    ProductionReadButton(main, button, pageToggle);
    button->setText(Tag(button) == 1 ? "stop" : "read");
}

// Fills the fields both sensors share: title, the main form's serial text, the current slave id,
// and the calendar's selected date split into year, month and day.
TurbiditySettings CommonSettings(TMainForm *main, const QString &title)
{
    TurbiditySettings s;
    s.title = title;
    s.serialNumber = main->Edit3->text();
    s.slaveId = CurrentSlaveId;
    const QDate date = main->CCalendar1()->selectedDate();
    s.year = date.year();
    s.month = date.month();
    s.day = date.day();
    return s;
}

// Writes the lines TurbiditySettingsLines produces, one WriteSettingsLine each, in their order.
void WriteSensorSettings(QIODevice &out, const TurbiditySettings &settings)
{
    for (const QString &text : TurbiditySettingsLines(settings))
        WriteSettingsLine(out, text);
}

void LoadSensorSettings(SettingsFileReader &in, const SettingsTargets &t)
{
    using F = TurbiditySettingsLine::Field;
    // A file without an average-filter line means "off"; the radio's own
    // handler marks it when this changes it.
    if (t.averageOff)
        t.averageOff->setChecked(true);
    // Reads until next reports no more lines. The parser is told whether the targets include TSS
    // fields, through t.tssA0 != nullptr.
    QString text;
    while (in.next(text)) {
        const TurbiditySettingsLine line = ParseTurbiditySettingsLine(text, t.tssA0 != nullptr);
        switch (line.field) {
        case F::Coefficient: FillEdit(t.coefficients[line.coefficient], line.text); break;
        case F::TssA0: FillEdit(t.tssA0, line.text); break;
        case F::TssA1: FillEdit(t.tssA1, line.text); break;
        case F::FilterLength: FillEdit(t.filterLength, line.text); break;
        // Runs the matching radio's click handler through FillRadio, so a loaded filter state is
        // marked for "write changes".
        case F::AverageFilter:
            if (line.averageOn)
                FillRadio(t.averageOn, t.averageOnClick);
            else
                FillRadio(t.averageOff, t.averageOffClick);
            break;
        // Lines the parser classes as not shown go back to the reader with their raw text; None
        // lines are ignored.
        case F::NotShown: in.notShown(text); break;
        case F::None: break;
        }
    }
}

} // namespace quenor1

// ---------------------------------------------------------------- the device

TTurbidityPages::TTurbidityPages(TMainForm *main) : QObject(main), m_main(main)
{
    // The pages fill every member pointer first. Only after that can ResolveControls and
    // ConnectWriteButtons find controls by name, and RequireControl is used for the write buttons.
    setObjectName("TurbidityPages");
    buildOptionsPage();
    buildMeasuringPage();
    buildCalibrationPage();
    buildProductionPage();
    m_temporaryOffset = ResolveControls(m_main, kTemporaryOffset);
    m_potentiometer = ResolveControls(m_main, kPotentiometer);
    // Handlers() connects each option-page write button to its handler. buildOptionsPage connects
    // only Button94 and the change marks itself.
    quenor1::ConnectWriteButtons(m_main, this, Handlers());
}

// Describes one device type: its code, menu entry, request codes, pages and tree children. The
// page names given here are the object names passed to AddPage in the build functions.
std::vector<DeviceTypeRow> TTurbidityPages::Rows() const
{
    DeviceTypeRow r;
    r.code = DeviceTurbidity;
    r.name = "Quenor Turbidity";
    r.moduleMenuItem = {3, "QuenorTurbidity1", "Quenor Turbidity"};
    r.requestCodes = {RequestTurbidityConfig, RequestTurbidityLive};
    r.optionsPage = "TabSheet25";
    // The sensor's own children have no way to the fitting page: a
    // "Calibration" child after them opens "Cal_QJ_Turb", which moves on to it.
    r.treeChildren = {{"IDS_26", "TabSheet2"}, {"IDS_27", "TabSheet25"}, {"IDS_30", "TabSheet26"},
                      {"IDS_28", "TabSheet27"}};
    // TabSheet30, the production page, is also the only page listed as stopping the read.
    r.productionPage = "TabSheet30";
    r.dataButtons[0] = {"IDS_48", true};
    r.dataButtons[1] = {"IDS_39", true};
    r.dataButtons[2] = {"IDS_50", true};
    r.button13HiddenFromFirmware = TurbidityReferenceFirmware;
    r.monitorTitles[0] = "IDS_73";
    r.monitorTitles[1] = "IDS_76";
    r.monitorTitles[2] = "IDS_78";
    // The live entry reuses RequestTurbidityLive from requestCodes and adds R::LiveBlock and
    // R::LiveCount.
    r.live = {RequestTurbidityLive, R::LiveBlock, R::LiveCount};
    r.pagesStoppingRead = {"TabSheet30"};
    r.pagesOpeningFitting = {"TabSheet27"};
    // The same step list that Button94's write-changes run uses.
    r.writeSteps = writeSteps();
    r.writeEnd = DeviceTypeRow::WriteEnd::Sensor;
    r.settingsPrefix = "Quenor_Turb_";
    r.logHeader = {"IDS_103"};
    r.coefficientWrite.question = "IDS_89";
    // Lists the same six edits, in the same order, that coefficient() returns for k = 0 to 5.
    r.coefficientWrite.edits = {"Edit81", "Edit82", "Edit83", "Edit84", "Edit85", "Edit86"};
    r.coefficientWrite.readBack = true;
    r.shownSerialOffset = 70000;
    // The record's serial field and buttons name controls that buildProductionPage creates:
    // Edit107, Button158 and Button154.
    r.record.serialField = "Edit107";
    r.record.nextFreeButtons = {"Button158"};
    r.record.toDatabaseButtons = {"Button154"};
    r.record.firstGeneration = true;
    // Returns a single row, so this object registers exactly one device type.
    return {r};
}

std::vector<std::pair<QString, PageWriteHandler>> TTurbidityPages::Handlers()
{
    // The fourteen names match the handler names in writeSteps(). ConnectWriteButtons derives each
    // button name from them, so every button listed must exist under the chopped name.
    const std::pair<const char *, bool (TTurbidityPages::*)()> handlers[] = {
        {"Button82Click", &TTurbidityPages::Button82Click},   {"Button83Click", &TTurbidityPages::Button83Click},
        {"Button84Click", &TTurbidityPages::Button84Click},   {"Button85Click", &TTurbidityPages::Button85Click},
        {"Button86Click", &TTurbidityPages::Button86Click},   {"Button87Click", &TTurbidityPages::Button87Click},
        {"Button88Click", &TTurbidityPages::Button88Click},   {"Button89Click", &TTurbidityPages::Button89Click},
        {"Button90Click", &TTurbidityPages::Button90Click},   {"Button102Click", &TTurbidityPages::Button102Click},
        {"Button103Click", &TTurbidityPages::Button103Click}, {"Button148Click", &TTurbidityPages::Button148Click},
        {"Button149Click", &TTurbidityPages::Button149Click}, {"Button220Click", &TTurbidityPages::Button220Click},
    };
    return BindHandlers(this, handlers);
}

// Resets Edit107's palette to the default.
void TTurbidityPages::SearchStarted()
{
    // The serial field that "Next free No" colours.
    Edit107->setPalette(QPalette());
}

// Runs once the sensor's firmware is known. The raw-value row is hidden whatever the firmware is.
void TTurbidityPages::Identified(int, int firmware)
{
    // The raw value of the measuring page stays hidden.
    for (QWidget *w : std::initializer_list<QWidget *>{Label127, Label222, Edit139})
        w->hide();
    // Below firmware 300 the sensor has no reference potentiometer: its radio
    // is not offered, so a step never goes to the other channel unasked.
    const bool reference = firmware >= TurbidityReferenceFirmware;
    // With a firmware below TurbidityReferenceFirmware, RadioButton42 is disabled and
    // RadioButton41 is checked, so a potentiometer step from kPotentiometer's control set goes to
    // the main channel.
    RadioButton42->setEnabled(reference);
    RadioButton42->setToolTip(reference ? QString() : "The REF channel exists from firmware 3.00 on.");
    if (!reference)
        RadioButton41->setChecked(true);
}

// ---------------------------------------------------------------- pages

void TTurbidityPages::buildOptionsPage()
{
    // Builds the options page in a four-column grid; each helper stores its controls into the
    // members it is given.
    TabSheet25 = new QWidget;
    auto *grid = new QGridLayout(TabSheet25);
    QGroupBox *terminationBox = quenor1::TerminationGroup(
        "TurbTerminationGroup", {"RadioButton23", &RadioButton23}, {"RadioButton24", &RadioButton24},
        {"Button82", &Button82});
    // Checked before OnChecked is connected at the end, so this default makes no change mark.
    RadioButton23->setChecked(true);
    QGroupBox *coefficientBox = quenor1::CoefficientGroup(
        "TurbCoefficientGroup", "Coefficients Turbidity", "Koeffizienten Trübung",
        {{{"Edit81", &Edit81}, {"Edit82", &Edit82}, {"Edit83", &Edit83}, {"Edit84", &Edit84}, {"Edit85", &Edit85},
          {"Edit86", &Edit86}}},
        {{{"Button83", &Button83}, {"Button84", &Button84}, {"Button85", &Button85}, {"Button86", &Button86},
          {"Button87", &Button87}, {"Button88", &Button88}}});
    QGroupBox *averageBox = quenor1::AverageFilterGroup(
        "TurbAverageGroup", {"RadioButton25", &RadioButton25}, {"RadioButton26", &RadioButton26},
        {"Button89", &Button89}, {"Edit87", &Edit87}, 3, {"Button90", &Button90});

    // The TSS group is built by hand with two rows; its write buttons are hidden below, together
    // with the rest.
    auto *tssBox = group("TurbTssGroup", "Coefficients TSS", "Koeffizienten TSS");
    auto *tssGrid = new QGridLayout(tssBox);
    Edit88 = edit("Edit88");
    Edit89 = edit("Edit89");
    Button102 = button("Button102", "write", "schreiben");
    Button103 = button("Button103", "write", "schreiben");
    addFieldRow(tssGrid, 0, 0, new QLabel("A0"), Edit88, Button102);
    addFieldRow(tssGrid, 1, 0, new QLabel("A1"), Edit89, Button103);

    // Nothing shows these two groups; the read fills the first, "write changes" writes what is marked.
    TemperatureCorrectionGroup = group("GroupBoxTempCorrection", "Coefficients Temperature Correction",
                                       "Koeffizienten Temperaturkorrektur");
    // The temperature-correction edits take part in the change marks and in steps 12 to 14 even
    // though the group stays hidden.
    auto *correctionGrid = new QGridLayout(TemperatureCorrectionGroup);
    Edit118 = edit("Edit118");
    Edit119 = edit("Edit119");
    Edit169 = edit("Edit169");
    Button148 = button("Button148", "write", "schreiben");
    Button149 = button("Button149", "write", "schreiben");
    Button220 = button("Button220", "write", "schreiben");
    addFieldRow(correctionGrid, 0, 0, new QLabel("[Offset]"), Edit118, Button148);
    addFieldRow(correctionGrid, 1, 0, new QLabel("[A1]"), Edit119, Button149);
    addFieldRow(correctionGrid, 2, 0, new QLabel("[A2]"), Edit169, Button220);
    TemperatureCorrectionGroup->hide();

    // The measuring-range group starts with 0 to 50 FNU checked and is hidden.
    MeasuringRangeGroup = group("GroupBoxMeasuringRange", "Measuring Range", "Messbereich");
    auto *rangeGrid = new QGridLayout(MeasuringRangeGroup);
    RadioButton27 = radio("RadioButton27", "0 - 50 FNU", "0 - 50 FNU");
    RadioButton28 = radio("RadioButton28", "0 - 5000 FNU", "0 - 5000 FNU");
    RadioButton27->setChecked(true);
    Button104 = button("Button104", "write range", "Messbereich schreiben");
    rangeGrid->addWidget(RadioButton27, 0, 0, Qt::AlignLeft);
    rangeGrid->addWidget(RadioButton28, 1, 0, Qt::AlignLeft);
    rangeGrid->addWidget(Button104, 0, 1);
    MeasuringRangeGroup->hide();
    for (QPushButton *b : {Button102, Button103})
        b->hide();

    // "Write changes" is the one visible write button on this page.
    Button94 = button("Button94", "write changes", "Änderungen schreiben");
    grid->addWidget(terminationBox, 0, 0);
    grid->addWidget(averageBox, 1, 0);
    grid->addWidget(tssBox, 2, 0);
    // The coefficient box spans rows 0 to 2 of column 1, beside the termination, filter and TSS
    // boxes.
    grid->addWidget(coefficientBox, 0, 1, 3, 1);
    grid->addWidget(TemperatureCorrectionGroup, 3, 1);
    grid->addWidget(MeasuringRangeGroup, 3, 0);
    grid->addWidget(Button94, 4, 0);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(2, 1);
    m_main->AddPage(TabSheet25, "TabSheet25", "Opt_QJ_Turb");

    // textChanged fires for text set by code as well as for typing, so a read-back or a loaded
    // file also runs these Change handlers. ClearTurbidityChangeMarks is the way to reset the
    // marks afterwards.
    const std::pair<QLineEdit *, void (TTurbidityPages::*)()> changes[] = {
        {Edit81, &TTurbidityPages::Edit81Change},   {Edit82, &TTurbidityPages::Edit82Change},
        {Edit83, &TTurbidityPages::Edit83Change},   {Edit84, &TTurbidityPages::Edit84Change},
        {Edit85, &TTurbidityPages::Edit85Change},   {Edit86, &TTurbidityPages::Edit86Change},
        {Edit87, &TTurbidityPages::Edit87Change},   {Edit88, &TTurbidityPages::Edit88Change},
        {Edit89, &TTurbidityPages::Edit89Change},   {Edit118, &TTurbidityPages::Edit118Change},
        {Edit119, &TTurbidityPages::Edit119Change}, {Edit169, &TTurbidityPages::Edit169Change},
    };
    for (const auto &[e, change] : changes)
        connect(e, &QLineEdit::textChanged, this, [this, change = change] { (this->*change)(); });
    connect(Button94, &QPushButton::clicked, this, [this] { Button94Click(); });
    quenor1::OnChecked(this, RadioButton23, [this] { RadioButton23Click(); });
    quenor1::OnChecked(this, RadioButton24, [this] { RadioButton24Click(); });
    quenor1::OnChecked(this, RadioButton25, [this] { RadioButton25Click(); });
    quenor1::OnChecked(this, RadioButton26, [this] { RadioButton26Click(); });
}

void TTurbidityPages::buildMeasuringPage()
{
    using quenor1::ReadOnly;
    // Every value field on the measuring page is read-only; the page only shows what a read
    // brings.
    TabSheet26 = new QWidget;
    auto *grid = new QGridLayout(TabSheet26);
    Edit79 = ReadOnly(edit("Edit79"));
    Edit80 = ReadOnly(edit("Edit80"));
    Edit90 = ReadOnly(edit("Edit90"));
    Edit139 = ReadOnly(edit("Edit139"));
    Edit140 = ReadOnly(edit("Edit140"));
    Edit141 = ReadOnly(edit("Edit141"));
    Label127 = label("Label127", "Turbidity Raw", "Trübung Roh");
    Label222 = named(new QLabel("mV"), "Label222");
    Image1 = named(new QLabel, "Image1");
    Image1->setFixedSize(20, 20);
    // Image1 must exist before this call, which sets the grey picture with index 0.
    showStatusImage(0);
    SpeedButton9 = named(new QToolButton, "SpeedButton9");
    SpeedButton9->setText("read");
    TMainForm::SetReadButtonState(SpeedButton9, false);

    QLabel *ledOn = label("TurbLedOnLabel", "LED on", "LED ein");
    QLabel *ledOff = label("TurbLedOffLabel", "LED off", "LED aus");
    // Each row pairs a caption, a field and a unit. The unnamed unit labels are reached later
    // through rows[4] and rows[5].
    const struct {
        QWidget *caption, *field, *unit;
    } rows[] = {
        {label("TurbValueLabel", "Turbidity", "Trübung"), Edit79, new QLabel("FNU")},
        {label("TurbTemperatureLabel", "Temperature", "Temperatur"), Edit80, new QLabel(QString::fromUtf8("°C"))},
        {label("TurbTssLabel", "TSS", "TSS"), Edit90, new QLabel("mg/l")},
        {Label127, Edit139, Label222},
        {ledOn, Edit140, new QLabel("mV")},
        {ledOff, Edit141, new QLabel("mV")},
    };
    int row = 0;
    for (const auto &r : rows)
        addFieldRow(grid, row++, 0, r.caption, r.field, r.unit);
    // Hides both LED rows, caption, field and unit, while their edits stay created for whatever
    // fills them.
    for (QWidget *w : std::initializer_list<QWidget *>{ledOn, Edit140, rows[4].unit, ledOff, Edit141, rows[5].unit})
        w->hide();
    // The status image sits in column 3 of row 0, next to the turbidity value, and the read button
    // goes below the last row.
    grid->addWidget(Image1, 0, 3);
    grid->addWidget(SpeedButton9, row, 1);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(4, 1);
    m_main->AddPage(TabSheet26, "TabSheet26", "Mess_QJ_Turb");

    connect(SpeedButton9, &QToolButton::clicked, this, [this] { SpeedButton9Click(); });
}

void TTurbidityPages::buildCalibrationPage()
{
    // The page has no content; Rows() lists it as the page that opens the fitting page.
    TabSheet27 = new QWidget;
    m_main->AddPage(TabSheet27, "TabSheet27", "Cal_QJ_Turb");
}

void TTurbidityPages::buildProductionPage()
{
    // Rows 0 to 2 come from SerialDateLedRows, then come gain, reference gain and temperature
    // correction, followed by the offset and potentiometer groups.
    TabSheet30 = new QWidget;
    auto *grid = new QGridLayout(TabSheet30);
    int row = 0;
    quenor1::SerialDateLedRows(grid, row, "Turb", {"Edit107", &Edit107}, {"Button127", &Button127},
                               {"Edit108", &Edit108}, {"Button128", &Button128}, {"Edit109", &Edit109},
                               {"Button129", &Button129});
    // Both gain combos get the QjOilGainItems list and start at index 0, which GainSetting writes
    // as the combo index.
    ComboBox8 = named(new QComboBox, "ComboBox8");
    ComboBox11 = named(new QComboBox, "ComboBox11");
    for (QComboBox *c : {ComboBox8, ComboBox11}) {
        c->addItems(QjOilGainItems());
        c->setCurrentIndex(0);
    }
    Button143 = button("Button143", "write", "schreiben");
    Button219 = button("Button219", "write", "schreiben");
    Edit110 = edit("Edit110");
    Button130 = button("Button130", "write", "schreiben");
    addFieldRow(grid, row++, 0, label("TurbGainLabel", "Gain", "Verstärkung"), ComboBox8, Button143);
    addFieldRow(grid, row++, 0, label("TurbGainRefLabel", "REF. - Gain", "REF. - Verstärkung"), ComboBox11,
                Button219);
    addFieldRow(grid, row++, 0,
                label("TurbTempCorrLabel", QString::fromUtf8("Temp. Correction [mV/°C]"),
                      QString::fromUtf8("Temp. Korrektur [mV/°C]")),
                Edit110, Button130);

    // Nothing shows the offset group.
    OffsetGroup = quenor1::OffsetGroup(
        "TurbOffsetGroup", {"Edit111", &Edit111}, {"Button131", &Button131}, {"Button132", &Button132},
        {"Button133", &Button133},
        {{{"RadioButton36", &RadioButton36}, {"RadioButton35", &RadioButton35}, {"RadioButton34", &RadioButton34},
          {"RadioButton33", &RadioButton33}}});
    // Set read-only after OffsetGroup has applied its typing limit; the minus and plus buttons
    // change the value instead.
    Edit111->setReadOnly(true);
    OffsetGroup->hide();
    grid->addWidget(OffsetGroup, row++, 0, 1, 4);
    QGroupBox *potiBox = quenor1::PotiGroup("TurbPotiGroup", {{{"Button134", &Button134}, {"Button135", &Button135},
                                                               {"Button136", &Button136}, {"Button137", &Button137}}});
    RadioButton41 = radio("RadioButton41", "Turbidity (Dark)", "Trübung (Dunkel)");
    RadioButton42 = radio("RadioButton42", "REF (Dark)", "REF (Dunkel)");
    RadioButton41->setChecked(true);
    // The static_cast relies on PotiGroup installing a QGridLayout on its box.
    auto *potiGrid = static_cast<QGridLayout *>(potiBox->layout());
    // Each radio spans two columns of row 1: Turbidity under -1/+1 and REF under -10/+10.
    potiGrid->addWidget(RadioButton41, 1, 0, 1, 2, Qt::AlignLeft);
    potiGrid->addWidget(RadioButton42, 1, 2, 1, 2, Qt::AlignLeft);
    grid->addWidget(potiBox, row++, 0, 1, 4);
    quenor1::ReadAndDatabaseRows(grid, row, {"SpeedButton16", &SpeedButton16}, {"Edit112", &Edit112},
                                 {"Button154", &Button154}, {"Button158", &Button158});
    // The stretch row takes the free space below the read and database rows.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(4, 1);
    m_main->AddPage(TabSheet30, "TabSheet30", "Fert_Turb");

    // Production buttons are connected directly here rather than through Handlers(), so they are
    // not part of the write-changes steps.
    connect(Button127, &QPushButton::clicked, this, [this] { Button127Click(); });
    connect(Button128, &QPushButton::clicked, this, [this] { Button128Click(); });
    connect(Button129, &QPushButton::clicked, this, [this] { Button129Click(); });
    connect(Button143, &QPushButton::clicked, this, [this] { Button143Click(); });
    connect(Button219, &QPushButton::clicked, this, [this] { Button219Click(); });
    connect(Button130, &QPushButton::clicked, this, [this] { Button130Click(); });
    connect(Button131, &QPushButton::clicked, this, [this] { Button131Click(); });
    connect(Button132, &QPushButton::clicked, this, [this] { Button132Click(); });
    connect(Button133, &QPushButton::clicked, this, [this] { Button133Click(); });
    connect(Button134, &QPushButton::clicked, this, [this] { Button134Click(); });
    connect(Button135, &QPushButton::clicked, this, [this] { Button135Click(); });
    connect(Button136, &QPushButton::clicked, this, [this] { Button136Click(); });
    connect(Button137, &QPushButton::clicked, this, [this] { Button137Click(); });
    // The production read button toggles the measuring page's read through SpeedButton16Click.
    connect(SpeedButton16, &QPushButton::clicked, this, [this] { SpeedButton16Click(); });
    // The gain lists mark nothing: this page has no marks, and the oil page's panel is not theirs.
    WatchPage(m_main, TabSheet30, nullptr, [this] { TabSheet30Hide(); });
}

QLineEdit *TTurbidityPages::coefficient(int k) const
{
    QLineEdit *const edits[6] = {Edit81, Edit82, Edit83, Edit84, Edit85, Edit86};
    return edits[k];
}

void TTurbidityPages::showStatusImage(int index)
{
    // Stores the index as the dynamic property "ImageIndex" along with the new picture.
    Image1->clear();
    Image1->setPixmap(statusPicture(index));
    Image1->setProperty("ImageIndex", index);
}

// ---------------------------------------------------------------- write handlers

bool TTurbidityPages::writeCoefficient(int k)
{
    // Coefficient k uses edit k, index k and function 16 with R::Coefficients as the base
    // register.
    return Completed(WriteFloatSetting(m_main, CoefficientSetting(coefficient(k), k, 16, R::Coefficients)));
}
// Uses the termination setting built from RadioButton23's current state.
bool TTurbidityPages::Button82Click() { return Completed(WriteRegisterSetting(m_main, termination(this))); }
bool TTurbidityPages::Button83Click() { return writeCoefficient(0); }
bool TTurbidityPages::Button84Click() { return writeCoefficient(1); }
bool TTurbidityPages::Button85Click() { return writeCoefficient(2); }
bool TTurbidityPages::Button86Click() { return writeCoefficient(3); }
bool TTurbidityPages::Button87Click() { return writeCoefficient(4); }
bool TTurbidityPages::Button88Click() { return writeCoefficient(5); }
bool TTurbidityPages::Button89Click()
{
    // RadioButton25 is the "on" radio; its checked state decides between 1.0 and 0.0.
    return Completed(quenor1::WriteAverageFilter(m_main, RadioButton25, R::AverageFilter));
}
bool TTurbidityPages::Button90Click() { return Completed(WriteFloatSetting(m_main, filterLength(this))); }
bool TTurbidityPages::Button102Click() { return Completed(WriteFloatSetting(m_main, tssA0(this))); }
bool TTurbidityPages::Button103Click() { return Completed(WriteFloatSetting(m_main, tssA1(this))); }
bool TTurbidityPages::Button148Click() { return Completed(WriteFloatSetting(m_main, offsetCorrection(this))); }
bool TTurbidityPages::Button149Click() { return Completed(WriteFloatSetting(m_main, tempCorrectionA1(this))); }
bool TTurbidityPages::Button220Click() { return Completed(WriteFloatSetting(m_main, tempCorrectionA2(this))); }

bool TTurbidityPages::Button129Click()
{
    // Writes, then reruns the configuration read so the page shows what the sensor now holds.
    const WriteOutcome o = WriteThenReread(
        m_main, [this] { return WriteRegisterSetting(m_main, quenor1::LedCurrentSetting(Edit109)); },
        [this] { ReadConfigStepTurbidity(); });
    // The read does not include it: the record keeps what production wrote.
    if (o == WriteOutcome::Sent)
        TurbidityRecord.LedCurrent = uint16_t(ParseInteger(Edit109->text()).value_or(0));
    return Completed(o);
}

bool TTurbidityPages::Button143Click()
{
    // Same pattern as the LED write: a sent gain also updates the record's Gain with the combo
    // index.
    const WriteOutcome o = WriteThenReread(
        m_main, [this] { return WriteRegisterSetting(m_main, quenor1::GainSetting(ComboBox8, R::Gain, "Write gain")); },
        [this] { ReadConfigStepTurbidity(); });
    if (o == WriteOutcome::Sent)
        TurbidityRecord.Gain = uint16_t(ComboBox8->currentIndex());
    return Completed(o);
}

bool TTurbidityPages::Button219Click()
{
    // Unlike the main gain, the reference gain write is not followed by a configuration read.
    const WriteOutcome o = WriteRegisterSetting(m_main, quenor1::GainSetting(ComboBox11, R::GainRef, "Write gain REF"));
    if (o == WriteOutcome::Sent)
        TurbidityRecord.GainRef = uint16_t(ComboBox11->currentIndex());
    return Completed(o);
}

bool TTurbidityPages::Button130Click()
{
    // The temperature correction factor uses function 0x60 and rereads the configuration after the
    // write.
    return Completed(WriteThenReread(
        m_main, [this] { return WriteFloatSetting(m_main, tempCorrectionFactor(this)); },
        [this] { ReadConfigStepTurbidity(); }));
}

bool TTurbidityPages::Button133Click()
{
    // Writes Edit111 with function 0x60; the read that follows refreshes the field.
    return Completed(WriteThenReread(
        m_main, [this] { return WriteFloatSetting(m_main, offset(this)); }, [this] { ReadConfigStepTurbidity(); }));
}

// Plus is +1 and minus is -1. The step radios named in kTemporaryOffset are part of
// m_temporaryOffset.
bool TTurbidityPages::Button132Click() { return TemporaryOffsetClick(m_main, m_temporaryOffset, Button132, 1); }
bool TTurbidityPages::Button131Click() { return TemporaryOffsetClick(m_main, m_temporaryOffset, Button131, -1); }
// The signed amounts match the button captions: Button134 is -1, Button135 +1, Button136 -10 and
// Button137 +10.
void TTurbidityPages::Button134Click() { PotentiometerClick(m_main, m_potentiometer, Button134, -1); }
void TTurbidityPages::Button135Click() { PotentiometerClick(m_main, m_potentiometer, Button135, 1); }
void TTurbidityPages::Button136Click() { PotentiometerClick(m_main, m_potentiometer, Button136, -10); }
void TTurbidityPages::Button137Click() { PotentiometerClick(m_main, m_potentiometer, Button137, 10); }

// The shared production page's serial and date writes, with this page's serial field.
void TTurbidityPages::Button127Click() { WriteSerialNumber(m_main, Edit107); }
// The date write takes no field from this page.
void TTurbidityPages::Button128Click() { WriteProductionDate(m_main); }

// Starts the write-changes run over every marked step of writeSteps().
void TTurbidityPages::Button94Click() { WriteChangesButton(m_main, WriteChangesStart::All); }
// The :: picks the free ReadToggle over any member of that name.
void TTurbidityPages::SpeedButton9Click() { ::ReadToggle(m_main, SpeedButton9); }

// The production read button drives the measuring page's read toggle, then takes its caption from
// its Tag.
void TTurbidityPages::SpeedButton16Click()
{
    quenor1::FixedCaptionReadButton(m_main, SpeedButton16, [this] { SpeedButton9Click(); });
}

// Leaving the production page hands both read buttons to ProductionPageHidden and resets the
// channel to Turbidity.
void TTurbidityPages::TabSheet30Hide()
{
    ProductionPageHidden(m_main, SpeedButton9, SpeedButton16);
    RadioButton41->setChecked(true);
}

// ---------------------------------------------------------------- change marks

void TTurbidityPages::Edit81Change() { MarkEdit(Edit81); }
// Each Change handler marks only its own edit.
void TTurbidityPages::Edit82Change() { MarkEdit(Edit82); }
void TTurbidityPages::Edit83Change() { MarkEdit(Edit83); }
void TTurbidityPages::Edit84Change() { MarkEdit(Edit84); }
void TTurbidityPages::Edit85Change() { MarkEdit(Edit85); }
void TTurbidityPages::Edit86Change() { MarkEdit(Edit86); }
void TTurbidityPages::Edit87Change() { MarkEdit(Edit87); }
void TTurbidityPages::Edit88Change() { MarkEdit(Edit88); }
void TTurbidityPages::Edit89Change() { MarkEdit(Edit89); }
void TTurbidityPages::Edit118Change() { MarkEdit(Edit118); }
void TTurbidityPages::Edit119Change() { MarkEdit(Edit119); }
void TTurbidityPages::Edit169Change() { MarkEdit(Edit169); }
// MarkRadio gets the clicked radio first and its partner second.
void TTurbidityPages::RadioButton23Click() { MarkRadio(RadioButton23, RadioButton24); }
void TTurbidityPages::RadioButton24Click() { MarkRadio(RadioButton24, RadioButton23); }
void TTurbidityPages::RadioButton25Click() { MarkRadio(RadioButton25, RadioButton26); }
void TTurbidityPages::RadioButton26Click() { MarkRadio(RadioButton26, RadioButton25); }

// Clears the same sixteen controls that the Change and Click handlers above can mark.
void TTurbidityPages::ClearTurbidityChangeMarks()
{
    ::ClearChangeMarks({Edit81, Edit82, Edit83, Edit84, Edit85, Edit86, Edit87, Edit88, Edit89, Edit118, Edit119, Edit169,
                        RadioButton23, RadioButton24, RadioButton25, RadioButton26});
}

// ---------------------------------------------------------------- settings file

void TTurbidityPages::SaveTurbiditySettings(QIODevice &out)
{
    // Starts from the shared fields, then adds termination, coefficients, filter and TSS. withTss
    // is set because this sensor has the TSS fields.
    TurbiditySettings s = quenor1::CommonSettings(m_main, "Quenor Turbidity");
    s.terminationOn = RadioButton23->isChecked();
    for (int k = 0; k < 6; ++k)
        s.coefficients[k] = coefficient(k)->text();
    s.averageOn = RadioButton25->isChecked();
    s.filterLength = Edit87->text();
    s.withTss = true;
    s.tssA0 = Edit88->text();
    s.tssA1 = Edit89->text();
    // The lines are written in the order TurbiditySettingsLines gives them.
    quenor1::WriteSensorSettings(out, s);
}

void TTurbidityPages::LoadTurbiditySettings(SettingsFileReader &in)
{
    // Setting tssA0 here makes the parser accept TSS lines. The click handlers let FillRadio mark
    // the filter radios that a loaded file changes.
    quenor1::SettingsTargets t;
    for (int k = 0; k < 6; ++k)
        t.coefficients[k] = coefficient(k);
    t.tssA0 = Edit88;
    t.tssA1 = Edit89;
    t.averageOn = RadioButton25;
    t.averageOff = RadioButton26;
    t.averageOnClick = [this] { RadioButton25Click(); };
    t.averageOffClick = [this] { RadioButton26Click(); };
    t.filterLength = Edit87;
    // The reader, not this method, decides when the file ends.
    quenor1::LoadSensorSettings(in, t);
}

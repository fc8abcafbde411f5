/*
 * Builds the oil-in-water sensor's four pages (options, measuring, calibration, production) as Qt
 * widgets, adds each to the main form under its page name, and connects every control to a member
 * handler. Rows() gives the shell one description of the device type: request codes, tree entries,
 * which pages stop reading or open the fitting, the "write changes" step list and the record
 * fields. Write handlers build a setting from the helpers below at click time, hand it to the
 * shared write functions with the main form, and return what Completed makes of the outcome. Text,
 * radio and combo changes set change marks; the step list in writeSteps() runs only the marked
 * steps' handlers, and ClearQjOilChangeMarks removes the marks again.
 */
#include "devices/turbidity_oil/Main_qj_oil.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/SettingsFileReader.h"
#include "app/PageWidgets.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/turbidity_oil/SensorFamilies.h"
#include "devices/turbidity_oil/core/sensor_values.h"
#include "platform/core/number_text.h"
#include "platform/localisation.h"
#include "platform/wait.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIODevice>
#include <QStatusBar>
#include <QToolButton>

using namespace pagewidgets;

namespace {

using namespace steps;

// Members of the write families on these pages.
FloatSetting measureStart(const TQjOilPages *p) { return {p->Edit98, 0x60, QjOilRegister::MeasureStart, "IDS_54", {}}; }
// Each of these helpers is called at click time, so the setting reads the edit's current text. All
// four use function code 0x60 with their own register and status string id.
FloatSetting measureCount(const TQjOilPages *p) { return {p->Edit99, 0x60, QjOilRegister::MeasureCount, "IDS_57", {}}; }
FloatSetting filterLength(const TQjOilPages *p)
{
    return {p->Edit100, 0x60, QjOilRegister::FilterLength, "IDS_59", {}};
}
FloatSetting offset(const TQjOilPages *p)
{
    // Offset is the only one of the four that fills the last member, with OffsetLimit; the other
    // three leave it empty.
    return {p->Edit101, 0x60, QjOilRegister::Offset, "IDS_60", float(OffsetLimit)};
}

// The offset edit and its step radios are given by object name, in the order of the steps 1, 10,
// 100 and 1000 as buildProductionPage captions them. Reading is paused here, and no read button is
// named, unlike the Quenor+ page.
const TemporaryOffset kTemporaryOffset{
    "Edit101", {"RadioButton32", "RadioButton31", "RadioButton30", "RadioButton29"}, ReadPause::Paused, {}, "IDS_62"};

// No function code is set here, so termination keeps RegisterSetting's default, unlike LED
// current, which sets 0x60. The on/off value comes from whether RadioButton5 is checked.
RegisterSetting termination(const TQjOilPages *p)
{
    RegisterSetting s;
    s.source = p->RadioButton5;
    s.rule.kind = ValueRule::RadioOnOff;
    s.reg = QjOilRegister::Termination;
    s.status = "IDS_0";
    return s;
}

// The function code is not fixed: QjOilGainFunction picks it from the firmware number passed in.
// The combo index must lie in 0..7.
RegisterSetting gain(const TQjOilPages *p, int firmware)
{
    RegisterSetting s;
    s.source = p->ComboBox6;
    s.rule.kind = ValueRule::ComboIndex;
    s.rule.min = 0;
    s.rule.max = 7;
    s.function = QjOilGainFunction(firmware);
    s.reg = QjOilRegister::Gain;
    s.status = "IDS_1";
    return s;
}

// LED current is an integer from 0 to 50 mA; Edit97's length limit of 2 digits keeps the typed
// value within that width.
RegisterSetting ledCurrent(const TQjOilPages *p)
{
    RegisterSetting s;
    s.source = p->Edit97;
    s.rule.kind = ValueRule::Integer;
    s.rule.min = 0;
    s.rule.max = 50;
    s.function = 0x60;
    s.reg = QjOilRegister::LedCurrent;
    s.status = "IDS_51";
    return s;
}

// Step numbers run 1 to 8. Series gives the six coefficient edits consecutive steps from 2, one
// per edit, so the gain panel takes step 8. Last wraps the final step. Each handler name has to
// appear in Handlers(), or the step has nothing to call.
std::vector<Step> writeSteps()
{
    std::vector<Step> s;
    s.push_back(Marked(1, {"RadioButton5", "RadioButton6"}, "Button17Click"));
    Series(s, 2, {"Edit20", "Edit21", "Edit22", "Edit23", "Edit24", "Edit25"},
           {"Button19Click", "Button20Click", "Button21Click", "Button22Click", "Button23Click", "Button24Click"});
    s.push_back(Last(Marked(8, {"Panel9"}, "Button18Click")));
    return s;
}

// Returns the same edit so a call can wrap edit(...) where the member is assigned.
QLineEdit *readOnly(QLineEdit *e)
{
    e->setReadOnly(true);
    return e;
}

} // namespace

// The main form is the QObject parent, so Qt deletes this object along with it. ResolveControls
// runs last, after every control named in kTemporaryOffset exists.
TQjOilPages::TQjOilPages(TMainForm *main) : QObject(main), m_main(main)
{
    setObjectName("QjOilPages");
    buildOptionsPage();
    buildMeasuringPage();
    buildCalibrationPage();
    buildProductionPage();
    m_temporaryOffset = ResolveControls(m_main, kTemporaryOffset);
}

// A single row describes this device type. The tree's options, calibration and measuring entries
// point at TabSheet10, TabSheet9 and TabSheet11. The production page stops reading, and the
// calibration page opens the fitting.
std::vector<DeviceTypeRow> TQjOilPages::Rows() const
{
    DeviceTypeRow r;
    r.code = DeviceQjOil;
    r.name = "Quenor Oil in water";
    r.moduleMenuItem = {2, "QuenorOil1", "Quenor Oil"};
    r.requestCodes = {RequestQjOilConfig, RequestQjOilLive};
    r.optionsPage = "TabSheet10";
    r.treeChildren = {{"IDS_26", "TabSheet2"}, {"IDS_27", "TabSheet10"}, {"IDS_28", "TabSheet9"},
                      {"IDS_30", "TabSheet11"}};
    r.productionPage = "TabSheet7";
    // The first two data buttons are enabled. The third has no caption and stays disabled.
    r.dataButtons[0] = {"IDS_36", true};
    r.dataButtons[1] = {"IDS_37", true};
    r.dataButtons[2] = {"", false};
    r.monitorTitles[0] = "IDS_68";
    r.monitorTitles[1] = "IDS_75";
    // Live reads use the live request code, starting at the live block register, for LiveCount
    // registers.
    r.live = {RequestQjOilLive, QjOilRegister::LiveBlock, QjOilRegister::LiveCount};
    r.pagesStoppingRead = {"TabSheet7"};
    r.pagesOpeningFitting = {"TabSheet9"};
    r.writeSteps = writeSteps();
    r.writeEnd = DeviceTypeRow::WriteEnd::Sensor;
    r.settingsPrefix = "Quenor_Oil_";
    r.logHeader = {"IDS_97"};
    r.clearMarksAfterCoefficients = true;
    r.fittingSetup.valueCaption = "IDS_80";
    r.fittingSetup.average = true;
    r.fittingSetup.levelPanel = true;
    r.coefficientWrite.question = "IDS_88";
    // These edits are in the same A0..A5 order as coefficient(k), so coefficient index k and edit
    // k refer to the same value.
    r.coefficientWrite.edits = {"Edit20", "Edit21", "Edit22", "Edit23", "Edit24", "Edit25"};
    r.coefficientWrite.readBack = true;
    // The record takes its serial number from Edit95. It uses the hidden Button156 and the
    // Button153 database button.
    r.record.serialField = "Edit95";
    r.record.nextFreeButtons = {"Button156"};
    r.record.toDatabaseButtons = {"Button153"};
    r.record.firstGeneration = true;
    r.record.dataSheetFirst = true;
    r.protocolSheet = DeviceTypeRow::ProtocolSheet::Quenor;
    return {r};
}

// Maps the handler names used in writeSteps() to member functions. The strings must match exactly.
// Only the eight single writes on the options page are listed.
std::vector<std::pair<QString, PageWriteHandler>> TQjOilPages::Handlers()
{
    const std::pair<const char *, bool (TQjOilPages::*)()> handlers[] = {
        {"Button17Click", &TQjOilPages::Button17Click}, {"Button18Click", &TQjOilPages::Button18Click},
        {"Button19Click", &TQjOilPages::Button19Click}, {"Button20Click", &TQjOilPages::Button20Click},
        {"Button21Click", &TQjOilPages::Button21Click}, {"Button22Click", &TQjOilPages::Button22Click},
        {"Button23Click", &TQjOilPages::Button23Click}, {"Button24Click", &TQjOilPages::Button24Click},
    };
    return BindHandlers(this, handlers);
}

void TQjOilPages::SearchStarted()
{
    // The serial field that "Next free No" colours, and the offset of the last device.
    Edit95->setPalette(QPalette());
    Edit101->setText("0");
}

// ---------------------------------------------------------------- pages

void TQjOilPages::buildOptionsPage()
{
    // Termination group: RadioButton5 is checked before any signal is connected below, so this
    // default sets no change mark.
    TabSheet10 = new QWidget;
    auto *grid = new QGridLayout(TabSheet10);

    auto *terminationBox = group("QjOilTerminationGroup", "RS485 Termination", "RS485 Abschluss");
    auto *terminationGrid = new QGridLayout(terminationBox);
    RadioButton5 = radio("RadioButton5", "on", "ein");
    RadioButton6 = radio("RadioButton6", "off", "aus");
    RadioButton5->setChecked(true);
    Button17 = button("Button17", "write", "schreiben");
    terminationGrid->addWidget(RadioButton5, 0, 0);
    terminationGrid->addWidget(RadioButton6, 1, 0);
    terminationGrid->addWidget(Button17, 0, 1);

    auto *gainBox = group("QjOilGainGroup", "Gain", "Verstärkung");
    auto *gainGrid = new QGridLayout(gainBox);
    // The combo sits inside Panel9 so the gain's change mark has a frame to colour; writeSteps
    // keys step 8 on "Panel9".
    Panel9 = named(new QFrame, "Panel9");
    auto *panelBox = new QHBoxLayout(Panel9);
    panelBox->setContentsMargins(3, 3, 3, 3);
    ComboBox6 = named(new QComboBox, "ComboBox6");
    ComboBox6->addItems(QjOilGainItems());
    // With index -1 the combo shows no gain until one is read or chosen.
    ComboBox6->setCurrentIndex(-1);
    panelBox->addWidget(ComboBox6);
    Button18 = button("Button18", "write", "schreiben");
    gainGrid->addWidget(Panel9, 0, 0);
    gainGrid->addWidget(Button18, 0, 1);

    auto *coefficientBox = group("QjOilCoefficientGroup", "Coefficients", "Koeffizienten");
    auto *coefficientGrid = new QGridLayout(coefficientBox);
    // Pointers to the members let one loop create, name and place all six edit and button pairs.
    // The labels in column 0 read A0 to A5.
    QLineEdit **edits[6] = {&Edit20, &Edit21, &Edit22, &Edit23, &Edit24, &Edit25};
    QPushButton **writes[6] = {&Button19, &Button20, &Button21, &Button22, &Button23, &Button24};
    const char *editNames[6] = {"Edit20", "Edit21", "Edit22", "Edit23", "Edit24", "Edit25"};
    const char *buttonNames[6] = {"Button19", "Button20", "Button21", "Button22", "Button23", "Button24"};
    for (int k = 0; k < 6; ++k) {
        *edits[k] = edit(editNames[k]);
        *writes[k] = button(buttonNames[k], "write", "schreiben");
        coefficientGrid->addWidget(new QLabel(QString("A%1").arg(k)), k, 0);
        coefficientGrid->addWidget(*edits[k], k, 1);
        coefficientGrid->addWidget(*writes[k], k, 2);
    }
    // The single writes run from "write changes" only.
    for (QPushButton *b : {Button17, Button18, Button19, Button20, Button21, Button22, Button23, Button24})
        b->hide();

    Button93 = button("Button93", "write changes", "Änderungen schreiben");
    grid->addWidget(terminationBox, 0, 0);
    grid->addWidget(gainBox, 1, 0);
    // The coefficient group spans rows 0 to 2 of column 1, beside termination and gain.
    grid->addWidget(coefficientBox, 0, 1, 3, 1);
    grid->addWidget(Button93, 3, 0);
    // The stretch row and column push the controls to the top left.
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(2, 1);
    m_main->AddPage(TabSheet10, "TabSheet10", "Opt_QJ_Oil");

    connect(Button17, &QPushButton::clicked, this, [this] { Button17Click(); });
    connect(Button18, &QPushButton::clicked, this, [this] { Button18Click(); });
    void (TQjOilPages::*const changes[6])() = {&TQjOilPages::Edit20Change, &TQjOilPages::Edit21Change,
                                                &TQjOilPages::Edit22Change, &TQjOilPages::Edit23Change,
                                                &TQjOilPages::Edit24Change, &TQjOilPages::Edit25Change};
    for (int k = 0; k < 6; ++k) {
        // The lambda captures k by value, so each button writes its own coefficient.
        connect(*writes[k], &QPushButton::clicked, this, [this, k] { writeCoefficient(k); });
        // An init-capture stores each edit's change handler as a pointer to member, called on
        // every text change, including programmatic ones.
        connect(*edits[k], &QLineEdit::textChanged, this, [this, change = changes[k]] { (this->*change)(); });
    }
    connect(Button93, &QPushButton::clicked, this, [this] { Button93Click(); });
    // toggled fires on both radios at each switch; only the newly checked one marks, so each
    // switch marks once.
    connect(RadioButton5, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton5Click(); });
    connect(RadioButton6, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton6Click(); });
    // activated fires only on a user choice, not on setCurrentIndex, so loading settings calls
    // ComboBox6Change itself.
    connect(ComboBox6, &QComboBox::activated, this, [this] { ComboBox6Change(); });
}

void TQjOilPages::buildMeasuringPage()
{
    TabSheet11 = new QWidget;
    auto *grid = new QGridLayout(TabSheet11);
    Edit19 = readOnly(edit("Edit19"));
    SpeedButton3 = named(new QToolButton, "SpeedButton3");
    SpeedButton3->setText("read");
    // The read button starts in its "not reading" state.
    TMainForm::SetReadButtonState(SpeedButton3, false);
    grid->addWidget(label("QjOilFluorescenceLabel", "Fluorescence", "Fluoreszenz"), 0, 0);
    grid->addWidget(Edit19, 0, 1);
    grid->addWidget(new QLabel("ppm"), 0, 2);
    grid->addWidget(SpeedButton3, 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(3, 1);
    m_main->AddPage(TabSheet11, "TabSheet11", "Mess_QJ_Oil");

    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
}

// The calibration page stays an empty widget. Rows() lists TabSheet9 in pagesOpeningFitting.
void TQjOilPages::buildCalibrationPage()
{
    TabSheet9 = new QWidget;
    m_main->AddPage(TabSheet9, "TabSheet9", "Cal_QJ_Oil");
}

void TQjOilPages::buildProductionPage()
{
    TabSheet7 = new QWidget;
    auto *grid = new QGridLayout(TabSheet7);
    int row = 0;
    // Fills one grid row and advances row, which it shares by reference with the code below. The
    // write and extra cells are optional, so callers may pass a label or nullptr there.
    auto line = [&](QWidget *caption, QWidget *field, QWidget *write, QWidget *extra = nullptr) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        if (write)
            grid->addWidget(write, row, 2);
        if (extra)
            grid->addWidget(extra, row, 3);
        ++row;
    };

    Edit95 = edit("Edit95");
    // A serial number has at most 5 characters.
    Edit95->setMaxLength(5);
    Button111 = button("Button111", "write", "schreiben");
    line(label("QjOilSerialLabel", "Serial No", "Seriennummer"), Edit95, Button111);
    Edit96 = readOnly(edit("Edit96"));
    Button112 = button("Button112", "write new date", "neues Datum schreiben");
    line(label("QjOilDateLabel", "Production date", "Fertigungsdatum"), Edit96, Button112);

    Edit97 = edit("Edit97");
    Edit97->setMaxLength(2);
    Button113 = button("Button113", "write", "schreiben");
    line(label("QjOilLedLabel", "LED current [mA]", "LED-Strom [mA]"), Edit97, Button113);
    Edit98 = edit("Edit98");
    Button114 = button("Button114", "write", "schreiben");
    QLabel *startLabel = label("QjOilStartLabel", "Measure-Start [ms]", "Mess-Start [ms]");
    line(startLabel, Edit98, Button114);
    Edit99 = edit("Edit99");
    Button115 = button("Button115", "write", "schreiben");
    QLabel *countLabel = label("QjOilCountLabel", "No of measurements", "Anzahl Messungen");
    line(countLabel, Edit99, Button115);
    // Measure start and count are built, connected and counted in the rows but hidden, so their
    // row numbers stay used.
    for (QWidget *w : std::initializer_list<QWidget *>{startLabel, Edit98, Button114, countLabel, Edit99, Button115})
        w->hide();
    Edit100 = edit("Edit100");
    Edit100->setMaxLength(2);
    Button116 = button("Button116", "write", "schreiben");
    line(label("QjOilFilterLabel", "Filter length [s]", "Filterlänge [s]"), Edit100, Button116);

    // The offset group spans all four columns on its own row; row is advanced by hand because
    // line() only fills columns 0 to 3 singly.
    auto *offsetBox = group("QjOilOffsetGroup", "Offset [0-4095]", "Offset [0-4095]");
    auto *offsetGrid = new QGridLayout(offsetBox);
    // Only "+" and "-" change it; it starts from 0, as the sensor's offset is not read.
    Edit101 = readOnly(edit("Edit101"));
    Edit101->setMaxLength(4);
    Edit101->setText("0");
    Button117 = button("Button117", "-", "-");
    Button118 = button("Button118", "+", "+");
    RadioButton32 = radio("RadioButton32", "1", "1");
    RadioButton31 = radio("RadioButton31", "10", "10");
    RadioButton30 = radio("RadioButton30", "100", "100");
    RadioButton29 = radio("RadioButton29", "1000", "1000");
    // The default step is 1000.
    RadioButton29->setChecked(true);
    Button119 = button("Button119", "write", "schreiben");
    offsetGrid->addWidget(Button117, 0, 0);
    offsetGrid->addWidget(Edit101, 0, 1);
    offsetGrid->addWidget(Button118, 0, 2);
    offsetGrid->addWidget(Button119, 0, 3);
    int column = 0;
    // The step radios sit under the offset controls in order 1, 10, 100, 1000, one column each.
    for (QRadioButton *r : {RadioButton32, RadioButton31, RadioButton30, RadioButton29})
        offsetGrid->addWidget(r, 1, column++, Qt::AlignLeft);
    grid->addWidget(offsetBox, row++, 0, 1, 4);

    SpeedButton10 = button("SpeedButton10", "read", "lesen");
    Edit106 = readOnly(edit("Edit106"));
    // The read button takes the caption column and the "mV" label the write column.
    line(SpeedButton10, Edit106, new QLabel("mV"));
    Edit137 = readOnly(edit("Edit137"));
    Edit138 = readOnly(edit("Edit138"));
    // A header row captions the RAW columns; the next row holds the two read-only values under
    // them.
    grid->addWidget(new QLabel("RAW"), row, 0);
    grid->addWidget(label("QjOilLedOffLabel", "LED off [mV]", "LED aus [mV]"), row, 1);
    grid->addWidget(label("QjOilLedOnLabel", "LED on [mV]", "LED ein [mV]"), row, 2);
    ++row;
    grid->addWidget(Edit137, row, 1);
    grid->addWidget(Edit138, row, 2);
    ++row;

    Button153 = button("Button153", "--> Database", "--> Datenbank");
    Button156 = button("Button156", "Next free No", "Nächste freie Nr");
    // Button156 is hidden here, yet Rows() still names it among the record's next-free buttons.
    Button156->hide();
    grid->addWidget(Button153, row, 0);
    grid->addWidget(Button156, row, 1);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(4, 1);
    // The page name contains a space.
    m_main->AddPage(TabSheet7, "TabSheet7", "Fert _QJ_Oil");

    connect(Button111, &QPushButton::clicked, this, [this] { Button111Click(); });
    connect(Button112, &QPushButton::clicked, this, [this] { Button112Click(); });
    connect(Button113, &QPushButton::clicked, this, [this] { Button113Click(); });
    connect(Button114, &QPushButton::clicked, this, [this] { Button114Click(); });
    connect(Button115, &QPushButton::clicked, this, [this] { Button115Click(); });
    connect(Button116, &QPushButton::clicked, this, [this] { Button116Click(); });
    connect(Button117, &QPushButton::clicked, this, [this] { Button117Click(); });
    connect(Button118, &QPushButton::clicked, this, [this] { Button118Click(); });
    connect(Button119, &QPushButton::clicked, this, [this] { Button119Click(); });
    connect(SpeedButton10, &QPushButton::clicked, this, [this] { SpeedButton10Click(); });
    // Only a hide handler is given; nothing runs when the production page is shown.
    WatchPage(m_main, TabSheet7, nullptr, [this] { TabSheet7Hide(); });
}

// k must be 0..5. There is no check, and the array has only these six entries.
QLineEdit *TQjOilPages::coefficient(int k) const
{
    QLineEdit *const edits[6] = {Edit20, Edit21, Edit22, Edit23, Edit24, Edit25};
    return edits[k];
}

// ---------------------------------------------------------------- write handlers

bool TQjOilPages::writeCoefficient(int k)
{
    // Builds the setting from edit k, its index k, 16 and the coefficient base register, then
    // returns Completed's result.
    return Completed(WriteFloatSetting(m_main, CoefficientSetting(coefficient(k), k, 16, QjOilRegister::Coefficients)));
}
bool TQjOilPages::Button17Click() { return Completed(WriteRegisterSetting(m_main, termination(this))); }
bool TQjOilPages::Button18Click()
{
    // The firmware version is read from the main form at each click, so the gain function code
    // follows the device found last.
    return Completed(WriteRegisterSetting(m_main, gain(this, m_main->FirmwareVersion)));
}
bool TQjOilPages::Button19Click() { return writeCoefficient(0); }
bool TQjOilPages::Button20Click() { return writeCoefficient(1); }
bool TQjOilPages::Button21Click() { return writeCoefficient(2); }
bool TQjOilPages::Button22Click() { return writeCoefficient(3); }
bool TQjOilPages::Button23Click() { return writeCoefficient(4); }
bool TQjOilPages::Button24Click() { return writeCoefficient(5); }
bool TQjOilPages::Button114Click() { return Completed(WriteFloatSetting(m_main, measureStart(this))); }
bool TQjOilPages::Button115Click() { return Completed(WriteFloatSetting(m_main, measureCount(this))); }
bool TQjOilPages::Button116Click() { return Completed(WriteFloatSetting(m_main, filterLength(this))); }

// The LED current is written, then the configuration is read again.
bool TQjOilPages::Button113Click()
{
    const WriteOutcome o = WriteThenReread(
        m_main, [this] { return WriteRegisterSetting(m_main, ledCurrent(this)); }, [this] { ReadConfigStepQjOil(); });
    // The record keeps what production wrote.
    if (o == WriteOutcome::Sent)
        QjOilRecord.LedCurrent = uint16_t(ParseInteger(Edit97->text()).value_or(0));
    return Completed(o);
}

// Plus steps the offset up and minus steps it down, each by the selected step size, through the
// shared temporary-offset code.
bool TQjOilPages::Button118Click() { return TemporaryOffsetClick(m_main, m_temporaryOffset, Button118, 1); }
bool TQjOilPages::Button117Click() { return TemporaryOffsetClick(m_main, m_temporaryOffset, Button117, -1); }

// The button is disabled while the write runs, so a second click cannot start another. The read
// timer is stopped and 100 ms pass before the offset is written and the configuration reread.
bool TQjOilPages::Button119Click()
{
    Button119->setEnabled(false);
    m_main->ReadTimer->stop();
    BusyWait(100);
    const WriteOutcome o = WriteThenReread(
        m_main, [this] { return WriteFloatSetting(m_main, offset(this)); }, [this] { ReadConfigStepQjOil(); });
    if (o == WriteOutcome::Sent)
        QjOilRecord.Offset = uint16_t(ParseNumber(Edit101->text()).value_or(0));
    Button119->setEnabled(true);
    // Reading stays off: the read buttons say so.
    ProductionPageHidden(m_main, SpeedButton3, SpeedButton10);
    return Completed(o);
}

// Starts the step list from writeSteps() at its beginning.
void TQjOilPages::Button93Click() { WriteChangesButton(m_main, WriteChangesStart::All); }
// The leading :: is needed: inside the class, plain ReadToggle would find the member
// ReadToggle(int) first.
void TQjOilPages::SpeedButton3Click() { ::ReadToggle(m_main, SpeedButton3); }

void TQjOilPages::SpeedButton10Click()
{
    // The production read button shares the measuring page's toggle, so both pages drive one
    // reading state.
    ProductionReadButton(m_main, SpeedButton10, [this] { SpeedButton3Click(); });
}

// Leaving the production page resets both read buttons, the same call Button119Click makes.
void TQjOilPages::TabSheet7Hide() { ProductionPageHidden(m_main, SpeedButton3, SpeedButton10); }

// ---------------------------------------------------------------- change marks

void TQjOilPages::Edit20Change() { MarkEdit(Edit20); }
// Each coefficient edit marks itself; writeSteps keys steps 2 to 7 on these names.
void TQjOilPages::Edit21Change() { MarkEdit(Edit21); }
void TQjOilPages::Edit22Change() { MarkEdit(Edit22); }
void TQjOilPages::Edit23Change() { MarkEdit(Edit23); }
void TQjOilPages::Edit24Change() { MarkEdit(Edit24); }
void TQjOilPages::Edit25Change() { MarkEdit(Edit25); }
// Marks the checked radio of the pair and passes the other one along with it.
void TQjOilPages::RadioButton5Click() { MarkRadio(RadioButton5, RadioButton6); }
void TQjOilPages::RadioButton6Click() { MarkRadio(RadioButton6, RadioButton5); }
// The gain's mark goes on Panel9, not on the combo.
void TQjOilPages::ComboBox6Change() { MarkPanel(Panel9); }

// Clears exactly the controls that the handlers above mark.
void TQjOilPages::ClearQjOilChangeMarks()
{
    ::ClearChangeMarks({RadioButton5, RadioButton6, Panel9, Edit20, Edit21, Edit22, Edit23, Edit24, Edit25});
}

// ---------------------------------------------------------------- settings file

void TQjOilPages::SaveQjOilSettings(QIODevice &out)
{
    // The serial number saved is the main form's Edit3, not the production field Edit95. The date
    // comes from the main form's calendar. QjOilSettingsLines turns the struct into the lines that
    // are written one by one.
    QjOilSettings s;
    s.serialNumber = m_main->Edit3->text();
    s.slaveId = CurrentSlaveId;
    s.gain = ComboBox6->currentText();
    s.terminationOn = RadioButton5->isChecked();
    const QDate date = m_main->CCalendar1()->selectedDate();
    s.year = date.year();
    s.month = date.month();
    s.day = date.day();
    for (int k = 0; k < 6; ++k)
        s.coefficients[k] = coefficient(k)->text();
    for (const QString &text : QjOilSettingsLines(s))
        WriteSettingsLine(out, text);
}

// Reads until next() returns false. A coefficient index below 0 means the line carries no
// coefficient.
void TQjOilPages::LoadQjOilSettings(SettingsFileReader &in)
{
    QString text;
    while (in.next(text)) {
        const QjOilSettingsLine line = ParseQjOilSettingsLine(text);
        if (line.coefficient >= 0)
            FillEdit(coefficient(line.coefficient), line.text);
        if (line.gainNotShown)
            in.notShown(text);
        // The gain is applied only when it differs from the current index. ComboBox6Change is then
        // called by hand, because setCurrentIndex does not emit activated, so a changed gain still
        // gets its mark.
        if (line.gainIndex && *line.gainIndex != ComboBox6->currentIndex()) {
            ComboBox6->setCurrentIndex(*line.gainIndex);
            ComboBox6Change();
        }
    }
}

// The shared serial-number write is passed this page's serial field, Edit95.
void TQjOilPages::Button111Click() { WriteSerialNumber(m_main, Edit95); }
void TQjOilPages::Button112Click() { WriteProductionDate(m_main); }

/*
 * Builds the crude-oil sensor's options, measuring, calibration and production pages, registers
 * them with the main form and describes the device to the shell through one DeviceTypeRow. Each
 * write handler builds a setting description from the page's controls (FloatSetting,
 * RegisterSetting) and passes it to the shared write helpers; Completed turns the outcome into the
 * bool the shell expects. Production writes of LED current, gain and offset re-read the
 * configuration afterwards, and the first two also copy the written value into RohoelRecord.
 * Option edits and radios mark themselves when changed; ClearRohoelChangeMarks resets them. Save
 * and Load map the same controls to the shared sensor-settings structure.
 */
#include "devices/turbidity_oil/Main_rohoel.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/PageWidgets.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/turbidity_oil/Main_turbidity.h"
#include "devices/turbidity_oil/SensorFamilies.h"
#include "devices/turbidity_oil/core/sensor_values.h"
#include "devices/turbidity_oil/core/turbidity_values.h"
#include "platform/core/number_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIODevice>
#include <QToolButton>

using namespace pagewidgets;

namespace {

using namespace steps;
namespace R = TurbidityRegister;

// Description of the average-filter length write from Edit148; unlike the offset it carries a
// limit, RohoelFilterLimit, and the status text "IDS_115".
FloatSetting filterLength(const TRohoelPages *p)
{
    return {p->Edit148, 16, R::FilterLength, "IDS_115", RohoelFilterLimit};
}
// The offset write has an empty limit, so WriteFloatSetting gets no range for Edit154.
FloatSetting offset(const TRohoelPages *p) { return {p->Edit154, 0x60, R::Offset, "Write offset value", {}}; }

// The controls are named as strings and found by ResolveControls in the constructor, so these
// names must match the ones buildProductionPage gives the offset edit and its four step radios.
const TemporaryOffset kTemporaryOffset{"Edit154",
                                       {"RadioButton48", "RadioButton47", "RadioButton46", "RadioButton45"},
                                       ReadPause::Plain,
                                       {},
                                       "Write temporary offset value"};
// Also resolved in the constructor, once the production page exists, so the potentiometer buttons
// act on m_potentiometer.
const Potentiometer kPotentiometer{ReadPause::Plain, R::Potentiometer, 0, {}, 0};

// Neither radio checked (the state at start): nothing is written until one is chosen.
RegisterSetting termination(const TRohoelPages *p)
{
    // Rebuilt on each call, so it always reads the radios' current check state.
    RegisterSetting s;
    s.rule.kind = ValueRule::RadioChoice;
    s.rule.radios = {p->RadioButton43, p->RadioButton44};
    // Values pair with radios by position: RadioButton43 checked writes 1, RadioButton44 checked
    // writes 0.
    s.rule.radioValues = {1, 0};
    s.reg = R::Termination;
    s.status = "IDS_0";
    return s;
}

// Ordered steps for "write changes": each step names the controls whose change marks select it and
// the handler, by string, that performs it.
std::vector<Step> writeSteps()
{
    std::vector<Step> s;
    // Handler names here are looked up in the table built by Handlers, so a name missing there
    // would leave the step unbound.
    s.push_back(Marked(1, {"RadioButton43", "RadioButton44"}, "Button179Click"));
    // Series starts numbering the six coefficient steps at 2, pairing each edit with its button
    // handler by position.
    Series(s, 2, {"Edit142", "Edit143", "Edit144", "Edit145", "Edit146", "Edit147"},
           {"Button180Click", "Button181Click", "Button182Click", "Button183Click", "Button184Click", "Button185Click"});
    s.push_back(Marked(8, {"RadioButton49", "RadioButton50"}, "Button186Click"));
    // Last marks the filter-length step as the end of the sequence.
    s.push_back(Last(Marked(9, {"Edit148"}, "Button187Click")));
    return s;
}

} // namespace

// Pages are built before ResolveControls because that step looks up controls by name, and those
// controls only exist once buildProductionPage has run.
TRohoelPages::TRohoelPages(TMainForm *main) : QObject(main), m_main(main)
{
    setObjectName("RohoelPages");
    buildOptionsPage();
    buildMeasuringPage();
    buildCalibrationPage();
    buildProductionPage();
    m_temporaryOffset = ResolveControls(m_main, kTemporaryOffset);
    m_potentiometer = ResolveControls(m_main, kPotentiometer);
    // Connected last, after all buttons exist; Handlers supplies the name-to-method table.
    quenor1::ConnectWriteButtons(m_main, this, Handlers());
}

// Returns exactly one row; the shell reads pages, request codes, write steps and record fields
// from it.
std::vector<DeviceTypeRow> TRohoelPages::Rows() const
{
    DeviceTypeRow r;
    r.code = DeviceRohoel;
    r.name = "Quenor Crude oil";
    r.moduleMenuItem = {10, "QuenorCrudeoil1", "Quenor Crude oil"};
    r.requestCodes = {RequestRohoelConfig, RequestRohoelLive};
    // The options page is also the tree's "IDS_27" node.
    r.optionsPage = "TabSheet37";
    // The Calibration node opens the turbidity sensor's "Cal_QJ_Turb"; "Cal_Rohöl" is never shown.
    r.treeChildren = {{"IDS_26", "TabSheet2"}, {"IDS_27", "TabSheet37"}, {"IDS_28", "TabSheet27"},
                      {"IDS_30", "TabSheet38"}};
    r.productionPage = "TabSheet40";
    // Only the first data button carries a caption and a true flag; the other two slots are empty
    // and false.
    r.dataButtons[0] = {"IDS_122", true};
    r.dataButtons[1] = {"", false};
    r.dataButtons[2] = {"", false};
    r.monitorTitles[0] = "IDS_124";
    // Live reads use RequestRohoelLive, which also appears in requestCodes above.
    r.live = {RequestRohoelLive, R::LiveBlock, R::LiveCount};
    r.pagesStoppingRead = {"TabSheet40"};
    // TabSheet27 is the same page the tree's "IDS_28" node opens.
    r.pagesOpeningFitting = {"TabSheet27"};
    r.writeSteps = writeSteps();
    r.writeEnd = DeviceTypeRow::WriteEnd::Sensor;
    r.settingsPrefix = "Quenor_CrudeOil_";
    r.logHeader = {"IDS_127"};
    r.coefficientWrite.question = "IDS_125";
    // Same six edits and order as the coefficient steps in writeSteps; readBack is false, so
    // nothing is re-read after this write.
    r.coefficientWrite.edits = {"Edit142", "Edit143", "Edit144", "Edit145", "Edit146", "Edit147"};
    r.coefficientWrite.readBack = false;
    // Edit150 is also the field SearchStarted resets.
    r.record.serialField = "Edit150";
    r.record.nextFreeButtons = {"Button201"};
    r.record.toDatabaseButtons = {"Button202"};
    r.record.firstGeneration = true;
    return {r};
}

// Maps each handler name used by writeSteps to its member function; only the nine options-page
// writes appear, because production buttons are connected directly in buildProductionPage.
std::vector<std::pair<QString, PageWriteHandler>> TRohoelPages::Handlers()
{
    const std::pair<const char *, bool (TRohoelPages::*)()> handlers[] = {
        {"Button179Click", &TRohoelPages::Button179Click}, {"Button180Click", &TRohoelPages::Button180Click},
        {"Button181Click", &TRohoelPages::Button181Click}, {"Button182Click", &TRohoelPages::Button182Click},
        {"Button183Click", &TRohoelPages::Button183Click}, {"Button184Click", &TRohoelPages::Button184Click},
        {"Button185Click", &TRohoelPages::Button185Click}, {"Button186Click", &TRohoelPages::Button186Click},
        {"Button187Click", &TRohoelPages::Button187Click},
    };
    // BindHandlers binds each member pointer to this object for the shell.
    return BindHandlers(this, handlers);
}

// Restores the default palette, clearing any colour on the serial field.
void TRohoelPages::SearchStarted()
{
    // The serial field that "Next free No" colours.
    Edit150->setPalette(QPalette());
}

// ---------------------------------------------------------------- pages

void TRohoelPages::buildOptionsPage()
{
    // The group helpers create the widgets and store them through the given addresses, so the
    // member pointers are set only when each helper returns.
    TabSheet37 = new QWidget;
    auto *grid = new QGridLayout(TabSheet37);
    // Neither termination radio is checked before the first read.
    QGroupBox *terminationBox = quenor1::TerminationGroup(
        "RohoelTerminationGroup", {"RadioButton43", &RadioButton43}, {"RadioButton44", &RadioButton44},
        {"Button179", &Button179});
    QGroupBox *coefficientBox = quenor1::CoefficientGroup(
        "RohoelCoefficientGroup", "Coefficients Crude oil", QString::fromUtf8("Koeffizienten Rohöl"),
        {{{"Edit142", &Edit142}, {"Edit143", &Edit143}, {"Edit144", &Edit144}, {"Edit145", &Edit145},
          {"Edit146", &Edit146}, {"Edit147", &Edit147}}},
        {{{"Button180", &Button180}, {"Button181", &Button181}, {"Button182", &Button182}, {"Button183", &Button183},
          {"Button184", &Button184}, {"Button185", &Button185}}});
    QGroupBox *averageBox = quenor1::AverageFilterGroup(
        "RohoelAverageGroup", {"RadioButton49", &RadioButton49}, {"RadioButton50", &RadioButton50},
        {"Button186", &Button186}, {"Edit148", &Edit148}, 2, {"Button187", &Button187});

    Button188 = button("Button188", "write changes", "Änderungen schreiben");
    grid->addWidget(terminationBox, 0, 0);
    grid->addWidget(averageBox, 1, 0);
    // The coefficient box spans both rows to the right of termination and averaging.
    grid->addWidget(coefficientBox, 0, 1, 2, 1);
    grid->addWidget(Button188, 2, 0);
    // Empty stretch row and column keep the groups packed at the top left.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);
    m_main->AddPage(TabSheet37, "TabSheet37", QString::fromUtf8("Opt_ Rohöl"));

    // Each edit's textChanged runs its own Change method, which marks the edit as changed.
    const std::pair<QLineEdit *, void (TRohoelPages::*)()> changes[] = {
        {Edit142, &TRohoelPages::Edit142Change}, {Edit143, &TRohoelPages::Edit143Change},
        {Edit144, &TRohoelPages::Edit144Change}, {Edit145, &TRohoelPages::Edit145Change},
        {Edit146, &TRohoelPages::Edit146Change}, {Edit147, &TRohoelPages::Edit147Change},
        {Edit148, &TRohoelPages::Edit148Change},
    };
    for (const auto &[e, change] : changes)
        connect(e, &QLineEdit::textChanged, this, [this, change = change] { (this->*change)(); });
    connect(Button188, &QPushButton::clicked, this, [this] { Button188Click(); });
    // Radio clicks mark both radios of the pair through the Click methods.
    quenor1::OnChecked(this, RadioButton43, [this] { RadioButton43Click(); });
    quenor1::OnChecked(this, RadioButton44, [this] { RadioButton44Click(); });
    quenor1::OnChecked(this, RadioButton49, [this] { RadioButton49Click(); });
    quenor1::OnChecked(this, RadioButton50, [this] { RadioButton50Click(); });
}

void TRohoelPages::buildMeasuringPage()
{
    TabSheet38 = new QWidget;
    auto *grid = new QGridLayout(TabSheet38);
    // Read-only: the live value is only ever written by the receive path.
    Edit149 = quenor1::ReadOnly(edit("Edit149"));
    SpeedButton19 = named(new QToolButton, "SpeedButton19");
    SpeedButton19->setText("read");
    // The read button starts in the not-reading state.
    TMainForm::SetReadButtonState(SpeedButton19, false);
    addFieldRow(grid, 0, 0, label("RohoelValueLabel", "Crude oil", QString::fromUtf8("Rohöl")), Edit149,
                new QLabel("ppm"));
    grid->addWidget(SpeedButton19, 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(3, 1);
    m_main->AddPage(TabSheet38, "TabSheet38", QString::fromUtf8("Mess_Rohöl"));

    connect(SpeedButton19, &QToolButton::clicked, this, [this] { SpeedButton19Click(); });
}

void TRohoelPages::buildCalibrationPage()
{
    // Registered empty; the calibration node in Rows opens TabSheet27 instead.
    TabSheet39 = new QWidget;
    m_main->AddPage(TabSheet39, "TabSheet39", QString::fromUtf8("Cal_Rohöl"));
}

void TRohoelPages::buildProductionPage()
{
    TabSheet40 = new QWidget;
    auto *grid = new QGridLayout(TabSheet40);
    int row = 0;
    // The helper adds its rows and advances row, so the gain row lands beneath them.
    quenor1::SerialDateLedRows(grid, row, "Rohoel", {"Edit150", &Edit150}, {"Button189", &Button189},
                               {"Edit151", &Edit151}, {"Button190", &Button190}, {"Edit152", &Edit152},
                               {"Button191", &Button191});
    ComboBox10 = named(new QComboBox, "ComboBox10");
    ComboBox10->addItems(QjOilGainItems());
    // Index -1 shows no gain until one is chosen or read.
    ComboBox10->setCurrentIndex(-1);
    Button200 = button("Button200", "write", "schreiben");
    // row++ uses the current row, then moves on for the offset group.
    addFieldRow(grid, row++, 0, label("RohoelGainLabel", "Gain", "Verstärkung"), ComboBox10, Button200);
    QGroupBox *offsetBox = quenor1::OffsetGroup(
        "RohoelOffsetGroup", {"Edit154", &Edit154}, {"Button193", &Button193}, {"Button194", &Button194},
        {"Button195", &Button195},
        {{{"RadioButton48", &RadioButton48}, {"RadioButton47", &RadioButton47}, {"RadioButton46", &RadioButton46},
          {"RadioButton45", &RadioButton45}}});
    grid->addWidget(offsetBox, row++, 0, 1, 4);
    QGroupBox *potiBox = quenor1::PotiGroup("RohoelPotiGroup", {{{"Button196", &Button196}, {"Button197", &Button197},
                                                                 {"Button198", &Button198}, {"Button199", &Button199}}});
    grid->addWidget(potiBox, row++, 0, 1, 4);
    quenor1::ReadAndDatabaseRows(grid, row, {"SpeedButton30", &SpeedButton30}, {"Edit155", &Edit155},
                                 {"Button202", &Button202}, {"Button201", &Button201});
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(4, 1);
    m_main->AddPage(TabSheet40, "TabSheet40", QString::fromUtf8("Fert_Rohöl"));

    connect(Button189, &QPushButton::clicked, this, [this] { Button189Click(); });
    connect(Button190, &QPushButton::clicked, this, [this] { Button190Click(); });
    connect(Button191, &QPushButton::clicked, this, [this] { Button191Click(); });
    connect(Button200, &QPushButton::clicked, this, [this] { Button200Click(); });
    connect(Button193, &QPushButton::clicked, this, [this] { Button193Click(); });
    connect(Button194, &QPushButton::clicked, this, [this] { Button194Click(); });
    connect(Button195, &QPushButton::clicked, this, [this] { Button195Click(); });
    connect(Button196, &QPushButton::clicked, this, [this] { Button196Click(); });
    connect(Button197, &QPushButton::clicked, this, [this] { Button197Click(); });
    connect(Button198, &QPushButton::clicked, this, [this] { Button198Click(); });
    connect(Button199, &QPushButton::clicked, this, [this] { Button199Click(); });
    connect(SpeedButton30, &QPushButton::clicked, this, [this] { SpeedButton30Click(); });
    // activated fires only on a user choice, not when the code sets the index, so loading a gain
    // does not write it.
    connect(ComboBox10, &QComboBox::activated, this, [this] { ComboBox10Change(); });
}

// k must lie in 0..5; the six edits are in the same order as the coefficient steps and
// CoefficientSetting's index.
QLineEdit *TRohoelPages::coefficient(int k) const
{
    QLineEdit *const edits[6] = {Edit142, Edit143, Edit144, Edit145, Edit146, Edit147};
    return edits[k];
}

// ---------------------------------------------------------------- write handlers

bool TRohoelPages::writeCoefficient(int k)
{
    // The coefficient index k is passed along with its edit, so coefficient k goes to the matching
    // slot of R::Coefficients.
    return Completed(WriteFloatSetting(m_main, CoefficientSetting(coefficient(k), k, 16, R::Coefficients)));
}
// With neither radio checked, nothing is written.
bool TRohoelPages::Button179Click() { return Completed(WriteRegisterSetting(m_main, termination(this))); }
bool TRohoelPages::Button180Click() { return writeCoefficient(0); }
bool TRohoelPages::Button181Click() { return writeCoefficient(1); }
bool TRohoelPages::Button182Click() { return writeCoefficient(2); }
bool TRohoelPages::Button183Click() { return writeCoefficient(3); }
bool TRohoelPages::Button184Click() { return writeCoefficient(4); }
bool TRohoelPages::Button185Click() { return writeCoefficient(5); }
bool TRohoelPages::Button186Click()
{
    return Completed(quenor1::WriteAverageFilter(m_main, RadioButton49, R::AverageFilter));
}
bool TRohoelPages::Button187Click() { return Completed(WriteFloatSetting(m_main, filterLength(this))); }

// Writes the LED current, then re-reads the configuration.
bool TRohoelPages::Button191Click()
{
    const WriteOutcome o = WriteThenReread(
        m_main, [this] { return WriteRegisterSetting(m_main, quenor1::LedCurrentSetting(Edit152)); },
        [this] { ReadConfigStepRohoel(); });
    // The read does not include it: the record keeps what production wrote.
    if (o == WriteOutcome::Sent)
        RohoelRecord.LedCurrent = uint16_t(ParseInteger(Edit152->text()).value_or(0));
    return Completed(o);
}

bool TRohoelPages::Button200Click()
{
    // Same write-then-reread pattern as the LED current.
    const WriteOutcome o = WriteThenReread(
        m_main,
        [this] { return WriteRegisterSetting(m_main, quenor1::GainSetting(ComboBox10, R::Gain, "Write gain")); },
        [this] { ReadConfigStepRohoel(); });
    if (o == WriteOutcome::Sent)
        RohoelRecord.Gain = uint16_t(ComboBox10->currentIndex());
    return Completed(o);
}

// Offset write is followed by a configuration re-read so the page shows the device's value.
bool TRohoelPages::Button195Click()
{
    return Completed(WriteThenReread(
        m_main, [this] { return WriteFloatSetting(m_main, offset(this)); }, [this] { ReadConfigStepRohoel(); }));
}

// +1 and -1 are the direction of the temporary offset step; the step size comes from the resolved
// radios.
bool TRohoelPages::Button194Click() { return TemporaryOffsetClick(m_main, m_temporaryOffset, Button194, 1); }
bool TRohoelPages::Button193Click() { return TemporaryOffsetClick(m_main, m_temporaryOffset, Button193, -1); }
// Potentiometer steps: 196 and 197 move by one, 198 and 199 by ten, down and up.
void TRohoelPages::Button196Click() { PotentiometerClick(m_main, m_potentiometer, Button196, -1); }
void TRohoelPages::Button197Click() { PotentiometerClick(m_main, m_potentiometer, Button197, 1); }
void TRohoelPages::Button198Click() { PotentiometerClick(m_main, m_potentiometer, Button198, -10); }
void TRohoelPages::Button199Click() { PotentiometerClick(m_main, m_potentiometer, Button199, 10); }

// The shared production page's serial and date writes, with this page's serial field.
void TRohoelPages::Button189Click() { WriteSerialNumber(m_main, Edit150); }
// The date write takes no field from this page.
void TRohoelPages::Button190Click() { WriteProductionDate(m_main); }

// All starts "write changes" from the first step rather than a later one.
void TRohoelPages::Button188Click() { WriteChangesButton(m_main, WriteChangesStart::All); }
// The global ReadToggle starts or stops reading and updates this button.
void TRohoelPages::SpeedButton19Click() { ::ReadToggle(m_main, SpeedButton19); }

void TRohoelPages::SpeedButton30Click()
{
    // The production page's read button drives the same read as the measuring page, keeping its
    // own fixed caption.
    quenor1::FixedCaptionReadButton(m_main, SpeedButton30, [this] { SpeedButton19Click(); });
}

// ---------------------------------------------------------------- change marks

void TRohoelPages::Edit142Change() { MarkEdit(Edit142); }
// Each edit's change marks only that edit.
void TRohoelPages::Edit143Change() { MarkEdit(Edit143); }
void TRohoelPages::Edit144Change() { MarkEdit(Edit144); }
void TRohoelPages::Edit145Change() { MarkEdit(Edit145); }
void TRohoelPages::Edit146Change() { MarkEdit(Edit146); }
void TRohoelPages::Edit147Change() { MarkEdit(Edit147); }
void TRohoelPages::Edit148Change() { MarkEdit(Edit148); }
// MarkRadio is given the checked radio first and its partner second.
void TRohoelPages::RadioButton43Click() { MarkRadio(RadioButton43, RadioButton44); }
void TRohoelPages::RadioButton44Click() { MarkRadio(RadioButton44, RadioButton43); }
void TRohoelPages::RadioButton49Click() { MarkRadio(RadioButton49, RadioButton50); }
void TRohoelPages::RadioButton50Click() { MarkRadio(RadioButton50, RadioButton49); }

// Clears exactly the controls that can carry a mark: the seven option edits and both radio pairs.
void TRohoelPages::ClearRohoelChangeMarks()
{
    ::ClearChangeMarks({Edit142, Edit143, Edit144, Edit145, Edit146, Edit147, Edit148, RadioButton43, RadioButton44,
                        RadioButton49, RadioButton50});
}

// ---------------------------------------------------------------- settings file

void TRohoelPages::SaveRohoelSettings(QIODevice &out)
{
    // Starts from the shared fields under the device name, then adds this device's options.
    TurbiditySettings s = quenor1::CommonSettings(m_main, "Quenor Crude oil");
    // With neither radio checked, termination is saved as off.
    s.terminationOn = RadioButton43->isChecked();
    for (int k = 0; k < 6; ++k)
        s.coefficients[k] = coefficient(k)->text();
    s.averageOn = RadioButton49->isChecked();
    s.filterLength = Edit148->text();
    quenor1::WriteSensorSettings(out, s);
}

void TRohoelPages::LoadRohoelSettings(SettingsFileReader &in)
{
    // No termination target is set, so loading leaves the termination radios as they are.
    quenor1::SettingsTargets t;
    for (int k = 0; k < 6; ++k)
        t.coefficients[k] = coefficient(k);
    t.averageOn = RadioButton49;
    t.averageOff = RadioButton50;
    // The click methods are passed with the radios, so loading the average choice can mark it as a
    // click would.
    t.averageOnClick = [this] { RadioButton49Click(); };
    t.averageOffClick = [this] { RadioButton50Click(); };
    t.filterLength = Edit148;
    quenor1::LoadSensorSettings(in, t);
}

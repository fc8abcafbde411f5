/*
 * Builds the Quenor+ turbidity sensor's pages on top of the shared Plus page base: options,
 * measuring, an empty calibration page that leads on to fitting, and production. Each page is
 * added to the main form under its page name and its tree caption. Rows() describes the type to
 * the shell: request codes, tree nodes, live block, the write-changes steps and the coefficient
 * write. Handlers() supplies the handlers those steps name as strings. Each write handler turns
 * one field into a setting record, hands it to a shared write function and reports the outcome as
 * a bool through Completed. configPage(), indicators() and live() pass the page's controls to the
 * shared Plus code as plain structs.
 */
#include "devices/turbidity_oil/Main_turbidity2.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/PageWidgets.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/turbidity_oil/PlusPageParts.h"
#include "devices/turbidity_oil/SensorFamilies.h"
#include "devices/turbidity_oil/Wiper.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

using namespace pagewidgets;

namespace {

using namespace steps;

// Written with the maker's function by the page, with 16 by the coefficient sequencer.
FloatSetting coefficientSetting(const TTurbidity2Pages *p, int k)
{
    // The order follows the page layout, not the edit numbers: k=1 is Edit247 and k=2 is Edit245.
    // buildOptionsPage creates the edits and wires the write buttons in this same order.
    QLineEdit *const edits[6] = {p->Edit242, p->Edit247, p->Edit245, p->Edit246, p->Edit249, p->Edit248};
    return CoefficientSetting(edits[k], k, 0x60, PlusRegister::Coefficients);
}
// Same six edits in the same order as coefficientSetting. Rows() gives this list to the
// coefficient write, so reordering one list without the other would pair an edit with the wrong
// index.
const QStringList kCoefficientEdits = {"Edit242", "Edit247", "Edit245", "Edit246", "Edit249", "Edit248"};
// The members are given as field, function number, register and the status text of the write. TSS
// A0 and A1 use 16, where the coefficients use 0x60.
FloatSetting tssA0(const TTurbidity2Pages *p) { return {p->Edit277, 16, PlusRegister::TssA0, "IDS_6", {}}; }
FloatSetting tssA1(const TTurbidity2Pages *p) { return {p->Edit278, 16, PlusRegister::TssA1, "IDS_7", {}}; }
FloatSetting operatingPoint(const TTurbidity2Pages *p)
{
    return {p->Edit244, 16, PlusRegister::OperatingPoint, "Write new operating point correction value", {}};
}
// Written from the production page through writeThenReread (Button333), unlike the three settings
// above, which the options page writes.
FloatSetting temperatureCorrection(const TTurbidity2Pages *p)
{
    return {p->Edit266, 0x60, PlusRegister::TemperatureCorrection, "Write new temperature correction factor", {}};
}

// Gives the production page's offset field, its four step radios, the read pause rule, the
// production read button and the status text, all by name. The radios are listed from
// RadioButton70 down to RadioButton67, the reverse of the order the page creates them in.
const TemporaryOffset kTemporaryOffset{"Edit265",
                                       {"RadioButton70", "RadioButton69", "RadioButton68", "RadioButton67"},
                                       ReadPause::WhileReading,
                                       "SpeedButton36",
                                       "Write temporary offset value"};

// Each Marked step pairs a step number and the control names it belongs to with a handler name
// that Handlers() binds. Last closes the run at step 6. The coefficients are not among these
// steps; Rows() writes them through coefficientWrite.
std::vector<Step> writeSteps()
{
    std::vector<Step> s;
    // Both termination radios belong to step 1, because checking either one changes what
    // Button328Click writes.
    s.push_back(Marked(1, {"RadioButton65", "RadioButton66"}, "Button328Click"));
    s.push_back(Marked(2, {"Edit244"}, "Button314Click"));
    s.push_back(Marked(3, {"Edit243"}, "Button310Click"));
    s.push_back(Marked(4, {"Edit277"}, "Button347Click"));
    s.push_back(Marked(5, {"Edit278"}, "Button348Click"));
    s.push_back(Last(Marked(6, {"Edit250"}, "Button318Click")));
    return s;
}

} // namespace

// Pages are built in tree order. ResolveControls works from the names in kTemporaryOffset, and
// buildProductionPage creates those controls, so the resolve has to come last.
TTurbidity2Pages::TTurbidity2Pages(TMainForm *main, TWiperPage *wiper)
    : TPlusPages(main, wiper, PlusType::Turbidity, &Turbidity2Record, RequestTurbidity2Live)
{
    setObjectName("Turbidity2Pages");
    buildOptionsPage();
    buildMeasuringPage();
    // The calibration page gets no controls; Rows() lists it among the pages opening the fitting
    // page.
    TabSheet61 = new QWidget;
    m_main->AddPage(TabSheet61, "TabSheet61", "Cal_QJ_Turb2");
    buildProductionPage();
    m_temporaryOffset = ResolveControls(m_main, kTemporaryOffset);
}

// Every page, control and handler name in this row is a string. Each must match what the builders
// below pass to AddPage and the row helpers, or the row points at nothing.
std::vector<DeviceTypeRow> TTurbidity2Pages::Rows() const
{
    DeviceTypeRow r;
    r.code = DeviceTurbidity2;
    r.name = "Quenor+ Turbidity";
    r.requestCodes = {RequestTurbidity2Config, RequestTurbidity2Live};
    r.optionsPage = "TabSheet59";
    // The calibration page has no node of its own among the usual ones: it follows them.
    r.treeChildren = {{"IDS_26", "TabSheet2"}, {"IDS_27", "TabSheet59"}, {"IDS_30", "TabSheet60"},
                      {"Wiper", "TabSheet63"}, {"IDS_28", "TabSheet61"}};
    r.productionPage = "TabSheet62";
    r.dataButtons[0] = {"IDS_48", true};
    r.dataButtons[1] = {"IDS_50", true};
    r.dataButtons[2] = {"IDS_39", false};
    r.monitorTitles[0] = "IDS_73";
    r.monitorTitles[1] = "IDS_78";
    r.monitorTitles[2] = "IDS_76";
    r.live = {RequestTurbidity2Live, PlusRegister::LiveBlock, PlusRegister::LiveCount};
    r.pagesOpeningFitting = {"TabSheet61"};
    r.writeSteps = writeSteps();
    r.writeEnd = DeviceTypeRow::WriteEnd::Sensor;
    r.settingsPrefix = "Quenor_Turb_";
    r.settingsNotImplemented = true;
    r.logHeader = {"DateTime;Turbidity FNU;TSS mg/l"};
    r.fittingSetup.valueCaption = "measured value [FNU]";
    r.fittingSetup.levelPanel = true;
    r.coefficientWrite.question = "IDS_88";
    r.coefficientWrite.edits = kCoefficientEdits;
    r.coefficientWrite.readBack = true;
    r.shownSerialOffset = 70000;
    r.record.serialField = "Edit271";
    // Neither button is connected in buildProductionPage; the row names them for the record
    // handling.
    r.record.nextFreeButtons = {"Button335"};
    r.record.toDatabaseButtons = {"Button334"};
    r.record.dataSheetFirst = true;
    r.protocolSheet = DeviceTypeRow::ProtocolSheet::QuenorPlusTurbidity;
    return {r};
}

// The names must spell exactly the strings used in writeSteps, since the steps refer to their
// handlers only by these names.
std::vector<std::pair<QString, PageWriteHandler>> TTurbidity2Pages::Handlers()
{
    const std::pair<const char *, bool (TTurbidity2Pages::*)()> handlers[] = {
        {"Button328Click", &TTurbidity2Pages::Button328Click}, {"Button314Click", &TTurbidity2Pages::Button314Click},
        {"Button310Click", &TTurbidity2Pages::Button310Click}, {"Button347Click", &TTurbidity2Pages::Button347Click},
        {"Button348Click", &TTurbidity2Pages::Button348Click}, {"Button318Click", &TTurbidity2Pages::Button318Click},
    };
    return BindHandlers(this, handlers);
}

// ---------------------------------------------------------------- pages

void TTurbidity2Pages::buildOptionsPage()
{
    TabSheet59 = new QWidget;
    PlusOptionRows rows(TabSheet59);
    // The first radio is the "on" one: Button328Click writes from RadioButton66, and configPage
    // treats it as on.
    rows.termination({"RadioButton66", &RadioButton66}, {"RadioButton65", &RadioButton65}, {"Button328", &Button328});
    rows.field("Operating Point corr.", "Arbeitspunktkorr.", {"Edit244", &Edit244}, {"Button314", &Button314});
    SignedNumber(rows.field("FNU factor", "FNU Faktor", {"Edit243", &Edit243}, {"Button310", &Button310}));
    // Digits only, at most two of them, so the average can be typed only as 0..99.
    DigitsOnly(rows.field("Average [s]", "Mittelung [s]", {"Edit250", &Edit250}, {"Button318", &Button318}))
        ->setMaxLength(2);
    rows.coefficients("Coefficients TSS", "Koeffizienten TSS", {{"Edit277", &Edit277}, {"Edit278", &Edit278}},
                      {{"Button347", &Button347}, {"Button348", &Button348}}, false);
    Button327 = rows.writeChanges("Button327");
    // The LED type, measurement type and gain rows are hidden but keep their write buttons wired
    // below. writeSteps has no step for them.
    rows.hiddenCombo("Select LED", "LED wählen", {"Panel83", &Panel83}, {"ComboBox20", &ComboBox20},
                     PlusLedTypeItems(PlusType::Turbidity), {"Button323", &Button323});
    rows.hiddenMeasurementType({"Panel82", &Panel82}, {"RadioButton63", &RadioButton63},
                               {"RadioButton64", &RadioButton64}, {"Button313", &Button313});
    rows.hiddenCombo("Gain", "Verstärkung", {"Panel81", &Panel81}, {"ComboBox19", &ComboBox19}, PlusGainItems(),
                     {"Button325", &Button325});
    rows.coefficients("Coefficients Turbidity", "Koeffizienten Trübung",
                      {{"Edit242", &Edit242}, {"Edit247", &Edit247}, {"Edit245", &Edit245}, {"Edit246", &Edit246},
                       {"Edit249", &Edit249}, {"Edit248", &Edit248}},
                      {{"Button316", &Button316}, {"Button315", &Button315}, {"Button311", &Button311},
                       {"Button312", &Button312}, {"Button324", &Button324}, {"Button326", &Button326}},
                      true);
    m_main->AddPage(TabSheet59, "TabSheet59", "Opt_QJ_Turb2");

    connect(Button328, &QPushButton::clicked, this, [this] { Button328Click(); });
    connect(Button314, &QPushButton::clicked, this, [this] { Button314Click(); });
    connect(Button310, &QPushButton::clicked, this, [this] { Button310Click(); });
    connect(Button318, &QPushButton::clicked, this, [this] { Button318Click(); });
    connect(Button347, &QPushButton::clicked, this, [this] { Button347Click(); });
    connect(Button348, &QPushButton::clicked, this, [this] { Button348Click(); });
    connect(Button323, &QPushButton::clicked, this, [this] { Button323Click(); });
    connect(Button313, &QPushButton::clicked, this, [this] { Button313Click(); });
    connect(Button325, &QPushButton::clicked, this, [this] { Button325Click(); });
    // Same k order as coefficientSetting. The lambda captures k by value, so each button writes
    // its own coefficient.
    QPushButton *const writes[6] = {Button316, Button315, Button311, Button312, Button324, Button326};
    for (int k = 0; k < 6; ++k)
        connect(writes[k], &QPushButton::clicked, this, [this, k] { writeCoefficient(k); });
    connect(Button327, &QPushButton::clicked, this, [this] { Button327Click(); });
}

void TTurbidity2Pages::buildMeasuringPage()
{
    TabSheet60 = new QWidget;
    PlusMeasuringRows rows(TabSheet60);
    SpeedButton35 = rows.readButton("SpeedButton35");
    Edit251 = rows.value("Turbidity", "Trübung", "Edit251", "FNU");
    Edit252 = rows.value("TSS", "TSS", "Edit252", "mg/l");
    Edit253 = rows.hiddenValue("MW 3", "Edit253");
    Edit263 = rows.hiddenValue("MW 4", "Edit263");
    Edit262 = rows.hiddenValue("Temperature", "Edit262");
    Edit264 = rows.hiddenValue("Raw 1", "Edit264");
    Edit260 = rows.hiddenValue("Raw 2", "Edit260");
    Edit261 = rows.hiddenValue("Raw 3", "Edit261");
    // Kept in members so that indicators() can rebuild the struct later.
    const PlusIndicators shown = rows.indicators({"Shape1", "Shape2", "Shape3", "Shape4", "Shape5"},
                                                 {"Label465", "Label466", "Label467", "Label468", "Label469"});
    Shape1 = shown.shape[0];
    Shape2 = shown.shape[1];
    Shape3 = shown.shape[2];
    Shape4 = shown.shape[3];
    Shape5 = shown.shape[4];
    Label465 = shown.label[0];
    Label466 = shown.label[1];
    Label467 = shown.label[2];
    Label468 = shown.label[3];
    Label469 = shown.label[4];
    m_main->AddPage(TabSheet60, "TabSheet60", "Mess_QJ_Turb2");

    connect(SpeedButton35, &QToolButton::clicked, this, [this] { SpeedButton35Click(); });
    // The nullptr leaves the second callback empty; only showing the page triggers anything.
    WatchPage(m_main, TabSheet60, [this] { TabSheet60Show(); }, nullptr);
}

void TTurbidity2Pages::buildProductionPage()
{
    TabSheet62 = new QWidget;
    PlusProductionRows rows(TabSheet62);
    SpeedButton36 = rows.readButton("SpeedButton36");
    rows.serial({"Edit271", &Edit271}, {"Button339", &Button339}, {"Button335", &Button335});
    rows.date({"Edit272", &Edit272}, {"Button338", &Button338});
    // The fields take three characters. The handlers then enforce 0..150 for the LED current and
    // 0..160 for the maximum.
    rows.integer("LED current [mA]", "LED-Strom [mA]", {"Edit270", &Edit270}, 3, {"Button336", &Button336});
    rows.integer("LED Max. current [mA]", "LED Max. Strom [mA]", {"Edit273", &Edit273}, 3, {"Button337", &Button337});
    rows.configuration("Konfiguration", "Konfiguration", {"ComboBox21", &ComboBox21}, PlusType::Turbidity,
                       {"Button332", &Button332});
    rows.number("Temp. corr. factor", "Temp. Korr. Faktor", {"Edit266", &Edit266}, {"Button333", &Button333});
    rows.offset({"Edit265", &Edit265},
                {{"RadioButton67", &RadioButton67}, {"RadioButton68", &RadioButton68},
                 {"RadioButton69", &RadioButton69}, {"RadioButton70", &RadioButton70}},
                {{"Button329", &Button329}, {"Button330", &Button330}, {"Button331", &Button331}});
    rows.displays({{"Edit269", &Edit269}, {"Edit267", &Edit267}, {"Edit268", &Edit268}});
    Button334 = rows.database("Button334");
    m_main->AddPage(TabSheet62, "TabSheet62", "Fert_QJ_Turb2");

    connect(SpeedButton36, &QPushButton::clicked, this, [this] { SpeedButton36Click(); });
    connect(Button339, &QPushButton::clicked, this, [this] { Button339Click(); });
    connect(Button338, &QPushButton::clicked, this, [this] { Button338Click(); });
    connect(Button336, &QPushButton::clicked, this, [this] { Button336Click(); });
    connect(Button337, &QPushButton::clicked, this, [this] { Button337Click(); });
    connect(Button332, &QPushButton::clicked, this, [this] { Button332Click(); });
    connect(Button333, &QPushButton::clicked, this, [this] { Button333Click(); });
    connect(Button329, &QPushButton::clicked, this, [this] { Button329Click(); });
    connect(Button330, &QPushButton::clicked, this, [this] { Button330Click(); });
    connect(Button331, &QPushButton::clicked, this, [this] { Button331Click(); });
    WatchPage(m_main, TabSheet62, [this] { TabSheet62Show(); }, nullptr);
}

// Collects what the shared configuration read needs: the options page as its step counter, the
// record it fills and the controls it sets. ownStep passes a step number and the raw bytes to
// decodeOwnStep; clearMarks clears this type's change marks.
PlusConfigPage TTurbidity2Pages::configPage()
{
    PlusConfigPage p;
    p.type = PlusType::Turbidity;
    p.requestCode = RequestTurbidity2Config;
    p.counter = TabSheet59;
    p.record = &Turbidity2Record;
    p.configuration = ComboBox21;
    p.on = RadioButton66;
    p.off = RadioButton65;
    p.fnuFactor = Edit243;
    p.average = Edit250;
    p.operatingPoint = Edit244;
    p.wiper = m_wiper;
    p.ownStep = [this](int step, const uint8_t *rx) { decodeOwnStep(step, rx); };
    p.clearMarks = [this] { ClearTurbidity2ChangeMarks(); };
    return p;
}

PlusIndicators TTurbidity2Pages::indicators() const
{
    PlusIndicators i;
    QFrame *const shapes[5] = {Shape1, Shape2, Shape3, Shape4, Shape5};
    QLabel *const labels[5] = {Label465, Label466, Label467, Label468, Label469};
    // Copies from the members, so the struct reflects the controls stored in buildMeasuringPage.
    std::copy(std::begin(shapes), std::end(shapes), i.shape);
    std::copy(std::begin(labels), std::end(labels), i.label);
    return i;
}

PlusLive TTurbidity2Pages::live() const
{
    PlusLive l;
    // The eight edits in the order buildMeasuringPage creates them, the visible turbidity and TSS
    // first, then the hidden ones.
    QLineEdit *const edits[8] = {Edit251, Edit252, Edit253, Edit263, Edit262, Edit264, Edit260, Edit261};
    std::copy(std::begin(edits), std::end(edits), l.edit);
    l.liveValues = 5;
    l.temperatureChart = true;
    return l;
}

// ---------------------------------------------------------------- write handlers

bool TTurbidity2Pages::writeCoefficient(int k)
{
    // Completed reduces the write's outcome to a bool, so the write-changes run and the
    // coefficient buttons share one result type.
    return Completed(WriteFloatSetting(m_main, coefficientSetting(this, k)));
}
bool TTurbidity2Pages::Button316Click() { return writeCoefficient(0); }
bool TTurbidity2Pages::Button315Click() { return writeCoefficient(1); }
bool TTurbidity2Pages::Button311Click() { return writeCoefficient(2); }
bool TTurbidity2Pages::Button312Click() { return writeCoefficient(3); }
bool TTurbidity2Pages::Button324Click() { return writeCoefficient(4); }
bool TTurbidity2Pages::Button326Click() { return writeCoefficient(5); }
bool TTurbidity2Pages::Button347Click() { return Completed(WriteFloatSetting(m_main, tssA0(this))); }
bool TTurbidity2Pages::Button348Click() { return Completed(WriteFloatSetting(m_main, tssA1(this))); }
bool TTurbidity2Pages::Button314Click() { return Completed(WriteFloatSetting(m_main, operatingPoint(this))); }

bool TTurbidity2Pages::Button328Click()
{
    // The setting reads only RadioButton66's state; RadioButton65 counts only through unchecking
    // it.
    return Completed(
        WriteRegisterSetting(m_main, PlusRadioSetting(RadioButton66, 6, PlusRegister::Termination, "IDS_0")));
}

bool TTurbidity2Pages::Button313Click()
{
    return Completed(WriteRegisterSetting(
        m_main, PlusRadioSetting(RadioButton64, 0x60, PlusRegister::MeasurementType, "Write new measurement typ")));
}

bool TTurbidity2Pages::Button323Click()
{
    // The cap is the list's last index, so every LED item the list holds can be written. Gain (3)
    // and configuration (2) use fixed caps instead.
    return Completed(WriteRegisterSetting(m_main, PlusComboSetting(ComboBox20, ComboBox20->count() - 1, 0x60,
                                                                   PlusRegister::LedType, "Write new LED Typ")));
}

bool TTurbidity2Pages::Button325Click()
{
    return Completed(
        WriteRegisterSetting(m_main, PlusComboSetting(ComboBox19, 3, 0x60, PlusRegister::Gain, "Write new Gain")));
}

bool TTurbidity2Pages::Button310Click() { return Completed(WriteRegisterSetting(m_main, PlusFnuFactor(Edit243))); }
bool TTurbidity2Pages::Button318Click() { return Completed(WriteRegisterSetting(m_main, PlusAverage(Edit250))); }

bool TTurbidity2Pages::Button336Click()
{
    // Production-page settings go through writeThenReread rather than plain Completed.
    return writeThenReread(PlusIntegerSetting(Edit270, 0, 150, 0x60, PlusRegister::LedCurrent, "Write LED current"));
}

bool TTurbidity2Pages::Button337Click()
{
    return writeThenReread(
        PlusIntegerSetting(Edit273, 0, 160, 0x60, PlusRegister::MaxLedCurrent, "Write max. LED current"));
}

bool TTurbidity2Pages::Button332Click()
{
    return writeThenReread(
        PlusComboSetting(ComboBox21, 2, 0x60, PlusRegister::ConfigurationType, "Write sensor configuration typ"));
}

bool TTurbidity2Pages::Button333Click() { return writeThenReread(temperatureCorrection(this)); }

bool TTurbidity2Pages::Button331Click() { return writeThenReread(PlusOffset(Edit265)); }

// TemporaryOffsetClick gets the direction, -1 or +1, together with the controls resolved in the
// constructor.
bool TTurbidity2Pages::Button329Click() { return TemporaryOffsetClick(m_main, m_temporaryOffset, Button329, -1); }
bool TTurbidity2Pages::Button330Click() { return TemporaryOffsetClick(m_main, m_temporaryOffset, Button330, 1); }

void TTurbidity2Pages::Button327Click() { WriteChangesButton(m_main, WriteChangesStart::All); }
void TTurbidity2Pages::SpeedButton35Click() { ::ReadToggle(m_main, SpeedButton35); }

void TTurbidity2Pages::SpeedButton36Click()
{
    // The production read button drives the same read as the measuring page's SpeedButton35Click,
    // wrapped by PlusProductionReadButton.
    PlusProductionReadButton(m_main, SpeedButton36, [this] { SpeedButton35Click(); });
}

void TTurbidity2Pages::TabSheet60Show() { measuringPageShown(); }

// Both read buttons are passed, so the production page can take account of a read started from the
// measuring page.
void TTurbidity2Pages::TabSheet62Show() { PlusProductionPageShown(m_main, SpeedButton35, SpeedButton36); }

void TTurbidity2Pages::ClearTurbidity2ChangeMarks()
{
    // The wiper page's marks stay: a wiper choice made before a re-read is still to be written.
    ::ClearChangeMarks({RadioButton66, RadioButton65, RadioButton63, RadioButton64, Panel81, Panel83, Edit244, Edit243,
                        Edit250, Edit277, Edit278, Edit242, Edit247, Edit245, Edit246, Edit249, Edit248});
}

// The serial number is written from Edit271, the field Rows() names as the record's serial field.
// The date write is given no field.
void TTurbidity2Pages::Button339Click() { WriteSerialNumber(m_main, Edit271); }
void TTurbidity2Pages::Button338Click() { WriteProductionDate(m_main); }

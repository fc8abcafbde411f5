/*
 * Builds the Quenor+ oil device's options, measuring, calibration and production pages on top of
 * TPlusPages. Shared row builders create each control and store it through the member pointer
 * given with its name. Rows() describes the device type to the shell. configPage, indicators and
 * live gather this class's controls into the structures the shared Plus code takes for decoding
 * configuration and live frames. Write handlers build each setting from Plus* helpers or the local
 * ones below at click time and pass it to the shared write functions. The write-changes run calls
 * the handlers by the names in writeSteps, through the table in Handlers().
 */
#include "devices/turbidity_oil/Main_qj_oil2.h"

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
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

using namespace pagewidgets;

namespace {

using namespace steps;

// The coefficient edits in A0..A5 order. coefficient(k) and the write-button array in
// buildOptionsPage use the same order, so index k means the same coefficient everywhere.
const QStringList kCoefficientEdits = {"Edit219", "Edit218", "Edit223", "Edit222", "Edit220", "Edit221"};
// The operating point is written with function code 16, while the temperature correction below
// uses 0x60. Both give literal status texts rather than string ids.
FloatSetting operatingPoint(const TQjOil2Pages *p)
{
    return {p->Edit226, 16, PlusRegister::OperatingPoint, "Write new coefficient Temperature correction", {}};
}
FloatSetting temperatureCorrection(const TQjOil2Pages *p)
{
    return {p->Edit237, 0x60, PlusRegister::TemperatureCorrection, "Write new Temperature correction coefficient", {}};
}

// Unlike the QjOil page, reading stays on during an offset change, with SpeedButton34 as the read
// button. The step radios are listed here from RadioButton62 down to RadioButton57.
const TemporaryOffset kTemporaryOffset{"Edit238",
                                       {"RadioButton62", "RadioButton61", "RadioButton58", "RadioButton57"},
                                       ReadPause::WhileReading,
                                       "SpeedButton34",
                                       "Write temporary offset value"};

// led runs 1 to 3 and selects entry led-1. LED 1 uses the named registers; LEDs 2 and 3 use
// 212/213 for current and 215/216 for maximum. For example, ledCurrent(Edit256, 2, false) gives
// register 212, range 0..99, and status "Write new LED 2 current".
RegisterSetting ledCurrent(QLineEdit *edit, int led, bool maximum)
{
    static const uint16_t currents[3] = {PlusRegister::LedCurrent, 212, 213};
    static const uint16_t maxima[3] = {PlusRegister::MaxLedCurrent, 215, 216};
    RegisterSetting s = PlusIntegerSetting(edit, 0, 99, 0x60, (maximum ? maxima : currents)[led - 1], "");
    // The status is set after PlusIntegerSetting, replacing the empty text passed to it.
    s.status = QString(maximum ? "Write new max. LED %1 current" : "Write new LED %1 current").arg(led);
    return s;
}

// Steps 1 to 11: termination, then the six coefficients (edit k paired with button k), then gain,
// operating point, ppm factor and average last. LED type and measurement type have no step, so
// write changes never runs Button293Click or Button294Click.
std::vector<Step> writeSteps()
{
    std::vector<Step> s;
    s.push_back(Marked(1, {"RadioButton55", "RadioButton56"}, "Button286Click"));
    const char *buttons[6] = {"Button296Click", "Button297Click", "Button289Click",
                              "Button290Click", "Button298Click", "Button287Click"};
    for (int k = 0; k < 6; ++k)
        s.push_back(Marked(2 + k, {kCoefficientEdits[k]}, buttons[k]));
    s.push_back(Marked(8, {"Panel73"}, "Button295Click"));
    s.push_back(Marked(9, {"Edit226"}, "Button291Click"));
    s.push_back(Marked(10, {"Edit227"}, "Button292Click"));
    s.push_back(Last(Marked(11, {"Edit254"}, "Button317Click")));
    return s;
}

} // namespace

// The base class gets the oil type, this device's record and its live request code. The
// calibration page is only an empty widget, added between measuring and production.
// ResolveControls runs after every page exists.
TQjOil2Pages::TQjOil2Pages(TMainForm *main, TWiperPage *wiper)
    : TPlusPages(main, wiper, PlusType::Oil, &QjOil2Record, RequestQjOil2Live)
{
    setObjectName("QjOil2Pages");
    buildOptionsPage();
    buildMeasuringPage();
    TabSheet57 = new QWidget;
    m_main->AddPage(TabSheet57, "TabSheet57", "Cal_QJ_Oil2");
    buildProductionPage();
    m_temporaryOffset = ResolveControls(m_main, kTemporaryOffset);
}

// Compared with QjOil, this row adds a Wiper tree entry, disables the second data button, names no
// page that stops reading and no module menu item, and sets settingsNotImplemented.
std::vector<DeviceTypeRow> TQjOil2Pages::Rows() const
{
    DeviceTypeRow r;
    r.code = DeviceQjOil2;
    r.name = "Quenor+ Oil in water";
    r.requestCodes = {RequestQjOil2Config, RequestQjOil2Live};
    r.optionsPage = "TabSheet55";
    r.treeChildren = {{"IDS_26", "TabSheet2"}, {"IDS_27", "TabSheet55"}, {"IDS_28", "TabSheet57"},
                      {"IDS_30", "TabSheet56"}, {"Wiper", "TabSheet63"}};
    r.productionPage = "TabSheet58";
    r.dataButtons[0] = {"IDS_36", true};
    r.dataButtons[1] = {"IDS_37", false};
    r.dataButtons[2] = {"", false};
    r.monitorTitles[0] = "IDS_68";
    r.monitorTitles[1] = "IDS_75";
    r.live = {RequestQjOil2Live, PlusRegister::LiveBlock, PlusRegister::LiveCount};
    r.pagesOpeningFitting = {"TabSheet57"};
    r.writeSteps = writeSteps();
    r.writeEnd = DeviceTypeRow::WriteEnd::Sensor;
    r.settingsPrefix = "Quenor_Oil_";
    r.settingsNotImplemented = true;
    // A name for each value of a row: fluorescence and the LED 1 raw value.
    r.logHeader = {"DateTime;Fluorescence ppm;LED1 Raw;"};
    r.fittingSetup.valueCaption = "IDS_80";
    r.fittingSetup.average = true;
    r.fittingSetup.levelPanel = true;
    r.coefficientWrite.question = "IDS_88";
    r.coefficientWrite.edits = kCoefficientEdits;
    r.coefficientWrite.readBack = true;
    r.record.serialField = "Edit233";
    r.record.nextFreeButtons = {"Button309"};
    r.record.toDatabaseButtons = {"Button308"};
    // Here the record keeps only the data-sheet flag; firstGeneration stays unset.
    r.record.dataSheetFirst = true;
    r.protocolSheet = DeviceTypeRow::ProtocolSheet::QuenorPlusOil;
    return {r};
}

// Maps the 11 handler names used in writeSteps() to members; a name missing here leaves its step
// with nothing to call.
std::vector<std::pair<QString, PageWriteHandler>> TQjOil2Pages::Handlers()
{
    const std::pair<const char *, bool (TQjOil2Pages::*)()> handlers[] = {
        {"Button286Click", &TQjOil2Pages::Button286Click}, {"Button287Click", &TQjOil2Pages::Button287Click},
        {"Button289Click", &TQjOil2Pages::Button289Click}, {"Button290Click", &TQjOil2Pages::Button290Click},
        {"Button291Click", &TQjOil2Pages::Button291Click}, {"Button292Click", &TQjOil2Pages::Button292Click},
        {"Button295Click", &TQjOil2Pages::Button295Click}, {"Button296Click", &TQjOil2Pages::Button296Click},
        {"Button297Click", &TQjOil2Pages::Button297Click}, {"Button298Click", &TQjOil2Pages::Button298Click},
        {"Button317Click", &TQjOil2Pages::Button317Click},
    };
    return BindHandlers(this, handlers);
}

// ---------------------------------------------------------------- pages

void TQjOil2Pages::buildOptionsPage()
{
    // LED type, measurement type and gain rows are built hidden, yet their write buttons are still
    // connected below.
    TabSheet55 = new QWidget;
    PlusOptionRows rows(TabSheet55);
    rows.termination({"RadioButton55", &RadioButton55}, {"RadioButton56", &RadioButton56}, {"Button286", &Button286});
    rows.hiddenCombo("Select LED", "LED wählen", {"Panel77", &Panel77}, {"ComboBox18", &ComboBox18},
                     PlusLedTypeItems(PlusType::Oil), {"Button293", &Button293});
    rows.hiddenMeasurementType({"Panel76", &Panel76}, {"RadioButton59", &RadioButton59},
                               {"RadioButton60", &RadioButton60}, {"Button294", &Button294});
    rows.hiddenCombo("Gain", "Verstärkung", {"Panel73", &Panel73}, {"ComboBox17", &ComboBox17}, PlusGainItems(),
                     {"Button295", &Button295});
    rows.coefficients("Coefficients", "Koeffizienten",
                      {{"Edit219", &Edit219}, {"Edit218", &Edit218}, {"Edit223", &Edit223}, {"Edit222", &Edit222},
                       {"Edit220", &Edit220}, {"Edit221", &Edit221}},
                      {{"Button296", &Button296}, {"Button297", &Button297}, {"Button289", &Button289},
                       {"Button290", &Button290}, {"Button298", &Button298}, {"Button287", &Button287}},
                      false);
    rows.field("Operating Point corr.", "Arbeitspunktkorr.", {"Edit226", &Edit226}, {"Button291", &Button291});
    // The ppm factor edit accepts a sign; the average edit takes digits only, at most 2.
    SignedNumber(rows.field("ppm fakcor", "ppm Faktor", {"Edit227", &Edit227}, {"Button292", &Button292}));
    DigitsOnly(rows.field("Average [s]", "Mittelung [s]", {"Edit254", &Edit254}, {"Button317", &Button317}))
        ->setMaxLength(2);
    // "Write changes" comes from the shared builder rather than a local button.
    Button288 = rows.writeChanges("Button288");
    m_main->AddPage(TabSheet55, "TabSheet55", "Opt_QJ_Oil2");

    connect(Button286, &QPushButton::clicked, this, [this] { Button286Click(); });
    connect(Button293, &QPushButton::clicked, this, [this] { Button293Click(); });
    connect(Button294, &QPushButton::clicked, this, [this] { Button294Click(); });
    connect(Button295, &QPushButton::clicked, this, [this] { Button295Click(); });
    connect(Button291, &QPushButton::clicked, this, [this] { Button291Click(); });
    connect(Button292, &QPushButton::clicked, this, [this] { Button292Click(); });
    connect(Button317, &QPushButton::clicked, this, [this] { Button317Click(); });
    // Same order as kCoefficientEdits, so button k writes coefficient k.
    QPushButton *const writes[6] = {Button296, Button297, Button289, Button290, Button298, Button287};
    for (int k = 0; k < 6; ++k)
        connect(writes[k], &QPushButton::clicked, this, [this, k] { writeCoefficient(k); });
    connect(Button288, &QPushButton::clicked, this, [this] { Button288Click(); });
}

void TQjOil2Pages::buildMeasuringPage()
{
    TabSheet56 = new QWidget;
    PlusMeasuringRows rows(TabSheet56);
    SpeedButton33 = rows.readButton("SpeedButton33");
    Edit224 = rows.value("Fluorescence", "Fluoreszenz", "Edit224", "ppm");
    // These values are built hidden; live() feeds only some of them.
    Edit225 = rows.hiddenValue("LED1 Raw", "Edit225");
    Edit228 = rows.hiddenValue("LED2 Raw", "Edit228");
    Edit229 = rows.hiddenValue("Temperature", "Edit229");
    Edit230 = rows.hiddenValue("LED3 Raw", "Edit230");
    Edit231 = rows.hiddenValue("Raw 1", "Edit231");
    Edit232 = rows.hiddenValue("Raw 2", "Edit232");
    Edit255 = rows.hiddenValue("Raw 3", "Edit255");
    // The builder returns the five indicator shapes and labels, which are kept in members so
    // indicators() can hand them back.
    const PlusIndicators shown = rows.indicators({"Shape6", "Shape7", "Shape8", "Shape9", "Shape10"},
                                                 {"Label471", "Label472", "Label473", "Label474", "Label475"});
    Shape6 = shown.shape[0];
    Shape7 = shown.shape[1];
    Shape8 = shown.shape[2];
    Shape9 = shown.shape[3];
    Shape10 = shown.shape[4];
    Label471 = shown.label[0];
    Label472 = shown.label[1];
    Label473 = shown.label[2];
    Label474 = shown.label[3];
    Label475 = shown.label[4];
    m_main->AddPage(TabSheet56, "TabSheet56", "Mess_QJ_Oil2");

    connect(SpeedButton33, &QToolButton::clicked, this, [this] { SpeedButton33Click(); });
    // Only a show handler is given for the measuring page.
    WatchPage(m_main, TabSheet56, [this] { TabSheet56Show(); }, nullptr);
}

void TQjOil2Pages::buildProductionPage()
{
    TabSheet58 = new QWidget;
    PlusProductionRows rows(TabSheet58);
    SpeedButton34 = rows.readButton("SpeedButton34");
    rows.serial({"Edit233", &Edit233}, {"Button299", &Button299}, {"Button309", &Button309});
    rows.date({"Edit234", &Edit234}, {"Button300", &Button300});
    // The three LED current rows take 2 digits each.
    const std::pair<Named<QLineEdit>, Named<QPushButton>> leds[3] = {
        {{"Edit235", &Edit235}, {"Button301", &Button301}},
        {{"Edit256", &Edit256}, {"Button319", &Button319}},
        {{"Edit257", &Edit257}, {"Button320", &Button320}},
    };
    for (int i = 0; i < 3; ++i)
        rows.integer(QString("LED current [mA] (%1)").arg(i + 1), QString("LED-Strom [mA] (%1)").arg(i + 1),
                     leds[i].first, 2, leds[i].second);
    const std::pair<Named<QLineEdit>, Named<QPushButton>> maxima[3] = {
        {{"Edit236", &Edit236}, {"Button302", &Button302}},
        {{"Edit258", &Edit258}, {"Button321", &Button321}},
        {{"Edit259", &Edit259}, {"Button322", &Button322}},
    };
    // LED 1's maximum current takes 3 digits, LEDs 2 and 3 take 2.
    for (int i = 0; i < 3; ++i)
        rows.integer(QString("LED Max. current [mA] (%1)").arg(i + 1),
                     QString("LED Max. Strom [mA] (%1)").arg(i + 1), maxima[i].first, i == 0 ? 3 : 2,
                     maxima[i].second);
    rows.configuration("Configuration", "Konfiguration", {"ComboBox22", &ComboBox22}, PlusType::Oil,
                       {"Button303", &Button303});
    rows.number("Temp. corr. factor", "Temp. Korr. Faktor", {"Edit237", &Edit237}, {"Button304", &Button304});
    // The offset row takes the four step radios and three buttons: Button305 steps down, Button306
    // up, and Button307 writes.
    rows.offset({"Edit238", &Edit238},
                {{"RadioButton57", &RadioButton57}, {"RadioButton58", &RadioButton58},
                 {"RadioButton61", &RadioButton61}, {"RadioButton62", &RadioButton62}},
                {{"Button305", &Button305}, {"Button306", &Button306}, {"Button307", &Button307}});
    rows.displays({{"Edit239", &Edit239}, {"Edit240", &Edit240}, {"Edit241", &Edit241}});
    Button308 = rows.database("Button308");
    m_main->AddPage(TabSheet58, "TabSheet58", "Fert_QJ_Oil2");

    connect(SpeedButton34, &QPushButton::clicked, this, [this] { SpeedButton34Click(); });
    connect(Button299, &QPushButton::clicked, this, [this] { Button299Click(); });
    connect(Button300, &QPushButton::clicked, this, [this] { Button300Click(); });
    connect(Button301, &QPushButton::clicked, this, [this] { Button301Click(); });
    connect(Button319, &QPushButton::clicked, this, [this] { Button319Click(); });
    connect(Button320, &QPushButton::clicked, this, [this] { Button320Click(); });
    connect(Button302, &QPushButton::clicked, this, [this] { Button302Click(); });
    connect(Button321, &QPushButton::clicked, this, [this] { Button321Click(); });
    connect(Button322, &QPushButton::clicked, this, [this] { Button322Click(); });
    connect(Button303, &QPushButton::clicked, this, [this] { Button303Click(); });
    connect(Button304, &QPushButton::clicked, this, [this] { Button304Click(); });
    connect(Button305, &QPushButton::clicked, this, [this] { Button305Click(); });
    connect(Button306, &QPushButton::clicked, this, [this] { Button306Click(); });
    connect(Button307, &QPushButton::clicked, this, [this] { Button307Click(); });
    WatchPage(m_main, TabSheet58, [this] { TabSheet58Show(); }, nullptr);
}

// k must be 0..5; there is no check.
QLineEdit *TQjOil2Pages::coefficient(int k) const
{
    QLineEdit *const edits[6] = {Edit219, Edit218, Edit223, Edit222, Edit220, Edit221};
    return edits[k];
}

// Built fresh on each call from the current controls. ownStep decodes the steps specific to this
// page through decodeOwnStep, and clearMarks clears this page's marks, both as callbacks into this
// object.
PlusConfigPage TQjOil2Pages::configPage()
{
    PlusConfigPage p;
    p.type = PlusType::Oil;
    p.requestCode = RequestQjOil2Config;
    p.counter = TabSheet55;
    p.record = &QjOil2Record;
    p.configuration = ComboBox22;
    p.on = RadioButton55;
    p.off = RadioButton56;
    p.fnuFactor = Edit227;
    p.average = Edit254;
    p.operatingPoint = Edit226;
    p.wiper = m_wiper;
    p.ownStep = [this](int step, const uint8_t *rx) { decodeOwnStep(step, rx); };
    p.clearMarks = [this] { ClearQjOil2ChangeMarks(); };
    return p;
}

// Rebuilds the indicator set from the stored members in the order the builder returned them.
PlusIndicators TQjOil2Pages::indicators() const
{
    PlusIndicators i;
    QFrame *const shapes[5] = {Shape6, Shape7, Shape8, Shape9, Shape10};
    QLabel *const labels[5] = {Label471, Label472, Label473, Label474, Label475};
    std::copy(std::begin(shapes), std::end(shapes), i.shape);
    std::copy(std::begin(labels), std::end(labels), i.label);
    return i;
}

// Slots 2 to 4 are null, so Edit228, Edit229 and Edit230 receive nothing from this table.
// liveValues 2 matches the two values in the log header.
PlusLive TQjOil2Pages::live() const
{
    PlusLive l;
    QLineEdit *const edits[8] = {Edit224, Edit225, nullptr, nullptr, nullptr, Edit231, Edit232, Edit255};
    std::copy(std::begin(edits), std::end(edits), l.edit);
    l.liveValues = 2;
    l.capture = true;
    return l;
}

// ---------------------------------------------------------------- write handlers

bool TQjOil2Pages::writeCoefficient(int k)
{
    // Same write as the QjOil page, with this device's coefficient base register.
    return Completed(WriteFloatSetting(m_main, CoefficientSetting(coefficient(k), k, 16, PlusRegister::Coefficients)));
}
bool TQjOil2Pages::Button296Click() { return writeCoefficient(0); }
bool TQjOil2Pages::Button297Click() { return writeCoefficient(1); }
bool TQjOil2Pages::Button289Click() { return writeCoefficient(2); }
bool TQjOil2Pages::Button290Click() { return writeCoefficient(3); }
bool TQjOil2Pages::Button298Click() { return writeCoefficient(4); }
bool TQjOil2Pages::Button287Click() { return writeCoefficient(5); }

bool TQjOil2Pages::Button286Click()
{
    // Termination uses function code 6, with RadioButton55 as the source.
    return Completed(
        WriteRegisterSetting(m_main, PlusRadioSetting(RadioButton55, 6, PlusRegister::Termination, "IDS_0")));
}

bool TQjOil2Pages::Button293Click()
{
    // The highest allowed index is the LED type combo's last item, so the range follows its item
    // list.
    return Completed(WriteRegisterSetting(m_main, PlusComboSetting(ComboBox18, ComboBox18->count() - 1, 0x60,
                                                                   PlusRegister::LedType, "Write new LED Typ")));
}

bool TQjOil2Pages::Button294Click()
{
    // The measurement type is taken from RadioButton60.
    return Completed(WriteRegisterSetting(
        m_main, PlusRadioSetting(RadioButton60, 0x60, PlusRegister::MeasurementType, "Write new measurement typ")));
}

bool TQjOil2Pages::Button295Click()
{
    // Gain index may go up to 3 and is written with function code 6.
    return Completed(
        WriteRegisterSetting(m_main, PlusComboSetting(ComboBox17, 3, 6, PlusRegister::Gain, "Write new Gain")));
}

bool TQjOil2Pages::Button291Click() { return Completed(WriteFloatSetting(m_main, operatingPoint(this))); }
// The ppm factor and the average go through the shared Plus setting builders.
bool TQjOil2Pages::Button292Click() { return Completed(WriteRegisterSetting(m_main, PlusFnuFactor(Edit227))); }
bool TQjOil2Pages::Button317Click() { return Completed(WriteRegisterSetting(m_main, PlusAverage(Edit254))); }

// Each of the six LED buttons passes its edit, LED number and current-or-maximum flag to
// ledCurrent above.
bool TQjOil2Pages::Button301Click() { return Completed(WriteRegisterSetting(m_main, ledCurrent(Edit235, 1, false))); }
bool TQjOil2Pages::Button319Click() { return Completed(WriteRegisterSetting(m_main, ledCurrent(Edit256, 2, false))); }
bool TQjOil2Pages::Button320Click() { return Completed(WriteRegisterSetting(m_main, ledCurrent(Edit257, 3, false))); }
bool TQjOil2Pages::Button302Click() { return Completed(WriteRegisterSetting(m_main, ledCurrent(Edit236, 1, true))); }
bool TQjOil2Pages::Button321Click() { return Completed(WriteRegisterSetting(m_main, ledCurrent(Edit258, 2, true))); }
bool TQjOil2Pages::Button322Click() { return Completed(WriteRegisterSetting(m_main, ledCurrent(Edit259, 3, true))); }

bool TQjOil2Pages::Button303Click()
{
    // The configuration index may be 0 or 1. The write is followed by a configuration read through
    // the base class's writeThenReread.
    return writeThenReread(
        PlusComboSetting(ComboBox22, 1, 0x60, PlusRegister::ConfigurationType, "Write sensor configuration typ"));
}

bool TQjOil2Pages::Button304Click() { return Completed(WriteFloatSetting(m_main, temperatureCorrection(this))); }

// Button305 steps the offset down and Button306 up by the selected step size.
bool TQjOil2Pages::Button305Click() { return TemporaryOffsetClick(m_main, m_temporaryOffset, Button305, -1); }
bool TQjOil2Pages::Button306Click() { return TemporaryOffsetClick(m_main, m_temporaryOffset, Button306, 1); }

// The offset write is also followed by a configuration read.
bool TQjOil2Pages::Button307Click() { return writeThenReread(PlusOffset(Edit238)); }

// Starts the write-changes run at its first step.
void TQjOil2Pages::Button288Click() { WriteChangesButton(m_main, WriteChangesStart::All); }
// The global ReadToggle is named with :: because the member ReadToggle would otherwise be found
// first.
void TQjOil2Pages::SpeedButton33Click() { ::ReadToggle(m_main, SpeedButton33); }

void TQjOil2Pages::SpeedButton34Click()
{
    // The production read button drives the same toggle as the measuring page's button.
    PlusProductionReadButton(m_main, SpeedButton34, [this] { SpeedButton33Click(); });
}

void TQjOil2Pages::TabSheet56Show() { measuringPageShown(); }

// Showing the production page passes both read buttons to the shared Plus handler.
void TQjOil2Pages::TabSheet58Show() { PlusProductionPageShown(m_main, SpeedButton33, SpeedButton34); }

// ---------------------------------------------------------------- change marks

void TQjOil2Pages::ClearQjOil2ChangeMarks()
{
    ::ClearChangeMarks({RadioButton55, RadioButton56, RadioButton59, RadioButton60, Panel73, Panel77, Edit226, Edit227,
                        Edit254, Edit219, Edit218, Edit223, Edit222, Edit220, Edit221, m_wiper->Panel91,
                        m_wiper->Panel92});
}

// The shared serial write is passed this page's field, Edit233, which Rows() also names as the
// record's serial field.
void TQjOil2Pages::Button299Click() { WriteSerialNumber(m_main, Edit233); }
void TQjOil2Pages::Button300Click() { WriteProductionDate(m_main); }

/*
 * Builds the conductivity sensor's options page (TabSheet3) and measuring page (TabSheet4) and
 * wires their buttons, edits and radios to handlers. The write handlers do not send anything
 * themselves. Each one describes its setting as a FloatSetting or RegisterSetting (control,
 * register, rule, status key) using the helpers in the unnamed namespace, and passes it to the
 * shared write functions. Handlers() exposes the bool-returning handlers by name. Edits and
 * termination radios mark themselves as changed until ClearLfChangeMarks clears them.
 * SaveLfSettings and LoadLfSettings turn the page state into settings-file lines and back.
 */
#include "devices/conductivity/Main_lf.h"

#include "app/Main.h"
#include "app/RunLock.h"
#include "app/PageFamilies.h"
#include "app/SettingsFileReader.h"
#include "app/PageWidgets.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "devices/conductivity/Wizard_lf.h"
#include "devices/conductivity/core/lf_values.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/wait.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

using namespace pagewidgets;

namespace {


// Members of the float and register write families on these pages.
FloatSetting temperature(const TLfPages *p) { return {p->Edit7, 16, LfRegister::ReferenceTemperature, "IDS_19", {}}; }
// These float settings differ from temperature only in the control, the register and the status
// key. The second field is 16 for the temperature group and 0x60 for the four coefficients.
FloatSetting temperatureFactor(const TLfPages *p)
{
    return {p->Edit8, 16, LfRegister::TemperatureFactor, "IDS_20", {}};
}
// A0 and A1 give their registers as plain numbers, two apart, the same spacing the coefficient
// registers use.
FloatSetting temperatureA0(const TLfPages *p) { return {p->Edit104, 16, 36, "IDS_22", {}}; }
FloatSetting temperatureA1(const TLfPages *p) { return {p->Edit105, 16, 38, "IDS_23", {}}; }
// k must be 0..3, because both arrays have four entries and are indexed without a check. The
// register steps by 2 per coefficient, so k = 2 writes Edit115 to Coefficients + 4 with status
// IDS_8.
FloatSetting coefficient(const TLfPages *p, int k)
{
    static const char *const statuses[4] = {"IDS_6", "IDS_7", "IDS_8", "IDS_9"};
    QLineEdit *const edits[4] = {p->Edit113, p->Edit114, p->Edit115, p->Edit116};
    return {edits[k], 0x60, uint16_t(LfRegister::Coefficients + 2 * k), statuses[k], {}};
}

// The source is RadioButton1 alone; RadioButton2 is not listed, so the value follows only whether
// RadioButton1 is checked.
RegisterSetting termination(const TLfPages *p)
{
    RegisterSetting s;
    s.source = p->RadioButton1;
    s.rule.kind = ValueRule::RadioOnOff;
    s.reg = LfRegister::Termination;
    s.status = "IDS_0";
    return s;
}

// The radio order fixes the register value, matching the page layout (columns are mountings, rows
// are ranges). RadioButton3 sends 0 (µS, submersible), RadioButton4 sends 1 (mS, submersible),
// RadioButton51 sends 2 (µS, flow-through) and RadioButton52 sends 3 (mS, flow-through).
RegisterSetting range(const TLfPages *p)
{
    RegisterSetting s;
    s.rule.kind = ValueRule::RadioChoice;
    s.rule.radios = {p->RadioButton3, p->RadioButton4, p->RadioButton51, p->RadioButton52};
    s.rule.radioValues = {0, 1, 2, 3};
    s.reg = LfRegister::RangeMounting;
    s.status = "IDS_17";
    return s;
}

// TDS and chloride: the factor x 100, rounded by adding 0.005 first.
RegisterSetting factor(QLineEdit *edit, uint16_t reg, double high, const char *status)
{
    // Only the control, register, upper limit and status differ between the two callers. TDS
    // passes 1.0 and chloride passes 600.0, while the lower limit is always 0.
    RegisterSetting s;
    s.source = edit;
    s.rule.kind = ValueRule::Scaled;
    s.rule.offset = 0.005f;
    s.rule.factor = 100.0f;
    s.rule.low = 0;
    s.rule.high = high;
    s.reg = reg;
    s.status = status;
    return s;
}

// The index is kept to 0..2, the first three combo entries; toConnectedSlave is set only for this
// setting in this file.
RegisterSetting baudRate(QComboBox *combo)
{
    RegisterSetting s;
    s.source = combo;
    s.rule.kind = ValueRule::ComboIndex;
    s.rule.min = 0;
    s.rule.max = 2;
    s.reg = LfRegister::BaudRate;
    s.status = "IDS_160";
    s.toConnectedSlave = true;
    return s;
}

} // namespace

// The build order is fixed: the three pages and the production fields exist before the wizard is
// created, and connectProductionFields runs last, after Wizard is set.
TLfPages::TLfPages(TMainForm *main) : QObject(main), m_main(main)
{
    setObjectName("LfPages");
    buildOptionsPage();
    buildMeasuringPage();
    buildProductionFields();
    buildCalibrationPage();
    Wizard = new TLfWizard(main, this);
    connectProductionFields();
}

// The options page holds range and mounting, RS485 termination, temperature correction, the TDS
// and chloride factors, the sensor baud rate and the test-loop start. Signals are connected only
// after AddPage.
void TLfPages::buildOptionsPage()
{
    TabSheet3 = new QWidget;
    auto *grid = new QGridLayout(TabSheet3);

    auto *rangeBox = new QGroupBox;
    rangeBox->setObjectName("LfRangeGroup");
    auto *rangeGrid = new QGridLayout(rangeBox);
    Label343 = label("Label343", "submersible", "Tauch");
    Label344 = label("Label344", "flow-through", "Durchfluss");
    RadioButton3 = radio("RadioButton3", QString::fromUtf8("40 - 3000 µS"), QString::fromUtf8("40 - 3000 µS"));
    RadioButton4 = radio("RadioButton4", "0 - 120 mS", "0 - 120 mS");
    RadioButton51 = radio("RadioButton51", QString::fromUtf8("40 - 3000 µS"), QString::fromUtf8("40 - 3000 µS"));
    RadioButton52 = radio("RadioButton52", "0 - 120 mS", "0 - 120 mS");
    // A single group spans all four radios, so exactly one range-and-mounting pair can be checked
    // across both columns.
    auto *ranges = new QButtonGroup(rangeBox);
    for (QRadioButton *r : {RadioButton3, RadioButton4, RadioButton51, RadioButton52})
        ranges->addButton(r);
    Button7 = button("Button7", "write range", "Messbereich schreiben");
    rangeGrid->addWidget(Label343, 0, 0);
    rangeGrid->addWidget(Label344, 0, 1);
    rangeGrid->addWidget(RadioButton3, 1, 0);
    rangeGrid->addWidget(RadioButton51, 1, 1);
    rangeGrid->addWidget(RadioButton4, 2, 0);
    rangeGrid->addWidget(RadioButton52, 2, 1);
    rangeGrid->addWidget(Button7, 3, 0);

    auto *terminationBox = group("LfTerminationGroup", "RS485 Termination", "RS485 Abschluss");
    auto *terminationGrid = new QGridLayout(terminationBox);
    RadioButton1 = radio("RadioButton1", "on", "ein");
    RadioButton2 = radio("RadioButton2", "off", "aus");
    // Termination gets its own group, separate from the range radios in the other box, so checking
    // one does not uncheck the other.
    auto *pair = new QButtonGroup(terminationBox);
    pair->addButton(RadioButton1);
    pair->addButton(RadioButton2);
    Button6 = button("Button6", "write", "schreiben");
    terminationGrid->addWidget(RadioButton1, 0, 0);
    terminationGrid->addWidget(RadioButton2, 1, 0);
    terminationGrid->addWidget(Button6, 0, 1);

    auto *correctionBox = group("LfCorrectionGroup", "Temperature Correction", "Temperaturkorrektur");
    auto *correctionGrid = new QGridLayout(correctionBox);
    Edit7 = edit("Edit7");
    Edit8 = edit("Edit8");
    Button8 = button("Button8", "write", "schreiben");
    Button9 = button("Button9", "write", "schreiben");
    addFieldRow(correctionGrid, 0, 0, label("LfTemperatureLabel", "Temperature", "Temperatur"), Edit7, Button8);
    addFieldRow(correctionGrid, 1, 0, label("LfFactorLabel", "Factor", "Faktor"), Edit8, Button9);

    auto *factorGrid = new QGridLayout;
    Edit9 = edit("Edit9");
    Button10 = button("Button10", "write", "schreiben");
    factorGrid->addWidget(label("LfTdsLabel", "TDS", "TDS"), 0, 0);
    factorGrid->addWidget(label("LfTdsFactorLabel", "Factor", "Faktor"), 0, 1);
    factorGrid->addWidget(Edit9, 0, 2);
    factorGrid->addWidget(Button10, 0, 3);
    Edit217 = edit("Edit217");
    Label374 = label("Label374", "Chlorid", "Chlorid");
    Label375 = label("Label375", "Factor", "Faktor");
    Button285 = button("Button285", "write", "schreiben");
    factorGrid->addWidget(Label374, 1, 0);
    factorGrid->addWidget(Label375, 1, 1);
    factorGrid->addWidget(Edit217, 1, 2);
    factorGrid->addWidget(Button285, 1, 3);

    auto *baudGrid = new QGridLayout;
    Label307 = label("Label307", "RS485 baudrate", "RS485 Baudrate");
    ComboBox15 = baudCombo("ComboBox15");
    Button249 = button("Button249", "write baudrate", "Baudrate schreiben");
    baudGrid->addWidget(Label307, 0, 0);
    baudGrid->addWidget(ComboBox15, 0, 1);
    baudGrid->addWidget(Button249, 0, 2);
    Label353 = label("Label353", "Sensor Test-Loop", "Sensor Test-Loop");
    Button267 = button("Button267", "Start Test-Loop", "Test-Loop starten");
    baudGrid->addWidget(Label353, 1, 0);
    baudGrid->addWidget(Button267, 1, 1);

    Button92 = button("Button92", "write changes", "Änderungen schreiben");

    grid->addWidget(rangeBox, 0, 0);
    grid->addWidget(terminationBox, 0, 1);
    grid->addWidget(correctionBox, 1, 0);
    grid->addLayout(factorGrid, 1, 1);
    grid->addLayout(baudGrid, 2, 0, 1, 2);
    grid->addWidget(Button92, 3, 0);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(2, 1);
    m_main->AddPage(TabSheet3, "TabSheet3", "Opt_LF");

    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
    connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
    connect(Button285, &QPushButton::clicked, this, [this] { Button285Click(); });
    connect(Button249, &QPushButton::clicked, this, [this] { Button249Click(); });
    connect(Button92, &QPushButton::clicked, this, [this] { Button92Click(); });
    connect(Edit7, &QLineEdit::textChanged, this, [this] { Edit7Change(); });
    connect(Edit8, &QLineEdit::textChanged, this, [this] { Edit8Change(); });
    connect(Edit9, &QLineEdit::textChanged, this, [this] { Edit9Change(); });
    connect(Edit217, &QLineEdit::textChanged, this, [this] { Edit217Change(); });
    // toggled fires for both the button being checked and the one being unchecked. Acting only on
    // the checked one marks the change once per switch.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton2Click(); });
    // This combo's change handler is the PC baud-rate handler: choosing
    // an entry reopens the port at the unchanged PC rate.
    connect(ComboBox15, &QComboBox::activated, m_main, [this] { m_main->ComboBox14Change(); });
    // The firmware-dependent visibility is refreshed each time the options page becomes the
    // current tab, not only once at build time.
    connect(m_main->PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (m_main->PageControl1->currentWidget() == TabSheet3)
            TabSheet3Show();
    });
}

// The three quantity combos start with no entry (index -1) and show a placeholder. Button11Click
// refuses to send until all three have a choice.
void TLfPages::buildMeasuringPage()
{
    TabSheet4 = new QWidget;
    auto *grid = new QGridLayout(TabSheet4);
    // Pointers to the member pointers let one loop create and store the three combo, unit and
    // value triples.
    QComboBox **combos[3] = {&ComboBox2, &ComboBox3, &ComboBox4};
    QLabel **units[3] = {&Label21, &Label22, &Label23};
    QLineEdit **values[3] = {&Edit11, &Edit12, &Edit13};
    const char *comboNames[3] = {"ComboBox2", "ComboBox3", "ComboBox4"};
    const char *unitNames[3] = {"Label21", "Label22", "Label23"};
    const char *valueNames[3] = {"Edit11", "Edit12", "Edit13"};
    for (int k = 0; k < 3; ++k) {
        auto *c = named(new QComboBox, comboNames[k]);
        c->addItems(LfQuantityItems());
        c->setCurrentIndex(-1);
        c->setPlaceholderText(QString("Sensor %1").arg(k + 1));
        *combos[k] = c;
        *units[k] = named(new QLabel, unitNames[k]);
        *values[k] = edit(valueNames[k]);
        (*values[k])->setReadOnly(true);
        grid->addWidget(c, k, 0);
        grid->addWidget(*values[k], k, 1);
        grid->addWidget(*units[k], k, 2);
    }
    Button11 = button("Button11", "write", "schreiben");
    SpeedButton1 = named(new QToolButton, "SpeedButton1");
    SpeedButton1->setText("read");
    TMainForm::SetReadButtonState(SpeedButton1, false);
    Button178 = button("Button178", "write changes", "Änderungen schreiben");
    Label219 = named(new QLabel, "Label219");
    Button250 = button("Button250", "start reading refernce values", "Referenzwerte einlesen");
    NotesMemo = named(new QPlainTextEdit, "LfNotesMemo");
    NotesMemo->setReadOnly(true);
    NotesMemo->setPlainText("Notes:\n1. Sensor 3 must be <Conductivity uncomp.>\n2. Please clean the sensor prior measureing");
    grid->addWidget(Button11, 3, 0);
    grid->addWidget(SpeedButton1, 3, 1);
    grid->addWidget(Button178, 4, 0);
    grid->addWidget(Label219, 4, 1);
    grid->addWidget(Button250, 5, 0);
    grid->addWidget(NotesMemo, 6, 0, 1, 3);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(3, 1);
    m_main->AddPage(TabSheet4, "TabSheet4", "Mess_LF");

    connect(Button11, &QPushButton::clicked, this, [this] { Button11Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(Button178, &QPushButton::clicked, this, [this] { Button178Click(); });
}

// Maps handler names to member functions via BindHandlers. Only bool-returning write handlers are
// listed; the void ones, such as Button7Click and the baud-rate handlers, are not.
std::vector<std::pair<QString, PageWriteHandler>> TLfPages::Handlers()
{
    const std::pair<const char *, bool (TLfPages::*)()> handlers[] = {
        {"Button6Click", &TLfPages::Button6Click},     {"Button8Click", &TLfPages::Button8Click},
        {"Button9Click", &TLfPages::Button9Click},     {"Button10Click", &TLfPages::Button10Click},
        {"Button285Click", &TLfPages::Button285Click}, {"Button11Click", &TLfPages::Button11Click},
        {"Button122Click", &TLfPages::Button122Click}, {"Button123Click", &TLfPages::Button123Click},
        {"Button138Click", &TLfPages::Button138Click}, {"Button139Click", &TLfPages::Button139Click},
        {"Button141Click", &TLfPages::Button141Click}, {"Button142Click", &TLfPages::Button142Click},
    };
    return BindHandlers(this, handlers);
}

// ---------------------------------------------------------------- write handlers

bool TLfPages::Button6Click() { return Completed(WriteRegisterSetting(m_main, termination(this))); }
bool TLfPages::Button8Click() { return Completed(WriteFloatSetting(m_main, temperature(this))); }
bool TLfPages::Button9Click() { return Completed(WriteFloatSetting(m_main, temperatureFactor(this))); }
bool TLfPages::Button122Click() { return Completed(WriteFloatSetting(m_main, temperatureA0(this))); }
bool TLfPages::Button123Click() { return Completed(WriteFloatSetting(m_main, temperatureA1(this))); }
// The four coefficient buttons map to coefficient indices 0..3 in button order: 138, 139, 141,
// 142.
bool TLfPages::Button138Click() { return Completed(WriteFloatSetting(m_main, coefficient(this, 0))); }
bool TLfPages::Button139Click() { return Completed(WriteFloatSetting(m_main, coefficient(this, 1))); }
bool TLfPages::Button141Click() { return Completed(WriteFloatSetting(m_main, coefficient(this, 2))); }
bool TLfPages::Button142Click() { return Completed(WriteFloatSetting(m_main, coefficient(this, 3))); }

bool TLfPages::Button10Click()
{
    return Completed(WriteRegisterSetting(m_main, factor(Edit9, LfRegister::TdsFactor, 1.0, "IDS_18")));
}

// Unlike the other handlers, this status is passed as plain text rather than an IDS key.
bool TLfPages::Button285Click()
{
    return Completed(
        WriteRegisterSetting(m_main, factor(Edit217, LfRegister::ChlorideFactor, 600.0, "Write new Chlorid factor")));
}

// Returns true on every path, including a refused or failed assignment. The three combo indices
// are sent as register values; for example, choices 0, 3 and 1 become {0, 3, 1}.
bool TLfPages::Button11Click()
{
    const QComboBox *combos[3] = {ComboBox2, ComboBox3, ComboBox4};
    // An assignment without a chosen quantity would be sent as 255.
    for (const QComboBox *c : combos)
        if (c->currentIndex() < 0)
            return true;
    uint16_t values[3];
    for (int k = 0; k < 3; ++k)
        values[k] = uint16_t(combos[k]->currentIndex());
    // The main page's captions follow only an assignment that went out.
    if (!writeSensorAssignment(values))
        return true;
    // The main page's three sensor buttons take the chosen quantity names as captions.
    QPushButton *buttons[3] = {m_main->Button12, m_main->Button13, m_main->Button14};
    for (int k = 0; k < 3; ++k)
        buttons[k]->setText(combos[k]->currentText());
    return true;
}

// Order: refuse under a run, ask for confirmation, then write the range. The follow-up
// write-changes sequence and the fitting reset happen only when the range write was actually sent.
void TLfPages::Button7Click()
{
    if (m_main->RefusedByRun() || !Dialogs::question(T("IDS_16"), QString(), m_main))
        return;
    if (WriteRegisterSetting(m_main, range(this)) != WriteOutcome::Sent)
        return;
    StartWriteChanges(m_main, LfWriteStart::SensorAssignment);

    // The fitting points belong to the old range.
    m_main->ResetFittingPage();
}

// Shared by both baud combos. The PC side switches only after a sent write plus a fixed 1001 ms
// wait.
void TLfPages::writeBaudRate(QComboBox *source)
{
    // The program's speed follows only a write of the new speed that went out.
    if (WriteRegisterSetting(m_main, baudRate(source)) != WriteOutcome::Sent)
        return;
    ShowStatusKey(m_main->statusBar(), "IDS_160");
    // The sensor answers at the old rate; its answer is not awaited.
    BusyWait(1001);
    ApplyBaudIndex(source->currentIndex());
    ShowStatusKey(m_main->statusBar(), "IDS_162");
}

// Keeps the two sensor baud combos and the PC combo on the same index. It then reopens the port
// through ComboBox14Change and copies ComboBox15's text into Edit5.
void TLfPages::ApplyBaudIndex(int index)
{
    // Never under a run, except by the run itself.
    if (RunLock::Refuses(false))
        return;
    for (QComboBox *combo : {ComboBox15, ComboBox16, m_main->ComboBox14})
        combo->setCurrentIndex(index);
    m_main->ComboBox14Change();
    m_main->Edit5->setText(ComboBox15->currentText());
}

void TLfPages::Button249Click() { writeBaudRate(ComboBox15); }
// Same path as Button249Click, reading the new speed from ComboBox16.
void TLfPages::Button251Click() { writeBaudRate(ComboBox16); }

void TLfPages::Button92Click() { WriteChangesButton(m_main, WriteChangesStart::All); }
void TLfPages::Button178Click() { WriteChangesButton(m_main, LfWriteStart::SensorAssignment); }

// After confirmation, starts the write-changes sequence at the temperature coefficients instead of
// the beginning.
void TLfPages::Button124Click()
{
    if (m_main->RefusedByRun() || !Dialogs::question(T("IDS_121"), QString(), m_main))
        return;
    StartWriteChanges(m_main, LfWriteStart::TemperatureCoefficients);
    ShowStatusKey(m_main->statusBar(), "IDS_87");
}

void TLfPages::SpeedButton1Click() { ::ReadToggle(m_main, SpeedButton1); }

// Firmware 207 or higher shows the sensor baud controls; 300 or higher also shows the flow-through
// column and the test loop. With firmware 250, the baud controls are visible but flow-through and
// the test loop are hidden.
void TLfPages::TabSheet3Show()
{
    const int fw = m_main->FirmwareVersion;
    for (QWidget *w : std::initializer_list<QWidget *>{Label307, ComboBox15, Button249})
        w->setVisible(fw >= 207);
    for (QWidget *w :
         std::initializer_list<QWidget *>{Label343, Label344, RadioButton51, RadioButton52, Label353, Button267})
        w->setVisible(fw >= 300);
}

// ---------------------------------------------------------------- change marks

void TLfPages::Edit7Change() { MarkEdit(Edit7); }
void TLfPages::Edit8Change() { MarkEdit(Edit8); }
void TLfPages::Edit9Change() { MarkEdit(Edit9); }
void TLfPages::Edit217Change() { MarkEdit(Edit217); }
void TLfPages::RadioButton1Click() { MarkRadio(RadioButton1, RadioButton2); }
void TLfPages::RadioButton2Click() { MarkRadio(RadioButton2, RadioButton1); }

// Clears the marks set by the four edit and two radio change handlers above.
void TLfPages::ClearLfChangeMarks()
{
    ::ClearChangeMarks({Edit7, Edit8, Edit9, Edit217, RadioButton1, RadioButton2});
}

// ---------------------------------------------------------------- settings file

void TLfPages::SaveLfSettings(QIODevice &out)
{
    LfSettings s;
    s.serialNumber = m_main->Edit3->text();
    s.slaveId = CurrentSlaveId;
    s.terminationOn = RadioButton1->isChecked();
    // The calibration date comes from the main form's calendar selection, split into year, month
    // and day.
    const QDate date = m_main->CCalendar1()->selectedDate();
    s.year = date.year();
    s.month = date.month();
    s.day = date.day();
    // Either µS radio counts as µS, so the file keeps the range but not the mounting.
    s.microSiemens = RadioButton3->isChecked() || RadioButton51->isChecked();
    s.temperature = Edit7->text();
    s.factor = Edit8->text();
    s.tdsFactor = Edit9->text();
    const QComboBox *combos[3] = {ComboBox2, ComboBox3, ComboBox4};
    for (int k = 0; k < 3; ++k) {
        s.sensorIndex[k] = combos[k]->currentIndex();
        s.sensorText[k] = combos[k]->currentText();
    }
    for (const QString &line : LfSettingsLines(s))
        WriteSettingsLine(out, line);
}

// Starts from RadioButton3 (µS, submersible). Only a "0 - 120mS" line changes that, to
// RadioButton4, so loading never picks a flow-through radio. Any other Range line except the µS
// one goes to notShown.
void TLfPages::LoadLfSettings(SettingsFileReader &in)
{
    RadioButton3->setChecked(true);
    QComboBox *combos[3] = {ComboBox2, ComboBox3, ComboBox4};
    QString line;
    while (in.next(line)) {
        if (line.contains("Range: 0 - 120mS"))
            RadioButton4->setChecked(true);
        else if (line.contains("Range:") && !line.contains(QString::fromUtf8("Range: 0 - 3000µS")))
            in.notShown(line);
        if (const auto v = SettingsValue(line, "Temperature ="))
            FillEdit(Edit7, *v);
        if (const auto v = SettingsValue(line, "Factor ="))
            FillEdit(Edit8, *v);
        // The colon form keeps this match apart from the "Factor =" line that fills Edit8.
        if (const auto v = SettingsValue(line, "TDS Factor:"))
            FillEdit(Edit9, *v);
        for (int k = 0; k < 3; ++k) {
            if (!line.contains(QString("Sensor %1 =").arg(k + 1)))
                continue;
            // One digit at a fixed column; an entry the list does not have leaves it alone.
            const int index = line.size() > 10 ? line.at(10).unicode() - '0' : -1;
            if (index >= 0 && index < combos[k]->count())
                combos[k]->setCurrentIndex(index);
            else
                in.notShown(line);
        }
    }
}

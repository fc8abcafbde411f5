/*
 * Builds and drives the production page shared by the modules. It writes the serial number and
 * production date, and holds one or two panels of pre-coefficients A10 and A11. Each panel has
 * single writes, a write-both run and a pre-calibration through the fitting page. Entering the
 * page picks the panels for the device type, and leaving the fitting page ends a pre-calibration.
 * The pre-calibration keeps its channel in m_preChannel and its running state in Button109's Tag;
 * the fitting page's pre-apply button copies the fit into that channel's edits.
 */
#include "devices/modules/ProductionPage.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/PageWidgets.h"
#include "app/Tags.h"
#include "devices/modules/Main_module.h"
#include "devices/modules/core/temperature_presets.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace {

using pagewidgets::button;
using pagewidgets::label;
using pagewidgets::named;

// Also asked by Button16Click, for either channel.
const char *const PreQuestion = "   Write Pre-Calibration coefficients?   ";
const char *const PreQuestion2 = "   Write Pre-Calibration coefficients Input 2?   ";

// The panels of the page per module type: channel 1 (`Panel44`) and channel 2
// (`Panel49`) with their captions; an empty caption leaves it as it is.
struct Panels {
    int type;
    bool channel1;
    const char *caption1;
    bool channel2;
    const char *caption2;
};

// TabSheet8Show looks up the connected device type here. Strom and Voltage show both channels,
// while Mbcan, Puls and Relais show neither panel.
const Panels kPanels[] = {
    {DeviceStrom, true, "IDS_144", true, "Pre Coefficients Current 2"},
    {DeviceVoltage, true, "Pre Coefficients Voltage 1", true, "Pre Coefficients Voltage 2"},
    {DeviceStromout, true, "", true, ""},
    {DeviceMbcan, false, "", false, ""},
    {DevicePuls, false, "", false, ""},
    {DeviceRelais, false, "", false, ""},
};
// Any unlisted type shows channel 1 only, captioned IDS_145.
const Panels kOtherPanels{0, true, "IDS_145", false, ""};

} // namespace

// The main form parents and deletes this object. buildPage must run before the Edit6 connection,
// which targets Edit94.
TModuleProductionPage::TModuleProductionPage(TMainForm *main) : QObject(main), m_main(main)
{
    setObjectName("ModuleProductionPage");
    m_fitting = &RequireFittingPage(m_main);
    buildPage();
    buildMenu();
    // currentChanged reports only the new page, so the page being left is tracked here.
    m_previousPage = m_main->PageControl1->currentWidget();
    connect(m_main->PageControl1, &QTabWidget::currentChanged, this, [this] {
        QWidget *now = m_main->PageControl1->currentWidget();
        QWidget *before = m_previousPage;
        m_previousPage = now;
        // Only entering from another page resets the panels and stops cyclic reading.
        if (now == TabSheet8 && before != TabSheet8)
            TabSheet8Show();
        // Leaving the fitting page ends a pre-calibration.
        if (before == m_fitting->Page() && now != before)
            endPreCalibration();
    });
    connect(m_fitting->PreApplyButton(), &QPushButton::clicked, this, [this] { Button16Click(); });
    // The identification's date, as read (back) from the device.
    connect(m_main->Edit6, &QLineEdit::textChanged, Edit94, &QLineEdit::setText);
}

// Must run before startPreCalibration, which sets this label's Tag for the two-channel modules.
void TModuleProductionPage::ResolveControls()
{
    m_channel = RequireControl<QObject>(m_main, "Kanal");
}

void TModuleProductionPage::buildPage()
{
    TabSheet8 = new QWidget;
    auto *grid = new QGridLayout(TabSheet8);
    Label148 = label("Label148", "Serial Number", "Seriennummer");
    Edit91 = named(new QLineEdit, "Edit91");
    Button105 = button("Button105", "write", "schreiben");
    Label151 = label("Label151", "Production date", "Fertigungsdatum");
    Edit94 = named(new QLineEdit, "Edit94");
    Edit94->setReadOnly(true);
    Button106 = button("Button106", "write new date", "neues Datum schreiben");
    grid->addWidget(Label148, 0, 0);
    grid->addWidget(Edit91, 0, 1);
    grid->addWidget(Button105, 0, 2);
    grid->addWidget(Label151, 1, 0);
    grid->addWidget(Edit94, 1, 1);
    grid->addWidget(Button106, 1, 2);

    // Returns the frame and fills the reference parameters with the caption, the A10/A11 edits and
    // their write buttons, and the pre-calibration and write-both buttons.
    auto panel = [](const QString &name, QLabel *&caption, const QString &captionName, const QString &captionText,
                    QLineEdit *&a10, const QString &a10Name, QPushButton *&w10, const QString &w10Name,
                    QLineEdit *&a11, const QString &a11Name, QPushButton *&w11, const QString &w11Name,
                    QPushButton *&pre, const QString &preName, QPushButton *&both, const QString &bothName) {
        auto *frame = named(new QFrame, name);
        frame->setFrameShape(QFrame::StyledPanel);
        auto *g = new QGridLayout(frame);
        caption = named(new QLabel(captionText), captionName);
        a10 = named(new QLineEdit, a10Name);
        a11 = named(new QLineEdit, a11Name);
        w10 = button(w10Name, "write", "schreiben");
        w11 = button(w11Name, "write", "schreiben");
        pre = button(preName, "Pre Calibration", "Vorkalibrierung");
        both = button(bothName, "write", "schreiben");
        g->addWidget(caption, 0, 0, 1, 3);
        g->addWidget(new QLabel("A10"), 1, 0);
        g->addWidget(a10, 1, 1);
        g->addWidget(w10, 1, 2);
        g->addWidget(new QLabel("A11"), 2, 0);
        g->addWidget(a11, 2, 1);
        g->addWidget(w11, 2, 2);
        g->addWidget(pre, 3, 1);
        g->addWidget(both, 3, 2);
        return frame;
    };
    Panel44 = panel("Panel44", Label152, "Label152", "Pre Coefficients ", Edit92, "Edit92", Button107, "Button107",
                    Edit93, "Edit93", Button108, "Button108", Button109, "Button109", Button110, "Button110");
    // Channel 2 of the two-channel input modules.
    Panel49 = panel("Panel49", Label213, "Label213", "Pre Coefficients Current 2", Edit135, "Edit135", Button172,
                    "Button172", Edit136, "Edit136", Button173, "Button173", Button174, "Button174", Button175,
                    "Button175");
    // Hidden until TabSheet8Show decides for the device type.
    Panel49->hide();
    grid->addWidget(Panel44, 2, 0, 1, 3);
    grid->addWidget(Panel49, 3, 0, 1, 3);

    // The production database's buttons; they act once the database is part of the program.
    Button146 = button("Button146", "Next free No", "Nächste freie Nr");
    Button151 = button("Button151", "--> Database", "--> Datenbank");
    grid->addWidget(Button146, 4, 0);
    grid->addWidget(Button151, 4, 1);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(3, 1);
    m_main->AddPage(TabSheet8, "TabSheet8", "Fert Ostrel");
    // Tag 0 means no pre-calibration is running. startPreCalibration sets it to 1, and
    // endPreCalibration resets it.
    SetTag(Button109, 0);

    // Typing marks the edit as a pending change; writePre clears the mark once the value is sent.
    for (QLineEdit *e : {Edit92, Edit93, Edit135, Edit136})
        connect(e, &QLineEdit::textChanged, this, [e] { MarkEdit(e); });
    connect(Button105, &QPushButton::clicked, this, [this] { Button105Click(); });
    connect(Button106, &QPushButton::clicked, this, [this] { Button106Click(); });
    connect(Button107, &QPushButton::clicked, this, [this] { Button107Click(); });
    connect(Button108, &QPushButton::clicked, this, [this] { Button108Click(); });
    connect(Button109, &QPushButton::clicked, this, [this] { Button109Click(); });
    connect(Button110, &QPushButton::clicked, this, [this] { Button110Click(); });
    connect(Button172, &QPushButton::clicked, this, [this] { Button172Click(); });
    connect(Button173, &QPushButton::clicked, this, [this] { Button173Click(); });
    connect(Button174, &QPushButton::clicked, this, [this] { Button174Click(); });
    connect(Button175, &QPushButton::clicked, this, [this] { Button175Click(); });
}

void TModuleProductionPage::buildMenu()
{
    QMenu *presets = m_main->Configuration1->addMenu("Load Temp Coeff");
    presets->setObjectName("LoadTempCoeff1");
    Caption(presets->menuAction(), "LoadTempCoeff1", "Load Temp Coeff", "Temp. Koeff. laden");
    QAction *semi = presets->addAction("Semi833");
    semi->setObjectName("Semi8331");
    QAction *pt = presets->addAction("PT1000");
    pt->setObjectName("PT10001");
    connect(semi, &QAction::triggered, this, [this] { Semi8331Click(); });
    connect(pt, &QAction::triggered, this, [this] { PT10001Click(); });
}

// Lists only the four single pre-coefficient writes by handler name, each returning whether its
// write completed.
std::vector<std::pair<QString, PageWriteHandler>> TModuleProductionPage::Handlers()
{
    return {{"Button107Click", [this] { return Button107Click(); }},
            {"Button108Click", [this] { return Button108Click(); }},
            {"Button172Click", [this] { return Button172Click(); }},
            {"Button173Click", [this] { return Button173Click(); }}};
}

void TModuleProductionPage::TabSheet8Show()
{
    m_main->StopCyclicReading();
    Panel44->show();
    const Panels *p = &kOtherPanels;
    // DeviceStrom, for example, shows both panels captioned IDS_144 and "Pre Coefficients Current
    // 2".
    for (const Panels &row : kPanels)
        if (row.type == m_main->DeviceType)
            p = &row;
    Panel44->setVisible(p->channel1);
    Panel49->setVisible(p->channel2);
    // An empty caption keeps the label's current text.
    if (*p->caption1)
        Label152->setText(TextOf(p->caption1));
    if (*p->caption2)
        Label213->setText(TextOf(p->caption2));
}

void TModuleProductionPage::Button105Click() { WriteSerialNumber(m_main, Edit91); }
void TModuleProductionPage::Button106Click() { WriteProductionDate(m_main); }

// A10 is at register 16 and A11 at 18 for channel 1; channel 2 uses 32 and 34.
bool TModuleProductionPage::Button107Click() { return writePre(Edit92, 16, "Write new pre coefficient A10"); }
bool TModuleProductionPage::Button108Click() { return writePre(Edit93, 18, "Write new pre coefficient A11"); }

bool TModuleProductionPage::Button172Click() { return writePre(Edit135, 32, "Write new pre coefficient A10"); }
bool TModuleProductionPage::Button173Click() { return writePre(Edit136, 34, "Write new pre coefficient A11"); }

bool TModuleProductionPage::writePre(QLineEdit *edit, uint16_t reg, const char *status)
{
    // Any outcome other than Sent leaves the edit marked.
    const WriteOutcome o = WriteFloatSetting(m_main, {edit, 16, reg, status, {}});
    // Written: no longer a pending change.
    if (o == WriteOutcome::Sent)
        ClearMark(edit);
    return Completed(o);
}

void TModuleProductionPage::Button109Click() { startPreCalibration(1); }
void TModuleProductionPage::Button174Click() { startPreCalibration(2); }

void TModuleProductionPage::startPreCalibration(int channel)
{
    Dialogs::message("Pre-Calibration: first, set A10 = 0 and A11 = 1 !", QString(), m_main);
    m_fitting->ShowPreCalibrationButtons(true);
    // Set before ShowPage: leaving the fitting page ends the pre-calibration only while this Tag
    // is 1.
    SetTag(Button109, 1);
    m_preChannel = channel;
    // The Kanal label's Tag holds the channel to calibrate.
    if (m_main->DeviceType == DeviceStrom || m_main->DeviceType == DeviceVoltage)
        SetTag(m_channel, channel);
    m_main->ShowPage(m_fitting->Page());
}

void TModuleProductionPage::endPreCalibration()
{
    // Leaving the fitting page outside a pre-calibration does nothing.
    if (Tag(Button109) == 0)
        return;
    SetTag(Button109, 0);
    m_fitting->ShowPreCalibrationButtons(false);
}

void TModuleProductionPage::Button110Click() { writeBoth(PreQuestion, ModuleWriteStart::PreCoefficients); }
void TModuleProductionPage::Button175Click() { writeBoth(PreQuestion2, ModuleWriteStart::PreCoefficients2); }

// Cancelling writes nothing. Otherwise a write-changes run starts at startValue: PreCoefficients
// for channel 1, PreCoefficients2 for channel 2.
void TModuleProductionPage::writeBoth(const char *question, int startValue)
{
    if (!Dialogs::question(question, QString(), m_main))
        return;
    ShowStatusKey(m_main->statusBar(), "IDS_87");
    StartWriteChanges(m_main, startValue);
}

void TModuleProductionPage::Button16Click()
{
    const FittingWorkbench *fitting = m_fitting;
    // Without a valid fit, nothing is asked or written.
    if (!fitting->FitValid()) {
        Dialogs::message("No valid fit: fit the points with an order button first. Nothing written.", QString(),
                         m_main);
        return;
    }
    if (!Dialogs::question(PreQuestion, QString(), m_main))
        return;
    // m_preChannel 2 selects channel 2's edits; any other value selects channel 1's.
    QLineEdit *a10 = m_preChannel == 2 ? Edit135 : Edit92;
    QLineEdit *a11 = m_preChannel == 2 ? Edit136 : Edit93;
    // Coefficient 0 becomes A10 and coefficient 1 becomes A11. Setting the text also marks each
    // edit through its textChanged connection.
    a10->setText(FloatToStrF(fitting->FitCoefficient(0), FloatFormat::Exponent, 7, 2));
    a11->setText(FloatToStrF(fitting->FitCoefficient(1), FloatFormat::Exponent, 7, 2));
    ShowStatusKey(m_main->statusBar(), "IDS_87");
    // The run ends as every run of a module does: marks cleared, configuration read back.
    StartWriteChanges(m_main, m_preChannel == 2 ? ModuleWriteStart::PreCoefficients2
                                                : ModuleWriteStart::PreCoefficients);
}

void TModuleProductionPage::applyPreset(const std::array<double, 6> &values)
{
    // Null when the connected device is no module page. Rows with temperaturePresets false,
    // oxygen's among them, are skipped too.
    auto *module = dynamic_cast<TModulePage *>(m_main->ConnectedDevice());
    if (module && module->Row().temperaturePresets)
        module->FillTemperatureCoefficients(values);
}

void TModuleProductionPage::Semi8331Click() { applyPreset(modules::Semi833Preset); }
void TModuleProductionPage::PT10001Click() { applyPreset(modules::Pt1000Preset); }

void TModuleProductionPage::SearchStarted()
{
    // The default palette removes any colour given to the serial number edit.
    Edit91->setPalette(QPalette());
}

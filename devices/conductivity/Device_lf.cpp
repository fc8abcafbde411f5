// The conductivity sensor as the shell sees it: its row of the device-type
// table and the decisions the shell leaves to the device.
#include "devices/conductivity/Main_lf.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/conductivity/Wizard_lf.h"
#include "devices/conductivity/core/fitting_workbench.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/wait.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace steps;

std::vector<Step> writeSteps()
{
    std::vector<Step> s;
    s.push_back(Marked(1, {"RadioButton1", "RadioButton2"}, "Button6Click"));
    s.push_back(Marked(2, {"Edit7"}, "Button8Click"));
    s.push_back(Marked(3, {"Edit8"}, "Button9Click"));
    Step tds = Marked(4, {"Edit9"}, "Button10Click");
    tds.endBelowFirmware = 310;
    s.push_back(tds);
    s.push_back(Last(Marked(5, {"Edit217"}, "Button285Click")));
    // From 7 ("write changes" of the measuring page, "write range").
    s.push_back(Last(Always(8, "Button11Click")));
    // From 22: the starters wrote A0..A3 of the coefficient set themselves from
    // firmware 300 on; older firmware gets its active coefficients (20..26) here.
    const char *coefficients[4] = {"Button138Click", "Button139Click", "Button141Click", "Button142Click"};
    for (int k = 0; k < 4; ++k) {
        Step c = Always(23 + k, coefficients[k]);
        c.writesBelowFirmware = 300;
        if (k == 0)
            c.endFromFirmware = 300;
        c.end = k == 3;
        s.push_back(c);
    }
    // From 99 (the idle value): "write" of the temperature coefficients.
    s.push_back(Always(100, "Button122Click"));
    s.push_back(Last(Always(101, "Button123Click")));
    return s;
}

const char *const kQuantityCombos[3] = {"ComboBox2", "ComboBox3", "ComboBox4"};

} // namespace

std::vector<DeviceTypeRow> TLfPages::Rows() const
{
    DeviceTypeRow r;
    r.code = DeviceLf;
    r.name = "Conductivity";
    r.moduleMenuItem = {1, "Vellix1", "Vellix"};
    r.requestCodes = {RequestLfConfig, RequestLfLive, RequestLfRaw};
    r.optionsPage = "TabSheet3";
    // No calibration node of its own in the tree's usual children: ours follows them.
    r.treeChildren = {{"IDS_26", "TabSheet2"}, {"IDS_27", "TabSheet3"}, {"IDS_30", "TabSheet4"},
                      {"IDS_28", "TabSheet33"}};
    // "Production" after them: the wizard from firmware 300 on, the production page below.
    r.productionPage = "TabSheet29";
    r.live = {RequestLfLive, 0x0100, 18};
    r.pagesStoppingRead = {"TabSheet29"};
    r.pagesOpeningFitting = {"TabSheet33"};
    r.writeSteps = writeSteps();
    r.writeEnd = DeviceTypeRow::WriteEnd::Module;
    r.settingsPrefix = "Conductivity_";
    r.logHeader = {"IDS_96", "@ComboBox2", " ", "@Label21", ";", "@ComboBox3", " ", "@Label22", ";",
                   "@ComboBox4", " ", "@Label23", ";"};
    // The value caption follows the range; the page sets it when shown.
    r.fittingSetup.keyCaption = "Counts";
    r.fittingSetup.conductivity = true;
    r.coefficientWrite.question = "IDS_86";
    r.coefficientWrite.edits = {"Edit113", "Edit114", "Edit115", "Edit116"};
    // Its record is written without the question whether everything was done.
    r.record.serialField = "Edit102";
    r.record.nextFreeButtons = {"Button157", "Button258"};
    r.record.toDatabaseButtons = {"Button155"};
    r.record.firstGeneration = true;
    r.protocolSheet = DeviceTypeRow::ProtocolSheet::Conductivity;
    r.record.confirm = false;
    r.record.activeSet = true;
    return {r};
}

void TLfPages::buildCalibrationPage()
{
    TabSheet33 = new QWidget;
    m_main->AddPage(TabSheet33, "TabSheet33", "Cal_LF");
}

void TLfPages::RecordWritten(int, int firmware)
{
    // From firmware 300 on the wizard starts again at its first step for the next sensor.
    if (firmware > 299) {
        m_main->PageControl1->setCurrentWidget(Wizard->TabSheet46);
        Wizard->PageControl2->setCurrentWidget(Wizard->TabSheet47);
    }
}

QWidget *TLfPages::ProductionPage(int, int firmware) const
{
    return firmware >= 300 ? Wizard->TabSheet46 : nullptr;
}

void TLfPages::SearchStarted()
{
    SetTag(TabSheet3, 0);
    // The serial field that "Next free No" colours.
    Edit102->setPalette(QPalette());
}

void TLfPages::Identified(int, int firmware)
{
    for (QComboBox *combo : {ComboBox15, ComboBox16})
        combo->setCurrentIndex(m_main->ComboBox14->currentIndex());
    const bool chloride = firmware > 309;
    for (QWidget *w : std::initializer_list<QWidget *>{Edit217, Label374, Label375})
        w->setVisible(chloride);
    for (QComboBox *combo : {ComboBox2, ComboBox3, ComboBox4}) {
        if (chloride && combo->count() < 7)
            combo->addItem("Chlorid");
        else if (!chloride && combo->count() > 6)
            combo->removeItem(6);
    }
}

void TLfPages::CaptionDataButtonsByQuantities()
{
    const QComboBox *combos[3] = {ComboBox2, ComboBox3, ComboBox4};
    QPushButton *buttons[3] = {m_main->Button12, m_main->Button13, m_main->Button14};
    for (int i = 0; i < 3; ++i)
        buttons[i]->setText(combos[i]->currentText());
}

void TLfPages::DataButtonsShown(int) { CaptionDataButtonsByQuantities(); }

QString TLfPages::MonitorTitle(int, int window) const
{
    // The quantities assigned to the sensor's outputs, with their units.
    const QComboBox *combos[3] = {ComboBox2, ComboBox3, ComboBox4};
    const QLabel *units[3] = {Label21, Label22, Label23};
    return combos[window]->currentText() + " [" + units[window]->text() + "]";
}

std::optional<LiveRequest> TLfPages::CurrentLiveRequest(int) const
{
    // Old firmware's raw value while the production page's raw read runs: its
    // button shows reading and the page is the one shown.
    if (m_main->FirmwareVersion < 202 && Tag(SpeedButton17) == 1 && m_main->PageControl1->currentWidget() == TabSheet29)
        return LiveRequest{RequestLfRaw, 0x0125, 2};
    return std::nullopt;
}

bool TLfPages::ApplyCoefficients(int)
{
    // A0..A3 of the coefficient set of the range and mounting.
    if (!KnownRangeMounting("nothing written."))
        return true;
    const int set = LfRecord.RangeMountingType;
    if (!Dialogs::question(T("IDS_86"), QString(), m_main))
        return true;
    QLineEdit *edits[4] = {Edit113, Edit114, Edit115, Edit116};
    for (int k = 0; k < 4; ++k)
        edits[k]->setText(fitbench::FormatExponent(FitCoefficients[size_t(k)], 7, 2, SystemDecimalPoint()));
    if (m_main->FirmwareVersion > 299 && !writeCoefficientEdits(set))
        return true;
    StartWriteChanges(m_main, LfWriteStart::Coefficients);
    ShowStatusKey(m_main->statusBar(), "IDS_87");
    return true;
}

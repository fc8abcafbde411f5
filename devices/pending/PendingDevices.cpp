#include "devices/pending/PendingDevices.h"

#include "app/Main.h"
#include "app/Tags.h"
#include "platform/localisation.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

using namespace steps;
using End = DeviceTypeRow::WriteEnd;

// Pre-coefficients of the module production page: written without marks.
void preCalibration(std::vector<Step> &s)
{
    s.push_back(Always(21, "Button107Click"));
    s.push_back(Last(Always(22, "Button108Click")));
    s.push_back(Always(27, "Button172Click"));
    s.push_back(Last(Always(28, "Button173Click")));
}

std::vector<Step> turbidity()
{
    std::vector<Step> s;
    s.push_back(Marked(1, {"RadioButton23", "RadioButton24"}, "Button82Click"));
    Series(s, 2, EditRange(81, 86), 83);
    s.push_back(Marked(8, {"RadioButton25", "RadioButton26"}, "Button89Click"));
    s.push_back(Marked(9, {"Edit87"}, "Button90Click"));
    s.push_back(Marked(10, {"Edit88"}, "Button102Click"));
    s.push_back(Marked(11, {"Edit89"}, "Button103Click"));
    s.push_back(Marked(12, {"Edit118"}, "Button148Click"));
    s.push_back(Marked(13, {"Edit119"}, "Button149Click"));
    s.push_back(Last(Marked(14, {"Edit169"}, "Button220Click")));
    return s;
}

std::vector<Step> rohoel()
{
    std::vector<Step> s;
    s.push_back(Marked(1, {"RadioButton43", "RadioButton44"}, "Button179Click"));
    Series(s, 2, EditRange(142, 147), 180);
    s.push_back(Marked(8, {"RadioButton49", "RadioButton50"}, "Button186Click"));
    s.push_back(Last(Marked(9, {"Edit148"}, "Button187Click")));
    return s;
}

std::vector<Step> o2()
{
    std::vector<Step> s;
    s.push_back(Marked(1, {"RadioButton9", "RadioButton10"}, "Button37Click"));
    s.push_back(Marked(2, {"RadioButton11", "RadioButton12"}, "Button38Click"));
    Series(s, 3, EditRange(34, 39), 39);
    Series(s, 9, EditRange(40, 45), 45);
    s.back().end = true;
    preCalibration(s);
    return s;
}

// Two channels of six coefficients (current in/out, voltage in).
std::vector<Step> twoChannels(const QStringList &channel1, int firstButton1, const QStringList &channel2,
                              int firstButton2)
{
    std::vector<Step> s;
    Series(s, 1, channel1, firstButton1);
    Series(s, 7, channel2, firstButton2);
    s.back().end = true;
    preCalibration(s);
    return s;
}

std::vector<Step> puls()
{
    std::vector<Step> s;
    const std::pair<const char *, int> members[] = {
        {"Panel65", 232}, {"Edit184", 236}, {"Edit180", 230}, {"Edit176", 227}, {"Edit177", 228},
        {"Edit186", 238}, {"Edit187", 239}, {"Edit188", 241}, {"Edit189", 242}, {"Panel66", 233},
        {"Edit185", 237}, {"Edit181", 231}, {"Edit182", 234}, {"Edit183", 235}, {"Edit190", 243},
        {"Edit191", 244}, {"Edit192", 245}, {"Edit193", 246},
    };
    int n = 1;
    for (const auto &[mark, button] : members)
        s.push_back(Marked(n++, {mark}, QString("Button%1Click").arg(button)));
    s.back().end = true;
    preCalibration(s);
    return s;
}

std::vector<Step> relais()
{
    std::vector<Step> s;
    Series(s, 1, EditRange(170, 173), 221);
    s.back().end = true;
    preCalibration(s);
    return s;
}

struct Tree {
    const char *parameter, *calibration, *measuring, *wiper;
};

struct Data {
    const char *b12, *b13;
    bool v13;
    const char *b14;
    bool v14;
    const char *t1, *t2, *t3;
    LiveRequest live;
};

struct Pending {
    int code;
    const char *name;
    std::vector<uint8_t> requestCodes;
    const char *optionsPage;
    Tree tree;
    std::optional<Data> data;
    End end;
    std::vector<Step> (*steps)();
    const char *prefix;
    QStringList header;
};

QStringList numbered(int first, int last) { return EditRange(first, last); }

void setCoefficients(DeviceTypeRow &r, const char *question, QStringList edits, QStringList edits2, bool readBack)
{
    r.coefficientWrite.question = QString::fromUtf8(question);
    r.coefficientWrite.edits = std::move(edits);
    r.coefficientWrite.edits2 = std::move(edits2);
    r.coefficientWrite.readBack = readBack;
}

} // namespace

std::vector<DeviceTypeRow> TPendingDevices::Rows() const
{
    const Pending table[] = {
        {DeviceO2, "Ostrel O2", {8, 9}, "TabSheet15", {"TabSheet15", "TabSheet17", "TabSheet16", nullptr},
         Data{"IDS_42", "IDS_39", true, "", false, "", "IDS_76", "", {9, 0x0101, 14}}, End::Module, o2,
         "Ostrel_O2_", {"IDS_99", "@Label74", "IDS_100"}},
        {DeviceVoltage, "Ostrel Voltage In", {31, 32}, "TabSheet52", {"TabSheet52", "TabSheet54", "TabSheet53", nullptr},
         Data{"Voltage 1", "Voltage 2", true, "", false, "Voltage Input 1", "Voltage Input 2", "", {32, 0x0101, 14}},
         End::Module,
         [] { return twoChannels(QStringList{"Edit202"} + EditRange(204, 208), 270, EditRange(209, 214), 276); },
         "Ostrel_Voltage_", {"DateTime;Voltage1;Voltage2"}},
        // The Modbus-CAN module has no "write changes".
        {DeviceMbcan, "Ostrel Modbus-CAN", {14}, "TabSheet24", {"TabSheet24", nullptr, nullptr, nullptr}, std::nullopt,
         End::None, [] { return std::vector<Step>(); }, "", {}},
        {DeviceTurbidity, "Quenor Turbidity", {15, 16}, "TabSheet25", {"TabSheet25", nullptr, "TabSheet26", nullptr},
         Data{"IDS_48", "IDS_39", true, "IDS_50", true, "IDS_73", "IDS_76", "IDS_78", {16, 0x0100, 20}}, End::Sensor,
         turbidity, "Quenor_Turb_", {"IDS_103"}},
        {DeviceStromout, "Ostrel Current Out", {23}, "TabSheet41", {"TabSheet41", "TabSheet42", nullptr, nullptr},
         std::nullopt, End::Module, [] { return twoChannels(EditRange(157, 162), 204, EditRange(163, 168), 210); }, "",
         {}},
        {DeviceStrom, "Ostrel Current In", {19, 20}, "TabSheet34", {"TabSheet34", "TabSheet36", "TabSheet35", nullptr},
         Data{"IDS_40", "IDS_41", true, "", false, "IDS_74", "IDS_77", "", {20, 0x0101, 14}}, End::Module,
         [] { return twoChannels(EditRange(121, 126), 159, EditRange(127, 132), 165); }, "Ostrel_Current_",
         {"IDS_126"}},
        {DevicePuls, "Ostrel Pulse Input", {25, 26}, "TabSheet44", {"TabSheet44", nullptr, "TabSheet45", nullptr},
         Data{"IDS_153", "IDS_154", true, "", false, "IDS_153", "IDS_154", "", {26, 0x0101, 14}}, End::Module, puls,
         "Ostrel Digital IN_", {"IDS_157"}},
        {DeviceRelais, "Ostrel Relay", {24}, "TabSheet43", {"TabSheet43", nullptr, nullptr, nullptr}, std::nullopt,
         End::Module, relais, "", {}},
        {DeviceRohoel, "Quenor Crude oil", {21, 22}, "TabSheet37", {"TabSheet37", "TabSheet27", "TabSheet38", nullptr},
         Data{"IDS_122", "", false, "", false, "IDS_124", "", "", {22, 0x0100, 20}}, End::Sensor, rohoel,
         "Quenor_CrudeOil_", {"IDS_127"}},
    };

    std::vector<DeviceTypeRow> rows;
    for (const Pending &p : table) {
        DeviceTypeRow r;
        r.pending = true;
        r.code = p.code;
        r.name = QString::fromUtf8(p.name);
        r.requestCodes = p.requestCodes;
        r.optionsPage = p.optionsPage;
        r.treeChildren.push_back({"IDS_26", "TabSheet2"});
        r.treeChildren.push_back({"IDS_27", p.tree.parameter});
        if (p.tree.calibration)
            r.treeChildren.push_back({"IDS_28", p.tree.calibration});
        if (p.tree.measuring)
            r.treeChildren.push_back({"IDS_30", p.tree.measuring});
        if (p.tree.wiper)
            r.treeChildren.push_back({"Wiper", p.tree.wiper});
        if (p.data) {
            const Data &d = *p.data;
            r.dataButtons[0] = {d.b12, true};
            r.dataButtons[1] = {d.b13, d.v13};
            r.dataButtons[2] = {d.b14, d.v14};
            r.monitorTitles[0] = d.t1;
            r.monitorTitles[1] = d.t2;
            r.monitorTitles[2] = d.t3;
            r.live = d.live;
        }
        r.dataRoot = p.code != DeviceMbcan && p.code != DeviceStromout && p.code != DeviceRelais;
        r.configurationMenu = p.code != DeviceMbcan && p.code != DeviceRelais;
        r.clearMarksOnSearch = p.code != DeviceVoltage && p.code != DeviceMbcan;
        if (p.code == DeviceTurbidity)
            r.button13HiddenFromFirmware = 300;
        if (p.code == DeviceStromout)
            r.firmwareVariant = {220, 229, " (Variant 2)"};
        r.writeEnd = p.end;
        r.writeSteps = p.steps();
        r.settingsPrefix = QString::fromUtf8(p.prefix);
        r.logHeader = p.header;
        r.clearMarksAfterCoefficients = p.code == DeviceStrom;
        if (p.code == DeviceRohoel)
            r.pagesOpeningFitting = {"TabSheet27"};
        if (p.code == DeviceTurbidity)
            r.pagesStoppingRead = {"TabSheet30"};
        rows.push_back(std::move(r));
    }

    auto row = [&rows](int code) -> DeviceTypeRow & {
        return *std::find_if(rows.begin(), rows.end(), [code](const DeviceTypeRow &r) { return r.code == code; });
    };
    // A0..A5 in register order 20, 22, .., 30 (channel 2 from 36).
    setCoefficients(row(DeviceTurbidity), "IDS_89", numbered(81, 86), {}, true);
    setCoefficients(row(DeviceRohoel), "IDS_125", numbered(142, 147), {}, false);
    // Filled by the O2 calibration itself; "apply coefficients" leaves it alone.
    setCoefficients(row(DeviceO2), "", numbered(34, 39), {}, false);
    setCoefficients(row(DeviceStrom), "IDS_93", numbered(121, 126), numbered(127, 132), false);
    setCoefficients(row(DeviceStromout), "IDS_148", numbered(157, 162), numbered(163, 168), false);
    setCoefficients(row(DeviceVoltage), "Write coefficients to Ostrel Voltage Input?",
                    QStringList{"Edit202"} + numbered(204, 208), numbered(209, 214), false);

    row(DeviceStrom).fittingSetup.valueCaption = "IDS_82";
    {
        DeviceTypeRow::FittingSetup &f = row(DeviceStromout).fittingSetup;
        f.measureHidden = true;
        f.keyCaption = "IDS_85";
        f.valueCaption = "IDS_142";
        f.leftAxis = "IDS_143";
        f.bottomAxis = "IDS_85";
    }
    row(DeviceVoltage).fittingSetup.valueCaption = "measured value [mV]";
    return rows;
}

void TPendingDevices::SearchStarted()
{
    // Serial fields of the production pages that "Next free No" may have coloured.
    for (const char *name : {"Edit91", "Edit102", "Edit107"})
        if (auto *edit = m_main->findChild<QLineEdit *>(name)) {
            QPalette p = edit->palette();
            p.setColor(QPalette::Text, m_main->palette().color(QPalette::WindowText));
            edit->setPalette(p);
        }
}

void TPendingDevices::Identified(int type, int)
{
    if (type == DeviceTurbidity)
        for (const char *name : {"Label127", "Label222", "Edit139"})
            if (auto *w = m_main->findChild<QWidget *>(name))
                w->hide();
}

QString TPendingDevices::MonitorTitle(int type, int window) const
{
    if (type == DeviceO2 && window == 0) {
        auto *unit = m_main->findChild<QLabel *>("Label74");
        return T("IDS_70") + (unit ? unit->text() : QString()) + "]";
    }
    return {};
}

QStringList TPendingDevices::ReadButtons() const
{
    return {"SpeedButton5",  "SpeedButton6",  "SpeedButton9",  "SpeedButton18", "SpeedButton19",
            "SpeedButton31", "SpeedButton32"};
}

int TPendingDevices::CalibratedChannel(int) const
{
    // The Tag of "Kanal" names the channel under calibration.
    return Tag(m_main->findChild<QObject *>("Kanal"));
}

TPendingDevices::TPendingDevices(TMainForm *main) : QObject(main), m_main(main)
{
    setObjectName("PendingDevices");
}

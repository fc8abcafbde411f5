#include "devices/pending/PendingDevices.h"

#include "app/Main.h"
#include "app/Tags.h"
#include "database/core/records.h"
#include "platform/localisation.h"

#include <QComboBox>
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

std::vector<Step> qjOil2()
{
    std::vector<Step> s;
    s.push_back(Marked(1, {"RadioButton55", "RadioButton56"}, "Button286Click"));
    s.push_back(Marked(2, {"Edit219"}, "Button296Click"));
    s.push_back(Marked(3, {"Edit218"}, "Button297Click"));
    s.push_back(Marked(4, {"Edit223"}, "Button289Click"));
    s.push_back(Marked(5, {"Edit222"}, "Button290Click"));
    s.push_back(Marked(6, {"Edit220"}, "Button298Click"));
    s.push_back(Marked(7, {"Edit221"}, "Button287Click"));
    s.push_back(Marked(8, {"Panel73"}, "Button295Click"));
    s.push_back(Marked(9, {"Edit226"}, "Button291Click"));
    s.push_back(Marked(10, {"Edit227"}, "Button292Click"));
    s.push_back(Last(Marked(11, {"Edit254"}, "Button317Click")));
    return s;
}

std::vector<Step> turbidity2()
{
    std::vector<Step> s;
    s.push_back(Marked(1, {"RadioButton65", "RadioButton66"}, "Button328Click"));
    s.push_back(Marked(2, {"Edit244"}, "Button314Click"));
    s.push_back(Marked(3, {"Edit243"}, "Button310Click"));
    s.push_back(Marked(4, {"Edit277"}, "Button347Click"));
    s.push_back(Marked(5, {"Edit278"}, "Button348Click"));
    s.push_back(Last(Marked(6, {"Edit250"}, "Button318Click")));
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
        // The Modbus-CAN module has no "write changes".
        {DeviceMbcan, "Ostrel Modbus-CAN", {14}, "TabSheet24", {"TabSheet24", nullptr, nullptr, nullptr}, std::nullopt,
         End::None, [] { return std::vector<Step>(); }, "", {}},
        {DeviceStromout, "Ostrel Current Out", {23}, "TabSheet41", {"TabSheet41", "TabSheet42", nullptr, nullptr},
         std::nullopt, End::Module, [] { return twoChannels(EditRange(157, 162), 204, EditRange(163, 168), 210); }, "",
         {}},
        {DevicePuls, "Ostrel Pulse Input", {25, 26}, "TabSheet44", {"TabSheet44", nullptr, "TabSheet45", nullptr},
         Data{"IDS_153", "IDS_154", true, "", false, "IDS_153", "IDS_154", "", {26, 0x0101, 14}}, End::Module, puls,
         "Ostrel Digital IN_", {"IDS_157"}},
        {DeviceRelais, "Ostrel Relay", {24}, "TabSheet43", {"TabSheet43", nullptr, nullptr, nullptr}, std::nullopt,
         End::Module, relais, "", {}},
        {DeviceQjOil2, "Quenor+ Oil in water", {27, 28}, "TabSheet55",
         {"TabSheet55", "TabSheet57", "TabSheet56", "TabSheet63"},
         Data{"IDS_36", "IDS_37", false, "", false, "IDS_68", "IDS_75", "", {28, 0x0100, 25}}, End::Sensor, qjOil2,
         "Quenor_Oil_", {"DateTime;Fluorescence ppm;"}},
        {DeviceTurbidity2, "Quenor+ Turbidity", {29, 30}, "TabSheet59",
         {"TabSheet59", nullptr, "TabSheet60", "TabSheet63"},
         Data{"IDS_48", "IDS_50", true, "IDS_39", false, "IDS_73", "IDS_78", "IDS_76", {30, 0x0100, 25}}, End::Sensor,
         turbidity2, "Quenor_Turb_", {"DateTime;Turbidity FNU;TSS mg/l"}},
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
        r.clearMarksOnSearch = p.code != DeviceMbcan;
        if (p.code == DeviceStromout)
            r.firmwareVariant = {220, 229, " (Variant 2)"};
        r.writeEnd = p.end;
        r.writeSteps = p.steps();
        r.settingsPrefix = QString::fromUtf8(p.prefix);
        r.logHeader = p.header;
        // The second-generation sensors have no settings-file contents.
        r.settingsNotImplemented = p.code == DeviceQjOil2 || p.code == DeviceTurbidity2;
        rows.push_back(std::move(r));
    }

    auto row = [&rows](int code) -> DeviceTypeRow & {
        return *std::find_if(rows.begin(), rows.end(), [code](const DeviceTypeRow &r) { return r.code == code; });
    };
    // A0..A5 in register order 20, 22, .., 30 (channel 2 from 36).
    setCoefficients(row(DeviceQjOil2), "IDS_88", {"Edit219", "Edit218", "Edit223", "Edit222", "Edit220", "Edit221"},
                    {}, true);
    setCoefficients(row(DeviceTurbidity2), "IDS_88",
                    {"Edit242", "Edit247", "Edit245", "Edit246", "Edit249", "Edit248"}, {}, true);
    setCoefficients(row(DeviceStromout), "IDS_148", numbered(157, 162), numbered(163, 168), false);

    {
        DeviceTypeRow::FittingSetup &f = row(DeviceQjOil2).fittingSetup;
        f.valueCaption = "IDS_80";
        f.average = true;
        f.levelPanel = true;
    }
    row(DeviceTurbidity2).fittingSetup.valueCaption = "measured value [FNU]";
    row(DeviceTurbidity2).fittingSetup.levelPanel = true;
    {
        DeviceTypeRow::FittingSetup &f = row(DeviceStromout).fittingSetup;
        f.measureHidden = true;
        f.keyCaption = "IDS_85";
        f.valueCaption = "IDS_142";
        f.leftAxis = "IDS_143";
        f.bottomAxis = "IDS_85";
    }
    return rows;
}

void TPendingDevices::SearchStarted()
{
    // Serial fields of the production pages that "Next free No" may have coloured.
    for (const char *name : {"Edit91", "Edit102"})
        if (auto *edit = m_main->findChild<QLineEdit *>(name)) {
            QPalette p = edit->palette();
            p.setColor(QPalette::Text, m_main->palette().color(QPalette::WindowText));
            edit->setPalette(p);
        }
}

bool TPendingDevices::PageAvailable(int type, const QString &page) const
{
    // The wiper page belongs to the wiper variants only.
    if (page != "TabSheet63")
        return true;
    return type == DeviceQjOil2 ? QjOil2Record.ConfigurationType != 0 : Turbidity2Record.ConfigurationType > 1;
}

QStringList TPendingDevices::ReadButtons() const
{
    return {"SpeedButton31", "SpeedButton33", "SpeedButton35"};
}

int TPendingDevices::CalibratedChannel(int) const
{
    // The Tag of "Kanal" (current-input page) names the channel under calibration.
    return Tag(m_main->findChild<QObject *>("Kanal"));
}

TPendingDevices::TPendingDevices(TMainForm *main) : QObject(main), m_main(main)
{
    setObjectName("PendingDevices");
}

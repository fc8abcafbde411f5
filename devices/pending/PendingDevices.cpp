#include "devices/pending/PendingDevices.h"

#include "app/Main.h"
#include "app/Tags.h"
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
        rows.push_back(std::move(r));
    }

    auto row = [&rows](int code) -> DeviceTypeRow & {
        return *std::find_if(rows.begin(), rows.end(), [code](const DeviceTypeRow &r) { return r.code == code; });
    };
    // A0..A5 in register order 20, 22, .., 30 (channel 2 from 36).
    setCoefficients(row(DeviceStromout), "IDS_148", numbered(157, 162), numbered(163, 168), false);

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

QStringList TPendingDevices::ReadButtons() const
{
    return {"SpeedButton31"};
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

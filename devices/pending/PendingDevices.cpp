/*
 * Builds the device-type rows for four sensor types from one static table, adding each type's
 * write-step list, coefficient write and fitting setup on top. It also handles the main form's
 * hooks for these types. On search start it restores the text colour of the production serial
 * fields. When first-generation turbidity is identified it hides three widgets. It limits the
 * wiper page to configurations whose record says a wiper is present.
 */
#include "devices/pending/PendingDevices.h"

#include "app/Main.h"
#include "database/core/records.h"
#include "platform/localisation.h"

#include <QLineEdit>

#include <algorithm>

namespace {

using namespace steps;
using End = DeviceTypeRow::WriteEnd;

// Steps 1 to 11 each pair the controls that mark them with the click handler named for writing
// them; the final step is wrapped in Last.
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

std::vector<Step> turbidity()
{
    std::vector<Step> s;
    s.push_back(Marked(1, {"RadioButton23", "RadioButton24"}, "Button82Click"));
    // The next explicit step is 8, so the series built from edits 81..86 with its handlers
    // counting from 83 fills steps 2 to 7.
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
    // As in turbidity: the series from edits 142..147 fills steps 2 to 7 before the radio step 8.
    Series(s, 2, EditRange(142, 147), 180);
    s.push_back(Marked(8, {"RadioButton49", "RadioButton50"}, "Button186Click"));
    s.push_back(Last(Marked(9, {"Edit148"}, "Button187Click")));
    return s;
}

// Page names for the navigation tree; a nullptr entry leaves that child out.
struct Tree {
    const char *parameter, *calibration, *measuring, *wiper;
};

// Label keys for the three data buttons, with visibility flags for the second and third, the three
// monitor titles and the live request.
struct Data {
    const char *b12, *b13;
    bool v13;
    const char *b14;
    bool v14;
    const char *t1, *t2, *t3;
    LiveRequest live;
};

// One table entry, copied field by field into a DeviceTypeRow in Rows.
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

// The question is a key or caption, and edits2 holds a second channel's edits; every call in this
// file passes it empty.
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
    // Rows come out in this table's order.
    const Pending table[] = {
        {DeviceTurbidity, "Quenor Turbidity", {15, 16}, "TabSheet25", {"TabSheet25", nullptr, "TabSheet26", nullptr},
         Data{"IDS_48", "IDS_39", true, "IDS_50", true, "IDS_73", "IDS_76", "IDS_78", {16, 0x0100, 20}}, End::Sensor,
         turbidity, "Quenor_Turb_", {"IDS_103"}},
        {DeviceRohoel, "Quenor Crude oil", {21, 22}, "TabSheet37", {"TabSheet37", "TabSheet27", "TabSheet38", nullptr},
         Data{"IDS_122", "", false, "", false, "IDS_124", "", "", {22, 0x0100, 20}}, End::Sensor, rohoel,
         "Quenor_CrudeOil_", {"IDS_127"}},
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
        // Every row starts with TabSheet2 and the parameter page; the other three children depend
        // on the Tree entry.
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
            // The first data button is always shown; the others follow the flags.
            r.dataButtons[0] = {d.b12, true};
            r.dataButtons[1] = {d.b13, d.v13};
            r.dataButtons[2] = {d.b14, d.v14};
            r.monitorTitles[0] = d.t1;
            r.monitorTitles[1] = d.t2;
            r.monitorTitles[2] = d.t3;
            r.live = d.live;
        }
        // Only the first-generation turbidity row gets this firmware threshold.
        if (p.code == DeviceTurbidity)
            r.button13HiddenFromFirmware = 300;
        r.writeEnd = p.end;
        // The step function runs on each call, so every Rows call builds fresh step lists.
        r.writeSteps = p.steps();
        r.settingsPrefix = QString::fromUtf8(p.prefix);
        r.logHeader = p.header;
        // The second-generation sensors have no settings-file contents.
        r.settingsNotImplemented = p.code == DeviceQjOil2 || p.code == DeviceTurbidity2;
        if (p.code == DeviceRohoel)
            r.pagesOpeningFitting = {"TabSheet27"};
        if (p.code == DeviceTurbidity)
            r.pagesStoppingRead = {"TabSheet30"};
        rows.push_back(std::move(r));
    }

    // Looks a row up by its code among the rows just built; each code passed below is one of the
    // four table entries.
    auto row = [&rows](int code) -> DeviceTypeRow & {
        return *std::find_if(rows.begin(), rows.end(), [code](const DeviceTypeRow &r) { return r.code == code; });
    };
    // A0..A5 in register order 20, 22, .., 30 (channel 2 from 36).
    setCoefficients(row(DeviceQjOil2), "IDS_88", {"Edit219", "Edit218", "Edit223", "Edit222", "Edit220", "Edit221"},
                    {}, true);
    // Unlike the other rows, this list is not in edit-number order; the order is the register
    // order given above.
    setCoefficients(row(DeviceTurbidity2), "IDS_88",
                    {"Edit242", "Edit247", "Edit245", "Edit246", "Edit249", "Edit248"}, {}, true);
    setCoefficients(row(DeviceTurbidity), "IDS_89", numbered(81, 86), {}, true);
    // The crude-oil write is the only one here without read-back.
    setCoefficients(row(DeviceRohoel), "IDS_125", numbered(142, 147), {}, false);

    {
        // Only the oil sensor averages; both second-generation sensors get the level panel.
        DeviceTypeRow::FittingSetup &f = row(DeviceQjOil2).fittingSetup;
        f.valueCaption = "IDS_80";
        f.average = true;
        f.levelPanel = true;
    }
    row(DeviceTurbidity2).fittingSetup.valueCaption = "measured value [FNU]";
    row(DeviceTurbidity2).fittingSetup.levelPanel = true;
    return rows;
}

// Missing edits are skipped, so this works whichever module pages exist.
void TPendingDevices::SearchStarted()
{
    // Serial fields of the production pages that "Next free No" may have coloured.
    for (const char *name : {"Edit91", "Edit102", "Edit107"})
        if (auto *edit = m_main->findChild<QLineEdit *>(name)) {
            QPalette p = edit->palette();
            // The text colour is reset to the main form's window-text colour rather than to the
            // field's own default.
            p.setColor(QPalette::Text, m_main->palette().color(QPalette::WindowText));
            edit->setPalette(p);
        }
}

// Every other type leaves these widgets as they are.
void TPendingDevices::Identified(int type, int)
{
    if (type == DeviceTurbidity)
        for (const char *name : {"Label127", "Label222", "Edit139"})
            if (auto *w = m_main->findChild<QWidget *>(name))
                w->hide();
}

bool TPendingDevices::PageAvailable(int type, const QString &page) const
{
    // The wiper page belongs to the wiper variants only.
    if (page != "TabSheet63")
        return true;
    // Oil in water shows the wiper page for any nonzero configuration type, turbidity only above
    // 1; for example, Turbidity2 with type 1 has no wiper page.
    return type == DeviceQjOil2 ? QjOil2Record.ConfigurationType != 0 : Turbidity2Record.ConfigurationType > 1;
}

QStringList TPendingDevices::ReadButtons() const
{
    return {"SpeedButton9", "SpeedButton19", "SpeedButton33", "SpeedButton35"};
}

// The main form is the QObject parent, so this object is deleted with it.
TPendingDevices::TPendingDevices(TMainForm *main) : QObject(main), m_main(main)
{
    setObjectName("PendingDevices");
}

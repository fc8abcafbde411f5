// Per device type: the steps of the write-changes run, its end kind, the
// measurement-log header and the settings-file name prefix. The handlers are
// named here and bound by each device's page when it is created.
#include "app/DeviceTypes.h"

#include "platform/dialogs.h"

#include <QIODevice>

#include <algorithm>

namespace {

using Step = DeviceTypeRow::WriteStep;
using End = DeviceTypeRow::WriteEnd;

// A marked setting's step: `marks` decide, `handler` writes.
Step marked(int number, QStringList marks, const QString &handler)
{
    // Only number, marks and handler are set; every other field keeps its WriteStep default.
    Step s;
    s.number = number;
    s.marks = std::move(marks);
    s.handler = handler;
    return s;
}

// A step with no marks: only its number and handler are set, and the marks list keeps its default.
Step always(int number, const QString &handler)
{
    Step s;
    s.number = number;
    s.handler = handler;
    return s;
}

// Takes the step by value and returns the copy with end set, so it can wrap a builder inline, as
// in last(marked(...)).
Step last(Step s)
{
    s.end = true;
    return s;
}

// Consecutive steps first..first+n-1 over numbered edits and handlers.
void series(std::vector<Step> &steps, int first, const QStringList &edits, int firstButton)
{
    // Step numbers and button numbers advance together. For example, series(s, 2, editRange(20,
    // 25), 19) appends steps 2..7, pairing Edit20 with Button19Click up to Edit25 with
    // Button24Click. An empty list appends nothing.
    for (int i = 0; i < edits.size(); ++i)
        steps.push_back(marked(first + i, {edits[i]}, QString("Button%1Click").arg(firstButton + i)));
}

// Both ends are included: editRange(20, 25) yields six names, Edit20 to Edit25, and a from greater
// than to yields an empty list.
QStringList editRange(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString("Edit%1").arg(i);
    return out;
}

// Pre-coefficients of the module production page: written without marks.
void preCalibration(std::vector<Step> &steps)
{
    // Appended after whatever the caller built, so the caller's own end step stays before them; 22
    // ends the pair 21..22 and 28 ends the pair 27..28.
    steps.push_back(always(21, "Button107Click"));
    steps.push_back(last(always(22, "Button108Click")));
    steps.push_back(always(27, "Button172Click"));
    steps.push_back(last(always(28, "Button173Click")));
}

std::vector<Step> conductivity()
{
    std::vector<Step> s;
    // Step 1 is marked by a pair of radio buttons, and each later numbered step here by a single
    // edit.
    s.push_back(marked(1, {"RadioButton1", "RadioButton2"}, "Button6Click"));
    s.push_back(marked(2, {"Edit7"}, "Button8Click"));
    s.push_back(marked(3, {"Edit8"}, "Button9Click"));
    Step tds = marked(4, {"Edit9"}, "Button10Click");
    // Only this step carries a firmware threshold for ending, 310; step 5 right after it is the
    // unconditional end of the group.
    tds.endBelowFirmware = 310;
    s.push_back(tds);
    s.push_back(last(marked(5, {"Edit217"}, "Button285Click")));
    // From 7 ("write changes" of the measuring page, "write range").
    s.push_back(last(always(8, "Button11Click")));
    // From 22: the starters wrote A0..A3 of the coefficient set themselves from
    // firmware 300 on; older firmware gets its active coefficients (20..26) here.
    const char *coefficients[4] = {"Button138Click", "Button139Click", "Button141Click", "Button142Click"};
    // Builds steps 23..26 with Button138Click, Button139Click, Button141Click and Button142Click
    // in that order. All four carry writesBelowFirmware 300, only step 23 carries endFromFirmware
    // 300, and only step 26 is an end step.
    for (int k = 0; k < 4; ++k) {
        Step c = always(23 + k, coefficients[k]);
        c.writesBelowFirmware = 300;
        if (k == 0)
            c.endFromFirmware = 300;
        // Set for every k, so end is true for step 26 and false for steps 23..25.
        c.end = k == 3;
        s.push_back(c);
    }
    // From 99 (the idle value): "write" of the temperature coefficients.
    s.push_back(always(100, "Button122Click"));
    // Ends the temperature-coefficient pair that step 100 opens.
    s.push_back(last(always(101, "Button123Click")));
    return s;
}

std::vector<Step> qjOil()
{
    std::vector<Step> s;
    s.push_back(marked(1, {"RadioButton5", "RadioButton6"}, "Button17Click"));
    // Steps 2..7 pair Edit20..Edit25 with Button19Click..Button24Click, so the panel step that
    // follows is number 8.
    series(s, 2, editRange(20, 25), 19);
    s.push_back(last(marked(8, {"Panel9"}, "Button18Click")));
    return s;
}

std::vector<Step> qjOil2()
{
    std::vector<Step> s;
    // Numbered one by one, because neither the edit numbers nor the button numbers of these eleven
    // steps run in order.
    s.push_back(marked(1, {"RadioButton55", "RadioButton56"}, "Button286Click"));
    s.push_back(marked(2, {"Edit219"}, "Button296Click"));
    s.push_back(marked(3, {"Edit218"}, "Button297Click"));
    s.push_back(marked(4, {"Edit223"}, "Button289Click"));
    s.push_back(marked(5, {"Edit222"}, "Button290Click"));
    s.push_back(marked(6, {"Edit220"}, "Button298Click"));
    s.push_back(marked(7, {"Edit221"}, "Button287Click"));
    s.push_back(marked(8, {"Panel73"}, "Button295Click"));
    s.push_back(marked(9, {"Edit226"}, "Button291Click"));
    s.push_back(marked(10, {"Edit227"}, "Button292Click"));
    s.push_back(last(marked(11, {"Edit254"}, "Button317Click")));
    return s;
}

std::vector<Step> turbidity2()
{
    std::vector<Step> s;
    s.push_back(marked(1, {"RadioButton65", "RadioButton66"}, "Button328Click"));
    s.push_back(marked(2, {"Edit244"}, "Button314Click"));
    s.push_back(marked(3, {"Edit243"}, "Button310Click"));
    s.push_back(marked(4, {"Edit277"}, "Button347Click"));
    s.push_back(marked(5, {"Edit278"}, "Button348Click"));
    s.push_back(last(marked(6, {"Edit250"}, "Button318Click")));
    return s;
}

std::vector<Step> turbidity()
{
    std::vector<Step> s;
    s.push_back(marked(1, {"RadioButton23", "RadioButton24"}, "Button82Click"));
    // Steps 2..7 pair Edit81..Edit86 with Button83Click..Button88Click, and the radio step 8 takes
    // the next button, Button89Click.
    series(s, 2, editRange(81, 86), 83);
    s.push_back(marked(8, {"RadioButton25", "RadioButton26"}, "Button89Click"));
    s.push_back(marked(9, {"Edit87"}, "Button90Click"));
    s.push_back(marked(10, {"Edit88"}, "Button102Click"));
    s.push_back(marked(11, {"Edit89"}, "Button103Click"));
    s.push_back(marked(12, {"Edit118"}, "Button148Click"));
    s.push_back(marked(13, {"Edit119"}, "Button149Click"));
    s.push_back(last(marked(14, {"Edit169"}, "Button220Click")));
    return s;
}

std::vector<Step> rohoel()
{
    std::vector<Step> s;
    s.push_back(marked(1, {"RadioButton43", "RadioButton44"}, "Button179Click"));
    // Steps 2..7 pair Edit142..Edit147 with Button180Click..Button185Click.
    series(s, 2, editRange(142, 147), 180);
    s.push_back(marked(8, {"RadioButton49", "RadioButton50"}, "Button186Click"));
    s.push_back(last(marked(9, {"Edit148"}, "Button187Click")));
    return s;
}

std::vector<Step> ph()
{
    std::vector<Step> s;
    // Steps 1..6 pair Edit10 and Edit14..Edit18 with Button25Click..Button30Click. The second
    // series gives steps 7..12, with Edit26..Edit31 and Button31Click..Button36Click.
    series(s, 1, QStringList{"Edit10"} + editRange(14, 18), 25);
    series(s, 7, editRange(26, 31), 31);
    // Step 13 ends the group before the pre-calibration steps from 21 on.
    s.push_back(last(marked(13, {"RadioButton7", "RadioButton8"}, "Button1Click")));
    preCalibration(s);
    return s;
}

std::vector<Step> o2()
{
    std::vector<Step> s;
    s.push_back(marked(1, {"RadioButton9", "RadioButton10"}, "Button37Click"));
    s.push_back(marked(2, {"RadioButton11", "RadioButton12"}, "Button38Click"));
    // Steps 3..8 use Edit34..Edit39 with Button39Click..Button44Click, then steps 9..14 use
    // Edit40..Edit45 with Button45Click..Button50Click.
    series(s, 3, editRange(34, 39), 39);
    series(s, 9, editRange(40, 45), 45);
    // Makes step 14 the end; back() is valid because the series just appended six steps.
    s.back().end = true;
    preCalibration(s);
    return s;
}

// Redox and ISE: termination, A0..A5, A0_T..A5_T.
std::vector<Step> analysis(const QStringList &radios, const char *termination, int firstEdit, int firstButton)
{
    std::vector<Step> s;
    s.push_back(marked(1, radios, termination));
    // For Redox (firstEdit 51, firstButton 53) this gives steps 2..7 with Edit51..Edit56 and
    // Button53Click..Button58Click, then steps 8..13 with Edit57..Edit62 and
    // Button59Click..Button64Click.
    series(s, 2, editRange(firstEdit, firstEdit + 5), firstButton);
    series(s, 8, editRange(firstEdit + 6, firstEdit + 11), firstButton + 6);
    // Step 13 ends the group, because the radio step and the two six-edit series always give
    // thirteen steps.
    s.back().end = true;
    preCalibration(s);
    return s;
}

// Two channels of six coefficients (current in/out, voltage in).
std::vector<Step> twoChannels(const QStringList &channel1, int firstButton1, const QStringList &channel2,
                              int firstButton2)
{
    std::vector<Step> s;
    // Channel 2 starts at step 7, so the numbering assumes channel1 holds exactly six names; any
    // other count leaves a gap or repeats numbers.
    series(s, 1, channel1, firstButton1);
    series(s, 7, channel2, firstButton2);
    // Needs at least one name across the two lists, since back() on an empty vector is undefined.
    s.back().end = true;
    preCalibration(s);
    return s;
}

std::vector<Step> puls()
{
    std::vector<Step> s;
    // Eighteen steps in two runs of nine, each run opened by a panel mark (Panel65, then Panel66);
    // only step 18 ends.
    s.push_back(marked(1, {"Panel65"}, "Button232Click"));
    s.push_back(marked(2, {"Edit184"}, "Button236Click"));
    s.push_back(marked(3, {"Edit180"}, "Button230Click"));
    s.push_back(marked(4, {"Edit176"}, "Button227Click"));
    s.push_back(marked(5, {"Edit177"}, "Button228Click"));
    s.push_back(marked(6, {"Edit186"}, "Button238Click"));
    s.push_back(marked(7, {"Edit187"}, "Button239Click"));
    s.push_back(marked(8, {"Edit188"}, "Button241Click"));
    s.push_back(marked(9, {"Edit189"}, "Button242Click"));
    s.push_back(marked(10, {"Panel66"}, "Button233Click"));
    s.push_back(marked(11, {"Edit185"}, "Button237Click"));
    s.push_back(marked(12, {"Edit181"}, "Button231Click"));
    s.push_back(marked(13, {"Edit182"}, "Button234Click"));
    s.push_back(marked(14, {"Edit183"}, "Button235Click"));
    s.push_back(marked(15, {"Edit190"}, "Button243Click"));
    s.push_back(marked(16, {"Edit191"}, "Button244Click"));
    s.push_back(marked(17, {"Edit192"}, "Button245Click"));
    s.push_back(last(marked(18, {"Edit193"}, "Button246Click")));
    preCalibration(s);
    return s;
}

std::vector<Step> relais()
{
    std::vector<Step> s;
    // Four edits as steps 1..4; step 4 is the end before the pre-calibration steps.
    s.push_back(marked(1, {"Edit170"}, "Button221Click"));
    s.push_back(marked(2, {"Edit171"}, "Button222Click"));
    s.push_back(marked(3, {"Edit172"}, "Button223Click"));
    s.push_back(last(marked(4, {"Edit173"}, "Button224Click")));
    preCalibration(s);
    return s;
}

// One table entry per device type, holding what gets copied into the matching DeviceTypeRow. steps
// is a plain function pointer, to which the captureless lambdas in the table convert.
struct Rows {
    int code;
    End end;
    std::vector<Step> (*steps)();
    const char *prefix;
    QStringList header;
};

} // namespace

void AddWriteChangesRows(std::vector<DeviceTypeRow> &rows)
{
    // Entries with an empty prefix and header (Stromout, Relais, Mbcan) still overwrite those
    // fields, with empty values.
    const Rows table[] = {
        {DeviceLf, End::Module, conductivity, "Conductivity_",
         {"IDS_96", "@ComboBox2", " ", "@Label21", ";", "@ComboBox3", " ", "@Label22", ";", "@ComboBox4", " ",
          "@Label23", ";"}},
        {DeviceQjOil, End::Sensor, qjOil, "Quenor_Oil_", {"IDS_97"}},
        {DeviceQjOil2, End::Sensor, qjOil2, "Quenor_Oil_", {"DateTime;Fluorescence ppm;"}},
        {DeviceTurbidity, End::Sensor, turbidity, "Quenor_Turb_", {"IDS_103"}},
        {DeviceTurbidity2, End::Sensor, turbidity2, "Quenor_Turb_", {"DateTime;Turbidity FNU;TSS mg/l"}},
        {DeviceRohoel, End::Sensor, rohoel, "Quenor_CrudeOil_", {"IDS_127"}},
        {DevicePh, End::Module, ph, "Ostrel_pH_", {"IDS_98"}},
        {DeviceO2, End::Module, o2, "Ostrel_O2_", {"IDS_99", "@Label74", "IDS_100"}},
        {DeviceRedox, End::Module,
         [] { return analysis({"RadioButton13", "RadioButton14"}, "Button52Click", 51, 53); }, "Ostrel_Redox_",
         {"IDS_102"}},
        {DeviceIse, End::Module,
         [] { return analysis({"RadioButton15", "RadioButton16"}, "Button65Click", 65, 66); }, "Ostrel_ISE_",
         {"IDS_101"}},
        {DeviceStrom, End::Module, [] { return twoChannels(editRange(121, 126), 159, editRange(127, 132), 165); },
         "Ostrel_Current_", {"IDS_126"}},
        {DeviceVoltage, End::Module,
         [] { return twoChannels(QStringList{"Edit202"} + editRange(204, 208), 270, editRange(209, 214), 276); },
         "Ostrel_Voltage_", {"DateTime;Voltage1;Voltage2"}},
        {DeviceStromout, End::Module,
         [] { return twoChannels(editRange(157, 162), 204, editRange(163, 168), 210); }, "", {}},
        {DevicePuls, End::Module, puls, "Ostrel Digital IN_", {"IDS_157"}},
        {DeviceRelais, End::Module, relais, "", {}},
        // The Modbus-CAN module has no "write changes".
        {DeviceMbcan, End::None, [] { return std::vector<Step>(); }, "", {}},
    };
    // Only the first row with a matching code is filled. A table entry whose code is not in rows
    // is skipped, and rows whose codes are absent from the table keep their fields.
    for (const Rows &t : table) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](const DeviceTypeRow &r) { return r.code == t.code; });
        if (it == rows.end())
            continue;
        it->writeEnd = t.end;
        // The builder runs here, so each call produces fresh step vectors; DeviceMbcan gets an
        // empty one together with End::None.
        it->writeSteps = t.steps();
        it->settingsPrefix = QString::fromUtf8(t.prefix);
        it->logHeader = t.header;
        // The second-generation sensors have no settings-file contents: the file
        // that "Save" opened stays as it was.
        if (t.code == DeviceQjOil2 || t.code == DeviceTurbidity2) {
            // Only the two second-generation types get these replacement handlers; every other row
            // keeps the save and load handlers it already had.
            it->saveSettingsFile = [](QIODevice &) { Dialogs::message("not yet implemented"); };
            it->loadSettingsFile = [](QIODevice &) { Dialogs::message("not yet implemented"); };
        }
    }
}

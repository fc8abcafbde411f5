// Per-type data of the fitting page and of "apply coefficients": captions and
// capture rules of the page, coefficient edits, registers and questions.
#include "app/DeviceTypes.h"

#include <algorithm>

namespace {

// Builds the names "Edit<first>" to "Edit<last>", both ends included. For example, Numbered(113,
// 116) gives Edit113, Edit114, Edit115 and Edit116, which is four names. When first is greater
// than last, the list is empty.
QStringList Numbered(int first, int last)
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names << QStringLiteral("Edit%1").arg(i);
    return names;
}

// Returns the first row with this code, or nullptr when the table holds no such device type.
DeviceTypeRow *Row(std::vector<DeviceTypeRow> &rows, int code)
{
    auto it = std::find_if(rows.begin(), rows.end(), [code](const DeviceTypeRow &r) { return r.code == code; });
    return it == rows.end() ? nullptr : &*it;
}

} // namespace

// Fills two parts of each matching row in two passes. The first pass sets the coefficient-write
// settings from the table below. The second sets the fitting page captions and flags by device
// code.
void AddFittingRows(std::vector<DeviceTypeRow> &rows)
{
    // question is either a localisation key or literal text. edits and edits2 name the edit fields
    // of the first and second channel. readBack and rangeSets are copied unchanged into
    // coefficientWrite.
    struct Coefficients {
        int code;
        const char *question;
        QStringList edits, edits2;
        bool readBack;
        bool rangeSets;
    };
    // A0..A5 in register order 20, 22, .., 30 (channel 2 from 36).
    const Coefficients coefficients[] = {
        {DeviceLf, "IDS_86", Numbered(113, 116), {}, false, true},
        {DeviceQjOil, "IDS_88", Numbered(20, 25), {}, true, false},
        {DeviceQjOil2, "IDS_88", {"Edit219", "Edit218", "Edit223", "Edit222", "Edit220", "Edit221"}, {}, true, false},
        {DeviceTurbidity2, "IDS_88", {"Edit242", "Edit247", "Edit245", "Edit246", "Edit249", "Edit248"}, {}, true,
         false},
        {DeviceTurbidity, "IDS_89", Numbered(81, 86), {}, true, false},
        {DeviceRohoel, "IDS_125", Numbered(142, 147), {}, false, false},
        {DevicePh, "IDS_90", QStringList{"Edit10"} + Numbered(14, 18), {}, false, false},
        {DeviceRedox, "IDS_91", Numbered(51, 56), {}, false, false},
        {DeviceIse, "IDS_92", Numbered(65, 70), {}, false, false},
        // Filled by the O2 calibration itself; "apply coefficients" leaves it alone.
        {DeviceO2, "", Numbered(34, 39), {}, false, false},
        {DeviceStrom, "IDS_93", Numbered(121, 126), Numbered(127, 132), false, false},
        {DeviceStromout, "IDS_148", Numbered(157, 162), Numbered(163, 168), false, false},
        {DeviceVoltage, "Write coefficients to Ostrel Voltage Input?", QStringList{"Edit202"} + Numbered(204, 208),
         Numbered(209, 214), false, false},
    };
    // A code that has no row in the table is skipped, so the order of the list does not matter.
    for (const Coefficients &c : coefficients) {
        DeviceTypeRow *r = Row(rows, c.code);
        if (!r)
            continue;
        r->coefficientWrite.question = QString::fromUtf8(c.question);
        // Lists differ in length. DeviceLf has four names, Numbered(113, 116). DevicePh has six:
        // Edit10 followed by Edit14 to Edit18.
        r->coefficientWrite.edits = c.edits;
        r->coefficientWrite.edits2 = c.edits2;
        r->coefficientWrite.readBack = c.readBack;
        r->coefficientWrite.rangeSets = c.rangeSets;
    }

    // Types that no case names keep whatever FittingSetup values their rows already had.
    for (DeviceTypeRow &r : rows) {
        DeviceTypeRow::FittingSetup &f = r.fittingSetup;
        switch (r.code) {
        case DeviceLf:
            // The value caption follows the range; the page sets it when shown.
            f.keyCaption = "Counts";
            f.conductivity = true;
            break;
        case DeviceQjOil:
        case DeviceQjOil2:
            f.valueCaption = "IDS_80";
            f.average = true;
            f.levelPanel = true;
            break;
        case DeviceTurbidity2:
            f.valueCaption = "measured value [FNU]";
            f.levelPanel = true;
            break;
        case DeviceStrom:
            f.valueCaption = "IDS_82";
            break;
        case DeviceIse:
            f.leftAxis = "IDS_83";
            f.logarithm = true;
            break;
        case DeviceStromout:
            f.measureHidden = true;
            f.keyCaption = "IDS_85";
            f.valueCaption = "IDS_142";
            f.leftAxis = "IDS_143";
            f.bottomAxis = "IDS_85";
            break;
        case DeviceVoltage:
            f.valueCaption = "measured value [mV]";
            break;
        default:
            break;
        }
    }
}

#include "app/DeviceTypes.h"

#include "platform/localisation.h"

#include <algorithm>

QString TextOf(const QString &keyOrText)
{
    return keyOrText.startsWith("IDS_") ? T(keyOrText) : keyOrText;
}

std::vector<DeviceTypeRow> DefaultDeviceTypeTable()
{
    auto row = [](int code, const char *name, std::vector<uint8_t> codes, const char *options) {
        DeviceTypeRow r;
        r.code = code;
        r.name = QString::fromUtf8(name);
        r.requestCodes = std::move(codes);
        r.optionsPage = QString::fromUtf8(options);
        return r;
    };
    std::vector<DeviceTypeRow> rows = {
        row(DeviceLf, "Conductivity", {2, 3, 18}, "TabSheet3"),
        row(DeviceQjOil, "Quenor Oil in water", {4, 5}, "TabSheet10"),
        row(DevicePh, "Ostrel pH", {6, 7}, "TabSheet12"),
        row(DeviceO2, "Ostrel O2", {8, 9}, "TabSheet15"),
        row(DeviceIse, "Ostrel ISE", {12, 13}, "TabSheet21"),
        row(DeviceRedox, "Ostrel Redox", {10, 11}, "TabSheet18"),
        row(DeviceVoltage, "Ostrel Voltage In", {31, 32}, "TabSheet52"),
        row(DeviceMbcan, "Ostrel Modbus-CAN", {14}, "TabSheet24"),
        row(DeviceTurbidity, "Quenor Turbidity", {15, 16}, "TabSheet25"),
        row(DeviceStromout, "Ostrel Current Out", {23}, "TabSheet41"),
        row(DeviceStrom, "Ostrel Current In", {19, 20}, "TabSheet34"),
        row(DevicePuls, "Ostrel Pulse Input", {25, 26}, "TabSheet44"),
        row(DeviceRelais, "Ostrel Relay", {24}, "TabSheet43"),
        row(DeviceRohoel, "Quenor Crude oil", {21, 22}, "TabSheet37"),
        row(DeviceQjOil2, "Quenor+ Oil in water", {27, 28}, "TabSheet55"),
        row(DeviceTurbidity2, "Quenor+ Turbidity", {29, 30}, "TabSheet59"),
    };

    struct Pages {
        int code;
        const char *parameter, *calibration, *measuring, *wiper;
    };
    // Pages of the tree children; nullptr: the type has no such child.
    const Pages pages[] = {
        {DeviceLf, "TabSheet3", nullptr, "TabSheet4", nullptr},
        {DeviceQjOil, "TabSheet10", "TabSheet9", "TabSheet11", nullptr},
        {DevicePh, "TabSheet12", "TabSheet14", "TabSheet13", nullptr},
        {DeviceO2, "TabSheet15", "TabSheet17", "TabSheet16", nullptr},
        {DeviceIse, "TabSheet21", "TabSheet23", "TabSheet22", nullptr},
        {DeviceRedox, "TabSheet18", "TabSheet20", "TabSheet19", nullptr},
        {DeviceVoltage, "TabSheet52", "TabSheet54", "TabSheet53", nullptr},
        {DeviceMbcan, "TabSheet24", nullptr, nullptr, nullptr},
        {DeviceTurbidity, "TabSheet25", nullptr, "TabSheet26", nullptr},
        {DeviceStromout, "TabSheet41", "TabSheet42", nullptr, nullptr},
        {DeviceStrom, "TabSheet34", "TabSheet36", "TabSheet35", nullptr},
        {DevicePuls, "TabSheet44", nullptr, "TabSheet45", nullptr},
        {DeviceRelais, "TabSheet43", nullptr, nullptr, nullptr},
        {DeviceRohoel, "TabSheet37", "TabSheet27", "TabSheet38", nullptr},
        {DeviceQjOil2, "TabSheet55", "TabSheet57", "TabSheet56", "TabSheet63"},
        {DeviceTurbidity2, "TabSheet59", nullptr, "TabSheet60", "TabSheet63"},
    };
    for (const Pages &p : pages) {
        DeviceTypeRow &r = *std::find_if(rows.begin(), rows.end(), [&](auto &x) { return x.code == p.code; });
        r.treeChildren.push_back({"IDS_26", "TabSheet2"});
        r.treeChildren.push_back({"IDS_27", p.parameter});
        if (p.calibration)
            r.treeChildren.push_back({"IDS_28", p.calibration});
        if (p.measuring)
            r.treeChildren.push_back({"IDS_30", p.measuring});
        if (p.wiper)
            r.treeChildren.push_back({"Wiper", p.wiper});
    }

    struct Data {
        int code;
        const char *b12, *b13;
        bool v13;
        const char *b14;
        bool v14;
        const char *t1, *t2, *t3;
        LiveRequest live;
    };
    // Data page buttons, monitor titles and live reads.
    const Data data[] = {
        {DeviceLf, "", "", true, "", true, "", "", "", {3, 0x0100, 18}},
        {DeviceQjOil, "IDS_36", "IDS_37", true, "", false, "IDS_68", "IDS_75", "", {5, 0x0101, 14}},
        {DeviceQjOil2, "IDS_36", "IDS_37", false, "", false, "IDS_68", "IDS_75", "", {28, 0x0100, 25}},
        {DevicePh, "IDS_38", "IDS_39", true, "", false, "IDS_38", "IDS_76", "", {7, 0x0101, 14}},
        {DeviceO2, "IDS_42", "IDS_39", true, "", false, "", "IDS_76", "", {9, 0x0101, 14}},
        {DeviceIse, "IDS_46", "IDS_39", true, "", false, "IDS_72", "IDS_76", "", {13, 0x0101, 14}},
        {DeviceRedox, "IDS_44", "IDS_39", true, "", false, "IDS_71", "IDS_76", "", {11, 0x0101, 14}},
        {DeviceVoltage, "Voltage 1", "Voltage 2", true, "", false, "Voltage Input 1", "Voltage Input 2", "",
         {32, 0x0101, 14}},
        {DeviceTurbidity, "IDS_48", "IDS_39", true, "IDS_50", true, "IDS_73", "IDS_76", "IDS_78",
         {16, 0x0100, 20}},
        {DeviceStrom, "IDS_40", "IDS_41", true, "", false, "IDS_74", "IDS_77", "", {20, 0x0101, 14}},
        {DevicePuls, "IDS_153", "IDS_154", true, "", false, "IDS_153", "IDS_154", "", {26, 0x0101, 14}},
        {DeviceRohoel, "IDS_122", "", false, "", false, "IDS_124", "", "", {22, 0x0100, 20}},
        {DeviceTurbidity2, "IDS_48", "IDS_50", true, "IDS_39", false, "IDS_73", "IDS_78", "IDS_76",
         {30, 0x0100, 25}},
    };
    for (const Data &d : data) {
        DeviceTypeRow &r = *std::find_if(rows.begin(), rows.end(), [&](auto &x) { return x.code == d.code; });
        r.dataButtons[0] = {d.b12, true};
        r.dataButtons[1] = {d.b13, d.v13};
        r.dataButtons[2] = {d.b14, d.v14};
        r.monitorTitles[0] = d.t1;
        r.monitorTitles[1] = d.t2;
        r.monitorTitles[2] = d.t3;
        r.live = d.live;
    }
    for (DeviceTypeRow &r : rows) {
        if (r.code == DeviceMbcan || r.code == DeviceStromout || r.code == DeviceRelais)
            r.dataRoot = false;
        if (r.code == DeviceMbcan || r.code == DeviceRelais)
            r.configurationMenu = false;
        if (r.code == DeviceTurbidity)
            r.button13HiddenFromFirmware = 300;
    }
    AddWriteChangesRows(rows);
    AddFittingRows(rows);
    return rows;
}

DeviceTypeRow *DeviceTypeTable::find(int code)
{
    for (DeviceTypeRow &r : m_rows)
        if (r.code == code)
            return &r;
    return nullptr;
}

const DeviceTypeRow *DeviceTypeTable::find(int code) const
{
    return const_cast<DeviceTypeTable *>(this)->find(code);
}

DeviceTypeRow *DeviceTypeTable::forRequest(uint8_t requestCode)
{
    for (DeviceTypeRow &r : m_rows)
        for (uint8_t c : r.requestCodes)
            if (c == requestCode)
                return r.receive ? &r : nullptr;
    return nullptr;
}

// One row per device type: what the original chose by a switch on the device type.
// Static facts live in the default table; each device's page class binds its
// handlers into the main window's copy when it is created.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

enum DeviceTypes : int {
    DeviceLf = 101,
    DeviceQjOil = 102,
    DevicePh = 103,
    DeviceO2 = 104,
    DeviceIse = 105,
    DeviceRedox = 106,
    DeviceVoltage = 107,
    DeviceMbcan = 108,
    DeviceTurbidity = 109,
    DeviceStromout = 110,
    DeviceStrom = 111,
    DevicePuls = 112,
    DeviceRelais = 113,
    DeviceRohoel = 114,
    DeviceQjOil2 = 115,
    DeviceTurbidity2 = 116,
};

// A text that is either a key ("IDS_36") or a fixed text ("Voltage 1").
QString TextOf(const QString &keyOrText);

struct TreeChild {
    QString text;        // key or fixed text
    QString page;        // page it opens; empty when it opens none
};

struct DataButton {
    QString caption;     // key or fixed text; empty leaves the caption as it is
    bool visible = true;
};

struct LiveRequest {
    uint8_t requestCode = 0;   // 0: the type has no live request
    uint16_t start = 0;
    uint16_t count = 0;
};

struct DeviceTypeRow {
    int code = 0;
    QString name;                    // device name of the tree node and the "Device" field
    std::vector<uint8_t> requestCodes;   // answers that go to this type's decoder
    QString optionsPage;             // page whose Tag counts the configuration-read steps
    QString settingsPrefix;          // settings-file name prefix
    std::vector<TreeChild> treeChildren; // Info, Parameter, Calibration, Measuring, Wiper as present
    bool dataRoot = true;            // "Data Processing" root with its "Data" child
    bool configurationMenu = true;   // "Configuration" menu after identification
    DataButton dataButtons[3];       // Button12..Button14 of the data page
    int button13HiddenFromFirmware = 0;  // Button13 hidden from this firmware on (0: never)
    QString monitorTitles[3];        // chart titles of the monitor windows; empty leaves them
    LiveRequest live;

    // Bound by the device's page class.
    std::function<void(uint8_t)> receive;        // Receive<Dev>
    std::function<void()> readConfigStep;        // ReadConfigStep<Dev>
    std::function<void()> clearChangeMarks;      // Clear<Dev>ChangeMarks
    std::function<void()> saveSettings;          // Save<Dev>Settings
    std::function<void()> loadSettings;          // Load<Dev>Settings
    std::function<void()> readToggle;            // the measuring page's read button
    // --- write-changes sequencer and settings files (filled by their rows file) ---

    // --- fitting workbench and coefficient sequencer (filled by their rows file) ---

    // Overrides where the texts depend on the device's own pages.
    std::function<QString(int window)> monitorTitle;
    std::function<QString(int button)> dataButtonCaption;
};

// The sixteen types with their static facts.
std::vector<DeviceTypeRow> DefaultDeviceTypeTable();
// Rows' data kept beside the features that use them.
void AddWriteChangesRows(std::vector<DeviceTypeRow> &rows);
void AddFittingRows(std::vector<DeviceTypeRow> &rows);

class DeviceTypeTable {
public:
    DeviceTypeTable() : m_rows(DefaultDeviceTypeTable()) {}
    DeviceTypeRow *find(int code);
    const DeviceTypeRow *find(int code) const;
    // The row whose decoder owns an answer code; nullptr when none is bound.
    DeviceTypeRow *forRequest(uint8_t requestCode);
    std::vector<DeviceTypeRow> &rows() { return m_rows; }

private:
    std::vector<DeviceTypeRow> m_rows;
};

// One row per device type: everything that differs between device types.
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
// The tree child that opens a type's production page, in the active language.
QString ProductionNodeText();

struct TreeChild {
    QString text;        // key or fixed text
    QString page;        // page it opens; empty when it opens none
    class QWidget *widget = nullptr;   // that page, resolved when the device registers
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
    class QWidget *options = nullptr;    // that page, resolved when the device registers
    QString settingsPrefix;          // settings-file name prefix
    std::vector<TreeChild> treeChildren; // Info, Parameter, Calibration, Measuring, Wiper as present
    // Production page, reached by a "Production" child after the others (so
    // their indices hold); empty: the type has none in the tree.
    QString productionPage;
    class QWidget *production = nullptr;   // that page, resolved when the device registers
    bool dataRoot = true;            // "Data Processing" root with its "Data" child
    bool configurationMenu = true;   // "Configuration" menu after identification
    DataButton dataButtons[3];       // Button12..Button14 of the data page
    int button13HiddenFromFirmware = 0;  // Button13 hidden from this firmware on (0: never)
    QString monitorTitles[3];        // chart titles of the monitor windows; empty leaves them
    LiveRequest live;
    // Pages whose showing stops the cyclic read (production pages) or moves on
    // to the fitting page (calibration pages).
    QStringList pagesStoppingRead;
    QStringList pagesOpeningFitting;
    // Those pages, resolved when the device registers.
    std::vector<class QWidget *> stoppingRead, openingFitting;

    // Added to the serial register for the serial number as shown and typed.
    long shownSerialOffset = 0;

    // The device that serves this row; set when the device registers.
    class Device *device = nullptr;
    // A row without pages yet: its names are not resolved and nothing is bound.
    bool pending = false;
    // "Start" clears the type's change marks.
    bool clearMarksOnSearch = true;
    // The coefficient sequencer's end clears the type's change marks.
    bool clearMarksAfterCoefficients = false;
    // Shown in place of the information page's firmware text when the firmware is in range.
    struct FirmwareVariant {
        int from = 0, to = 0;
        QString suffix;
    } firmwareVariant;

    // --- write-changes sequencer and settings files (filled by their rows file) ---
    // One step of the write-changes run: on the tick whose counter equals
    // `number` the named write handler runs when one of `marks` carries a
    // change mark (no marks: it always runs).
    struct WriteStep {
        int number = 0;
        QStringList marks;
        QString handler;              // a page write handler by name ("Button6Click")
        int writesBelowFirmware = 0;  // non-zero: writes only below this firmware
        bool end = false;             // the run ends after this step
        int endBelowFirmware = 0;     // non-zero: also ends here below this firmware
        int endFromFirmware = 0;      // non-zero: also ends here from this firmware on
        // Resolved when the device registers.
        std::function<bool()> run;
        std::vector<class QWidget *> markWidgets;
        bool endsRun(int firmware) const
        {
            return end || (endBelowFirmware && firmware < endBelowFirmware)
                || (endFromFirmware && firmware >= endFromFirmware);
        }
    };
    // "module": 250 ms pause, then texts and read-back; "sensor": texts, then
    // the read-back 2000 ms after the end.
    enum class WriteEnd { None, Module, Sensor };
    std::vector<WriteStep> writeSteps;
    WriteEnd writeEnd = WriteEnd::None;
    // Header line of the measurement log: keys ("IDS_96"), fixed texts, and
    // "@Name" for the text of a control of the main window.
    QStringList logHeader;
    // Resolved when the device registers: per item the combo or label of an
    // "@Name", null for the others.
    std::vector<const class QWidget *> logHeaderControls;
    // No settings-file contents: "Save" and "Load" say so.
    bool settingsNotImplemented = false;
    // "Load" and "Save" are offered in the "Configuration" menu.
    bool settingsFile = true;

    // --- fitting workbench and coefficient sequencer (filled by their rows file) ---
    // Fitting page set-up of the type (TabSheet6Show).
    struct FittingSetup {
        QString keyCaption = "IDS_139";       // key column: raw value
        QString valueCaption = "IDS_85";      // value column: reference
        QString leftAxis = "IDS_79";
        QString bottomAxis = "IDS_128";
        bool measureHidden = false;           // no live value to capture
        bool average = false;                 // captured values pass the 45-sample average
        bool levelPanel = false;              // signal-level panel Panel50 shown
        bool logarithm = false;               // fit against log10 of the references
        bool conductivity = false;            // reference cells "value   temperature"
    } fittingSetup;
    // What "apply coefficients" fills and the coefficient sequencer writes.
    struct CoefficientWrite {
        QString question;                     // key or fixed text; empty: nothing to apply
        QStringList edits;                    // A0..A5 (channel 1 of two-channel modules)
        QStringList edits2;                   // channel 2; empty for one-channel types
        uint16_t firstRegister = 20;          // A0 of channel 1; A(i) at +2i
        uint16_t firstRegister2 = 36;         // A0 of channel 2
        uint8_t function = 16;
        bool readBack = false;                // configuration read 2 s after the run
        // Resolved when the device registers.
        std::vector<class QLineEdit *> fields, fields2;
    } coefficientWrite;

    // --- production record: what the database asks of the type ---
    struct Record {
        QString serialField;             // the production page's serial field ("Edit102"); empty: none
        QStringList nextFreeButtons;     // its "Next free No" buttons ("Button157", the wizard's "Button258")
        QStringList toDatabaseButtons;   // its "--> Database" buttons ("Button155")
        bool firstGeneration = false;    // red number, no number in the write button's caption
        bool ownPage = true;             // the sensor's own production tab, not the modules' shared one
        bool confirm = true;             // the writer asks whether all tests and settings are done
        bool dataSheetFirst = false;     // the writer hands over to the test protocol's data sheet first
        QString massUnitChoice;          // the radio button choosing mg/l, shown on the review page
        bool activeSet = false;          // the record stores the coefficient set the range chose
        // Resolved when the device registers.
        class QLineEdit *serial = nullptr;
        std::vector<class QAbstractButton *> nextFree, toDatabase;
        class QRadioButton *massUnit = nullptr;
    } record;

    // --- test protocol: what the protocol window makes for the type ---
    enum class ProtocolSheet {
        None,           // the window offers no sheet of its own
        Conductivity,   // certificates and the data sheet, ini and resistor grids
        Quenor,         // the first-generation oil sensor's test protocol
        // The plus sensors' protocol with its validation rows: the oil sensor's
        // and the turbidity sensor's (their own record, template and title).
        QuenorPlusOil,
        QuenorPlusTurbidity,
    };
    ProtocolSheet protocolSheet = ProtocolSheet::None;

    // The last step number of the write-changes run (0: no steps).
    int lastWriteStep() const;

    // The type's item of the hidden "Module" menu: its place there (0: none), object name and text.
    struct MenuItem { int place = 0; QString name, text; } moduleMenuItem;
};

// Building blocks of the rows' step lists.
namespace steps {
using Step = DeviceTypeRow::WriteStep;
// A marked setting's step: `marks` decide, `handler` writes.
Step Marked(int number, QStringList marks, const QString &handler);
// A step that always writes.
Step Always(int number, const QString &handler);
// The run ends after this step.
Step Last(Step s);
// Steps first, first+1, ...: each runs its handler when its edit carries a change mark.
void Series(std::vector<Step> &steps, int first, const QStringList &edits, const QStringList &handlers);
} // namespace steps

// Rows and devices. A device's rows are checked when it registers: every
// handler and control they name must exist, and a type is served once.
class DeviceTypeTable {
public:
    DeviceTypeRow *find(int code);
    const DeviceTypeRow *find(int code) const;
    // The row whose device decodes an answer code; nullptr when none does.
    DeviceTypeRow *forRequest(uint8_t requestCode);
    std::vector<DeviceTypeRow> &rows() { return m_rows; }
    const std::vector<DeviceTypeRow> &rows() const { return m_rows; }
    void add(DeviceTypeRow row);

private:
    std::vector<DeviceTypeRow> m_rows;
};

// The shown serial offset of a type's row; 0 for a type without one.
long ShownSerialOffset(const DeviceTypeTable &table, int code);

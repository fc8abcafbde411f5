// The analysis modules as rows of data: one row per module type names its
// request codes, pages, controls, write handlers, step order, log header,
// settings-file texts and record. One page class (Main_module) and one decoder
// (Receive_module) are driven by these rows.
#pragma once

#include "app/DeviceTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The coefficients of one polynomial (A0..A5, or A0 and A1), each with its "write" button.
struct ModuleCoefficients {
    QString group;                 // objectName of the group box
    QString caption, captionDe;
    QStringList edits;             // A0..
    QStringList buttons;           // their "write" buttons; handler = button + "Click"
    uint16_t firstRegister = 20;   // A(i) at firstRegister + 2i
    QStringList statuses;          // status text of each write (key or fixed text)
    QStringList labels;            // row captions; empty: "A0".."A5"
    QString settingsHeading;       // line before the group in the settings file
    QString settingsKey;           // written key: "A%1:", "A%1_T:", "A%1_1:"
    QStringList loadKeys;          // keys the reader searches; empty: the written keys
    int valueColumn = 0;           // column of a read value; 0: after the key and its blank
    float *record = nullptr;       // one float per edit in the production record
};

// One request of the configuration read.
struct ModuleReadStep {
    enum Kind {
        Termination,               // an on/off register: `group` indexes the switches
        Unit,                      // the unit register, somewhere in the block
        Coefficients,              // `group` indexes the coefficient groups
        Settings,                  // each register of the block to the setting that holds it
    };
    uint16_t start = 0;
    uint16_t count = 0;
    Kind kind = Termination;
    int group = 0;
};

// An on/off register with its radio pair and "write" button (termination).
struct ModuleSwitch {
    QString group;                 // objectName of the group box
    QString caption = "RS485 / CAN Termination", captionDe = "RS485 / CAN Abschluss";
    QString on, off, write;
    QString panel;                 // frame around the radios where the form has one
    uint16_t reg = 211;
    QString status = "IDS_0";      // empty: the status bar is left as it is
};

// A 16-bit register setting with its own "write" button: a choice (combo
// index) or a whole number typed into an edit.
struct ModuleSetting {
    enum Kind { Choice, Integer };
    Kind kind = Choice;
    QString control;               // combo box or edit
    QString caption, captionDe;    // its label
    QString panel;                 // a choice's mark panel; empty: not marked
    QStringList items;             // a choice's items
    int valueOfFirst = 0;          // register value of item 0
    QString unitCaption;           // after the edit ("ms (0-255)")
    long long max = 0;             // a whole number above it is sent as it; below 0 refused
    QString write;
    uint16_t reg = 0;
    QString status;                // empty: the status bar is left as it is
    bool reRead = false;           // the configuration is read again 500 ms after the write
    int group = -1;                // written and saved with this coefficient group (-1: neither)
    QString settingsKey;           // "Typ IN1:": the value follows after a blank
    int valueColumn = 0;           // column of a loaded value (a choice: its one digit)
    uint16_t *record = nullptr;
    int32_t *record32 = nullptr;
};

// A value sent at once and kept nowhere (temporary output value): edit and "set".
struct ModuleTemporary {
    QString label, caption, captionDe;
    QString edit, button;
    uint16_t reg = 0;
    QString status;
};

// A value of the live block shown on the measuring page.
struct ModuleLiveValue {
    int offset = 0;                // registers from the block's start
    QString label, caption, captionDe;
    QString edit;
    QString unit;
    QString unitLabel;             // objectName of the unit label when the page switches it
    QString mirror;                // a further edit showing the value (calibration page)
};

// A unit register and its radio pair, read as a configuration step and
// written by its own button (oxygen: 0 mg/l, any other value %).
struct ModuleUnit {
    QString label;                 // group label; its Tag mirrors the module's unit
    QString panel;                 // holds the radio pair
    QString caption;
    QString first, second;         // firstValue / secondValue
    QString firstCaption, secondCaption;
    QString write;
    uint16_t reg = 0;
    QString status;
    QString valueUnitLabel;        // live value's unit label, captions below
    QString firstUnit, secondUnit;
    QString monitorTitle;          // monitor window 1: this + unit + "]"
    QString settingsLine;          // + caption of the checked radio
    bool isFloat = false;          // a float in reg, reg+1 (else one 16-bit register)
    float firstValue = 0, secondValue = 1;
    bool unknownOther = false;     // other values check neither radio (else the second)
    QString extraPanel = {};       // a further frame of the group
    QString onlyWithChoice = {};   // the group shows (and is read) only while this
    int onlyWithItem = -1;         // combo shows this item
    bool reRead = false;           // the configuration is read again 500 ms after the write
    uint16_t *record = nullptr;    // the value as read, truncated
    bool present() const { return !write.isEmpty(); }
};

// The calibration page of a one-point calibration (oxygen): raw value and
// temperature of the live answer, a reference for the unit 0, a read toggle
// twin of the measuring page's and the calibration button.
struct ModuleOnePoint {
    QString rawLabel, rawEdit, rawUnit;
    QString temperatureLabel, temperatureEdit;
    QString referenceLabel, referenceEdit, referenceCaption;
    QString readButton;
    QString button;
    QString firstCaption, secondCaption;   // button caption per unit
    QString missingReference, question;
    int pressure = 2, salinity = 3;        // coefficients of the first group read as inputs
    bool present() const { return !button.isEmpty(); }
};

// The calibration page of the two-channel modules: the channel label and
// the two buttons choosing the channel and showing the fitting page.
struct ModuleChannels {
    QString label;                 // this page's label
    QString caption = "Select Input", captionDe = QString::fromUtf8("Eingang wählen");
    QString calibrateCaption = "Calibrate Input %1", calibrateCaptionDe = "Eingang %1 kalibrieren";
    QString tagLabel = "Kanal";    // the label whose Tag holds the channel; both types share it
    QString calibrate1, calibrate2;
    int rawOffset2 = 11;           // raw value of channel 2
    bool present() const { return !calibrate1.isEmpty(); }
};

struct ModulePageName {
    QString name;                  // TabSheetN; empty: the module has no such page
    QString caption;               // tab caption
    bool present() const { return !name.isEmpty(); }
};

struct ModuleRow {
    int type = 0;
    QString name;                  // tree root and "Device" field
    uint8_t configCode = 0, liveCode = 0;   // liveCode 0: no live read
    ModulePageName options, measuring, calibration;

    // Termination (the first is the one "write changes" writes); CAN termination.
    std::vector<ModuleSwitch> switches;
    bool terminationFirst = false; // in the write-changes run
    bool terminationInWriteChanges = true;   // false: only its own "write" button writes it
    ModuleUnit unit;
    std::vector<ModuleSetting> settings;

    std::vector<ModuleCoefficients> coefficients;
    int coefficientDigits = 7;     // significant digits of the shown coefficients
    std::vector<ModuleTemporary> temporaries;
    QString writeChanges;          // "write changes" button; empty: the module has no run
    bool changeMarks = true;       // edited controls are marked
    std::vector<ModuleReadStep> readSteps;

    std::vector<ModuleLiveValue> live;   // go to LiveValues[0..], monitor windows 1.., log
    QString readButton;
    int rawOffset = 9;             // raw value for the fitting page (channel 1); -1: none
    bool measuringStopsRead = false;   // showing the measuring page stops the cyclic read
    ModuleOnePoint onePoint;
    ModuleChannels channels;

    QStringList logHeader;
    QString applyQuestion;         // "apply coefficients" of the fitting page
    DeviceTypeRow::FittingSetup fitting;
    QString settingsTitle;         // empty: no settings file
    bool settingsTermination = true;   // "Termination: " line
    QString settingsPrefix;
    DataButton dataButtons[3];
    QString monitorTitles[3];
    bool temperaturePresets = false;   // "Load Temp Coeff" fills the temperature group
    bool clearMarksOnSearch = true;
    bool clearMarksAfterCoefficients = true;
    QString productionPage;        // the shared production page, last child of the tree
    bool dataRoot = true;
    bool configurationMenu = true;
    DeviceTypeRow::FirmwareVariant firmwareVariant;
    DeviceTypeRow::MenuItem moduleMenuItem;
};

// The rows of the modules built so far.
const std::vector<ModuleRow> &ModuleRowTable();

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

// Six coefficients of one polynomial, each with its "write" button.
struct ModuleCoefficients {
    QString group;                 // objectName of the group box
    QString caption, captionDe;
    QStringList edits;             // A0..A5
    QStringList buttons;           // their "write" buttons; handler = button + "Click"
    uint16_t firstRegister = 20;   // A(i) at firstRegister + 2i
    QStringList statuses;          // status text of each write (key or fixed text)
    QStringList labels;            // row captions; empty: "A0".."A5"
    QString settingsHeading;       // line before the group in the settings file
    QString settingsKey;           // written key: "A%1:", "A%1_T:", "A%1_1:"
    QStringList loadKeys;          // keys the reader searches; empty: the written keys
    int valueColumn = 0;           // column of a read value; 0: after the key and its blank
    float *record = nullptr;       // six floats of the production record
};

// One request of the configuration read.
struct ModuleReadStep {
    enum Kind { Termination, Unit, Coefficients };
    uint16_t start = 0;
    uint16_t count = 0;
    Kind kind = Termination;
    int group = 0;                 // index into the coefficient groups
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
    QString first, second;         // register value 0 / 1
    QString firstCaption, secondCaption;
    QString write;
    uint16_t reg = 0;
    QString status;
    QString valueUnitLabel;        // live value's unit label, captions below
    QString firstUnit, secondUnit;
    QString monitorTitle;          // monitor window 1: this + unit + "]"
    QString settingsLine;          // + caption of the checked radio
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
    QString label;                 // this page's label ("Select Input")
    QString tagLabel = "Kanal";    // the label whose Tag holds the channel; both types share it
    QString calibrate1, calibrate2;
    int rawOffset2 = 11;           // raw value of channel 2
    bool present() const { return !calibrate1.isEmpty(); }
};

struct ModulePageName {
    QString name;                  // TabSheetN
    QString caption;               // tab caption
};

struct ModuleSpec {
    int type = 0;
    QString name;                  // tree root and "Device" field
    uint8_t configCode = 0, liveCode = 0;
    ModulePageName options, measuring, calibration;

    // "RS485 / CAN Termination"
    QString terminationGroup, terminationOn, terminationOff, terminationWrite;
    bool terminationFirst = false; // in the write-changes run
    ModuleUnit unit;

    std::vector<ModuleCoefficients> coefficients;
    QString writeChanges;          // "write changes" button of the options page
    std::vector<ModuleReadStep> readSteps;

    std::vector<ModuleLiveValue> live;   // go to LiveValues[0..], monitor windows 1.., log
    QString readButton;
    int rawOffset = 9;             // raw value for the fitting page (channel 1)
    ModuleOnePoint onePoint;
    ModuleChannels channels;

    QStringList logHeader;
    QString applyQuestion;         // "apply coefficients" of the fitting page
    QString fitValueCaption = "IDS_85";
    QString settingsTitle;
    bool settingsTermination = true;   // "Termination: " line
    QString settingsPrefix;
    DataButton dataButtons[3];
    QString monitorTitles[3];
    bool logarithmicFit = false;   // fitted against log10 of the references
    bool temperaturePresets = false;   // "Load Temp Coeff" fills the temperature group
    bool clearMarksOnSearch = true;
    bool clearMarksAfterCoefficients = true;
    QString productionPage;        // the shared production page, last child of the tree
};

// The rows of the modules built so far.
const std::vector<ModuleSpec> &ModuleSpecs();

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
    QString settingsHeading;       // line before the group in the settings file
    QString settingsKey;           // "A%1:" or "A%1_T:"
    float *record = nullptr;       // six floats of the production record
};

// One request of the configuration read.
struct ModuleReadStep {
    enum Kind { Termination, Coefficients };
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

    std::vector<ModuleCoefficients> coefficients;
    QString writeChanges;          // "write changes" button of the options page
    std::vector<ModuleReadStep> readSteps;

    std::vector<ModuleLiveValue> live;   // go to LiveValues[0..], monitor windows 1.., log
    QString readButton;
    int rawOffset = 9;             // raw value for the fitting page

    QStringList logHeader;
    QString applyQuestion;         // "apply coefficients" of the fitting page
    QString settingsTitle;
    QString settingsPrefix;
    DataButton dataButtons[3];
    QString monitorTitles[3];
    bool logarithmicFit = false;   // fitted against log10 of the references
    bool temperaturePresets = false;   // "Load Temp Coeff" fills the temperature group
    QString productionPage;        // the shared production page, last child of the tree
};

// The rows of the modules built so far.
const std::vector<ModuleSpec> &ModuleSpecs();

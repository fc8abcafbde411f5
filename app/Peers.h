// The shell's view of the parts wired in beside it: the fitting workbench,
// the test-protocol window and the database writer. The shell and the devices
// call these; they never include them.
#pragma once

#include "protocols/core/lf_certificates.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class FittingWorkbench {
public:
    virtual ~FittingWorkbench() = default;
    // A live value for the selected point of the table (used while "Measure" is ticked).
    virtual void CaptureFittingValue(float value) = 0;
    // Empties the point table, the coefficient listing and the chart.
    virtual void ResetFittingPage() = 0;
    // The 50 ms one-shot that moves on to the fitting page.
    virtual void TabTimerTimer() = 0;
    // True while the last fit succeeded.
    virtual bool FitValid() const = 0;
    // Coefficient A<i> (0..5) of the last fit.
    virtual double FitCoefficient(int i) const = 0;
    // The sensors' signal level: the bar shows it, the panel turns red above `redAbove`.
    virtual void ShowSignalLevel(float level, float redAbove) {}
    // Ticks or unticks "Measure" as code does: its handler runs on a change.
    virtual void SetMeasuring(bool on) {}
};

class ProtocolWindowPeer {
public:
    virtual ~ProtocolWindowPeer() = default;
    // "Start" of a new search: the certificates belong to the previous device.
    virtual void DisableCertificateButtons() = 0;
    // Fills the certificate tabs, shows the window modally on its second tab;
    // true when a document was created there whose production record is
    // still to be written (a data sheet writes its own).
    virtual bool CreateLfTestProtocol(const LfProtocolData &) { return false; }
    // The coil-test tab as the English reference test, the window shown
    // modeless as "Reference Test".
    virtual void ShowReferenceTest() {}
    // Fills the data-sheet tab and shows the window modally on it.
    virtual void CreateLfDataSheet(const LfDataSheetData &) {}
    // The delivery-configuration and data-sheet type groups: the OEM variants
    // of the wizard lock them until the window closes.
    virtual void SetDeliveryGroupsEnabled(bool) {}
};

class DatabaseWriterPeer {
public:
    virtual ~DatabaseWriterPeer() = default;
    // The production record of the connected device as a new row of its
    // table; true when the row went in.
    virtual bool WriteProductionRecord() = 0;
    // Whether the connected device's serial field holds a number its row can
    // take; says why not. Asked before a document that comes before the row.
    virtual bool SerialReady() { return true; }
    // A new search: the production tabs' serial fields belong to the previous device.
    virtual void SearchStarted() {}
};

// The conductivity sensor as the test-protocol window uses it: the resistor
// switch of its production page, its live read and its configuration read.
class ConductivitySensorPeer {
public:
    virtual ~ConductivitySensorPeer() = default;
    // CheckBox3..CheckBox10 of the production page from bits 0..7; nothing is sent.
    virtual void SetResistorBoxes(uint8_t mask) = 0;
    // The production page's "Set": the resistor switch with the ticked boxes.
    virtual void SwitchResistors() = 0;
    virtual void SendLiveRead() = 0;
    // Live answers decoded so far, and the third live value as the page shows it.
    virtual unsigned long long LiveAnswers() const = 0;
    virtual QString UncompensatedText() const = 0;
    // The next step of the configuration read; from idle the first, register 208.
    virtual void ReadConfigStepLf() = 0;
    // The production page asked for the English reference test ("start reading
    // refernce values"); the window's next showing answers it once.
    virtual bool ReferenceTestAsked() const = 0;
    virtual void ReferenceTestShown() = 0;
};

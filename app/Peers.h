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

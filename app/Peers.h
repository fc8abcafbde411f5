// The shell's view of the parts wired in beside it: the fitting workbench,
// the test-protocol window and the database writer. The shell and the devices
// call these; they never include them.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QPushButton;
class QWidget;

class FittingWorkbench {
public:
    virtual ~FittingWorkbench() = default;
    // The page itself (TabSheet6), where other pages' calibrations lead.
    virtual QWidget *Page() const { return nullptr; }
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
    // A pre-calibration fits a straight line and applies it as A10/A11 only:
    // the orders 2..5 and "apply coefficients" hide, "apply PRE coefficients" shows.
    virtual void ShowPreCalibrationButtons(bool preCalibration) {}
    // "apply PRE coefficients": shown here, handled by the page that started
    // the pre-calibration.
    virtual QPushButton *PreApplyButton() const { return nullptr; }
    // A0 and A1 of the last fit from a calibration made elsewhere (the O2
    // one-point); the higher coefficients stay as they are.
    virtual void TakeCoefficients(double a0, double a1) {}
};

class ProtocolWindowPeer {
public:
    virtual ~ProtocolWindowPeer() = default;
    // "Start" of a new search: the certificates belong to the previous device.
    virtual void DisableCertificateButtons() = 0;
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

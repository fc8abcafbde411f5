// The shell's view of the parts wired in beside it: the fitting workbench and
// the test-protocol window. The shell calls these; it never includes them.
#pragma once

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
};

class ProtocolWindowPeer {
public:
    virtual ~ProtocolWindowPeer() = default;
    // "Start" of a new search: the certificates belong to the previous device.
    virtual void DisableCertificateButtons() = 0;
};

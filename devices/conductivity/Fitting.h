// The curve-fitting workbench: the "Fitting" page TabSheet6 with its point
// table, live capture of raw values, the least-squares fit and its chart, and
// the conductivity range fit that the calibration drives.
#pragma once

#include "app/Peers.h"
#include "devices/conductivity/core/fitting_workbench.h"

#include <QObject>
#include <QString>
#include <array>

class QChart;
class QChartView;
class QCheckBox;
class QFrame;
class QLabel;
class QLineSeries;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScatterSeries;
class QTableWidget;
class QToolButton;
class QValueAxis;
class QWidget;
class TMainForm;
struct DeviceTypeRow;

class TFittingPage : public QObject, public FittingWorkbench {
    Q_OBJECT
public:
    explicit TFittingPage(TMainForm *main);
    // The controls of pages built after this one that it reads (the module
    // production page's "Pre Calibration"); once every device is built.
    // A missing one throws std::logic_error naming it.
    void ResolveControls();

    // --- controls ---
    QWidget *TabSheet6;
    QTableWidget *ValueListEditor1;             // data row r is table row r - 1
    std::array<QToolButton *, 10> PointButtons; // SpeedButton20..SpeedButton29: rows 1..10
    std::array<QToolButton *, 5> OrderButtons;  // SpeedButton11..SpeedButton15: order 1..5
    QCheckBox *CheckBox2;                       // "Measure"
    QPlainTextEdit *Memo1;                      // coefficient listing
    QLabel *Label453;                           // R²
    QChartView *Chart1;
    QLineSeries *Series1;                       // fitted curve
    QScatterSeries *Series2;                    // points
    QValueAxis *AxisBottom;
    QValueAxis *AxisLeft;
    QPushButton *Button15;                      // "apply coefficients"
    QPushButton *Button16;                      // "apply PRE coefficients"
    QLabel *Label217;                           // "AVG"
    QProgressBar *ProgressBar2;                 // samples in the average, up to 45
    QFrame *Panel50;                            // signal level of the oil and turbidity sensors
    QProgressBar *ProgressBar3;
    QLabel *Label309;                           // "Messbereich "
    QLabel *Label310;                           // range text
    QPlainTextEdit *Memo5;                      // conductivity instructions

    // --- handlers ---
    void TabSheet6Show();
    void TabSheet6Hide();
    void TabTimerTimer() override;
    void CheckBox2Click();
    void SpeedButton20Click(int row);           // a point button (row 1..10) pressed
    void SpeedButton11Click() { OrderClick(1); }
    void SpeedButton12Click() { OrderClick(2); }
    void SpeedButton13Click() { OrderClick(3); }
    void SpeedButton14Click() { OrderClick(4); }
    void SpeedButton15Click() { OrderClick(5); }
    void ValueListEditor1Click();
    void ValueListEditor1SelectCell();
    // A key typed in the table (or in its cell editor).
    void ValueListEditor1KeyPress(int key);
    // The ellipsis button of a conductivity reference cell in data row `row`.
    void ValueListEditor1EditButtonClick(int row);

    // --- workbench ---
    void CaptureFittingValue(float value) override;
    void SetMeasuring(bool on) override;
    void ResetFittingAverage();
    float AddFittingAverage(float value);
    // Number of data rows; fills the conductivity reference arrays.
    int ReadFittingTable();
    // Fits the accepted rows; false (with a message) when no polynomial came out.
    bool RunFitting(int order);
    void DrawFittingChart();
    // Fits coefficient set k (0..3) of the conductivity calibration from the
    // counts in its calibration grid and the nominal resistor values.
    bool FitLfRange(int order, int k);
    // Chart picture "lf_<k>.bmp" in the temporary-files folder; false when it could not be written.
    bool SaveChartBitmap(int k);
    // Empties the table (one empty row stays), the listing and the chart.
    void ResetFittingPage() override;

    // True while FitCoefficients hold the result of a fit that succeeded.
    bool FitValid() const override { return m_fitValid; }
    double FitCoefficient(int i) const override { return FitCoefficients[size_t(i)]; }
    void ShowSignalLevel(float level, float redAbove) override;
    QWidget *Page() const override { return TabSheet6; }
    void ShowPreCalibrationButtons(bool preCalibration) override;
    QPushButton *PreApplyButton() const override { return Button16; }
    void TakeCoefficients(double a0, double a1) override
    {
        FitCoefficients[0] = a0;
        FitCoefficients[1] = a1;
    }
    // Data rows of the table (the title row not counted).
    int DataRowCount() const;
    int PressedPointRow() const;   // 1..10, 0 when no point button is down
    void SetPointRowDown(int row); // 0 releases all

    static QString ChartFileName(int k);           // "lf_0.bmp".."lf_3.bmp"
    static QString FitDumpFileName() { return QStringLiteral("fit_dump.bmp"); }

private:
    void buildPage();
    void OrderClick(int order);
    void releasePointButtons();
    void setFirstRowReadOnly(bool readOnly);
    void setEllipsis(int row, bool on);
    void appendRow();
    bool saveChart(const QString &path);
    void showFit(const fitbench::CollectedPoints &points);
    const DeviceTypeRow *deviceRow() const;
    bool isConductivity() const;
    QString cellText(int row, int column) const;     // data row 1-based
    void setCellText(int row, int column, const QString &text);

    TMainForm *m_main;
    // Other pages' controls, resolved once.
    const QTableWidget *m_lfGrids[2] = {};    // the conductivity wizard's µS and mS grids
    const QLabel *m_lfRange = nullptr;        // the conductivity options' range text
    const QObject *m_preCalibration = nullptr;   // its Tag is 1 during a module pre-calibration
    QWidget *m_previousPage = nullptr;
    fitbench::MovingAverage m_average;
    bool m_fitValid = false;
};
